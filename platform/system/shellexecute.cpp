/*
 * Starts a program by file name, detached and without arguments, or hands the name to an installed
 * ProgramStarter instead. resolveProgram maps the name to an executable: the Windows system
 * information tool becomes the first desktop program found from a fixed list, a name containing
 * "/" is taken as a path, and a bare name is looked up on the search path.
 */
#include "platform/system/shellexecute.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace orv::sys {

namespace {
ProgramStarter *g_starter = nullptr;

// Matches the tool's name with or without ".exe", in any case.
bool isSystemInformationTool(const QString &file)
{
    return file.compare(QLatin1String("msinfo32.exe"), Qt::CaseInsensitive) == 0
           || file.compare(QLatin1String("msinfo32"), Qt::CaseInsensitive) == 0;
}
} // namespace

void setProgramStarter(ProgramStarter *starter)
{
    g_starter = starter;
}

QStringList systemInformationPrograms()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor")};
}

QString resolveProgram(const QString &file)
{
    if (file.isEmpty())
        return {};
    if (isSystemInformationTool(file)) {
        for (const QString &name : systemInformationPrograms()) {
            const QString found = QStandardPaths::findExecutable(name);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    // A name containing a slash is never searched for; it must already be an executable regular
    // file.
    if (file.contains(QLatin1Char('/'))) {
        const QFileInfo info(file);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    QString found = QStandardPaths::findExecutable(file);
    // For example, "Notepad.EXE" not found as given is looked up again as "notepad".
    if (found.isEmpty() && file.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        found = QStandardPaths::findExecutable(file.chopped(4).toLower());
    return found;
}

bool shellExecute(const QString &file)
{
    // An installed starter decides the result, and nothing is resolved or started.
    if (g_starter)
        return g_starter->start(file);
    const QString program = resolveProgram(file);
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

} // namespace orv::sys
