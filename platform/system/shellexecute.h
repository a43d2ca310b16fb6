#pragma once

#include <QString>
#include <QStringList>

namespace orv::sys {

// Starting a program by its file name, as the shell's "open" does for a
// program file: a bare name is looked up on the search path. The Windows
// system information tool, asked for by its file name, stands for the
// desktop's own system information program.

// The seam through which tests (and only tests) see what was asked and
// decide whether it started. While a starter is installed nothing is started.
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;
    // True when the program started.
    virtual bool start(const QString &file) = 0;
};

// Installs a starter (not owned); nullptr starts programs again.
void setProgramStarter(ProgramStarter *starter);

// Starts the program file, detached, without arguments. True when a program
// started; false when none of that name is installed or it did not start.
bool shellExecute(const QString &file);

// The desktop's system information programs, in the order they are tried.
QStringList systemInformationPrograms();

// The installed program that shellExecute would start for the file name, or
// the empty text when there is none.
QString resolveProgram(const QString &file);

} // namespace orv::sys
