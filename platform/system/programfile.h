#pragma once

#include <QString>

#include <optional>

namespace orv::sys {

// Facts about the running program file.

// The folder that holds the running program file, with a trailing "/". It is
// taken from the program file itself, so it does not depend on the working
// folder the program was started in.
QString programFolder();

// The four numbers of a program file's version: major.minor, release.build.
struct FileVersion
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

// Where the version comes from. The program's own comes from the project's
// version, compiled into it; tests install a source of their own to see a
// program file with another version or with none. While one is installed the
// compiled-in version is not used.
class VersionSource
{
public:
    virtual ~VersionSource() = default;
    // The version, or nothing when the program file carries none.
    virtual std::optional<FileVersion> programFileVersion() = 0;
};

// Installs a source (not owned); nullptr gives the compiled-in version again.
void setVersionSource(VersionSource *source);

// The running program file's version, or nothing when it has none.
std::optional<FileVersion> programFileVersion();

} // namespace orv::sys
