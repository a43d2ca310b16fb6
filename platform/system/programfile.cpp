#include "platform/system/programfile.h"

#include <QCoreApplication>

namespace orv::sys {

namespace {
VersionSource *g_source = nullptr;

// The project's version, four numbers, given by the build.
#if defined(ORV_FILE_VERSION_MAJOR) && defined(ORV_FILE_VERSION_MINOR) && defined(ORV_FILE_VERSION_PATCH) \
    && defined(ORV_FILE_VERSION_TWEAK)
constexpr std::optional<FileVersion> kCompiledVersion
    = FileVersion{ORV_FILE_VERSION_MAJOR, ORV_FILE_VERSION_MINOR, ORV_FILE_VERSION_PATCH, ORV_FILE_VERSION_TWEAK};
#else
constexpr std::optional<FileVersion> kCompiledVersion;
#endif
} // namespace

QString programFolder()
{
    // The folder of /proc/self/exe (on Linux), whatever the working folder.
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void setVersionSource(VersionSource *source)
{
    g_source = source;
}

std::optional<FileVersion> programFileVersion()
{
    if (g_source)
        return g_source->programFileVersion();
    return kCompiledVersion;
}

} // namespace orv::sys
