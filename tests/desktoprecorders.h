#pragma once

#include "platform/system/helpviewer.h"
#include "platform/system/programfile.h"
#include "platform/system/shellexecute.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Stand-ins for the desktop that record what the program asked, for as long
// as they live.

// Records every help browser request instead of starting a help browser.
class HelpViewerRecorder final : public orv::sys::HelpViewer
{
public:
    HelpViewerRecorder() { orv::sys::setHelpViewer(this); }
    ~HelpViewerRecorder() override { orv::sys::setHelpViewer(nullptr); }
    Q_DISABLE_COPY_MOVE(HelpViewerRecorder)

    void showContents(const QString &helpFile) override { requests.append(helpFile); }

    QStringList requests;
};

// Records every program start instead of starting anything, and answers
// whether it started.
class ProgramStartRecorder final : public orv::sys::ProgramStarter
{
public:
    ProgramStartRecorder() { orv::sys::setProgramStarter(this); }
    ~ProgramStartRecorder() override { orv::sys::setProgramStarter(nullptr); }
    Q_DISABLE_COPY_MOVE(ProgramStartRecorder)

    bool start(const QString &file) override
    {
        requests.append(file);
        return starts;
    }

    QStringList requests;
    bool starts = true;
};

// A program file with the version given, or with none.
class FixedVersion final : public orv::sys::VersionSource
{
public:
    explicit FixedVersion(std::optional<orv::sys::FileVersion> version)
        : m_version(version)
    {
        orv::sys::setVersionSource(this);
    }
    ~FixedVersion() override { orv::sys::setVersionSource(nullptr); }
    Q_DISABLE_COPY_MOVE(FixedVersion)

    std::optional<orv::sys::FileVersion> programFileVersion() override { return m_version; }

private:
    std::optional<orv::sys::FileVersion> m_version;
};
