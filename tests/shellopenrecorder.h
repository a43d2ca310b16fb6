#pragma once

#include "platform/system/shellopen.h"

#include <QList>
#include <QUrl>

// Records every request to open a file or address instead of asking the
// desktop, for as long as it lives.
class ShellOpenRecorder final : public orv::sys::ShellOpener
{
public:
    ShellOpenRecorder() { orv::sys::setShellOpener(this); }
    ~ShellOpenRecorder() override { orv::sys::setShellOpener(nullptr); }
    Q_DISABLE_COPY_MOVE(ShellOpenRecorder)

    void open(const QUrl &url) override { requests.append(url); }

    QList<QUrl> requests;
};
