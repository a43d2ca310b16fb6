/*
 * Decides which folder holds the collection's Data/ from facts gathered once per process, and
 * keeps the folder start-up names as the collection's. dataHomeFacts reads the program folder, the
 * environment and the effective user, and chooseDataHome turns those facts into a kind and a
 * folder. Every folder it produces ends in exactly one added "/".
 */
#include "platform/system/datahome.h"

#include "platform/system/programfile.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace orv::sys {

namespace {

// Takes its argument by value and appends "/" only when missing, so "a" and "a/" both give "a/".
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Empty means no folder was set, and collectionFolder then falls back to the program folder.
QString g_collectionFolder;

} // namespace

DataHome chooseDataHome(const DataHomeFacts &facts)
{
    // The order matters: an existing Data/ wins even when the folder is also the user's own or not
    // writable.
    if (facts.programFolderHoldsData)
        return {DataHomeKind::ProgramFolder, withSlash(facts.programFolder)};
    if (facts.programFolderIsOwn)
        return {DataHomeKind::WorkingFolder, QString()};
    return {DataHomeKind::UserDataFolder, withSlash(facts.userDataFolder)};
}

QString userDataFolder(const QString &xdgDataHome, const QString &home)
{
    // An empty or relative XDG_DATA_HOME is ignored; for example, with home "/home/ann" the result
    // is "/home/ann/.local/share/Orvinta/".
    const QString base = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
                             ? xdgDataHome
                             : QDir(home).filePath(QStringLiteral(".local/share"));
    return withSlash(QDir::cleanPath(QDir(base).filePath(QStringLiteral("Orvinta"))));
}

bool isOwnFolder(const QString &folder, const QString &home, bool superuser)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable())
        return false;
    if (!superuser)
        return true;
    // Both paths with their links and ".." resolved, so a path that climbs
    // out of the home folder is not counted as inside it.
    const QString resolvedHome = QFileInfo(home).canonicalFilePath();
    const QString resolved = info.canonicalFilePath();
    // A home of "/" would contain every folder, and an unresolvable one is empty, so both are
    // refused; the added slash keeps "/home/ann2" from counting as inside "/home/ann".
    return !resolvedHome.isEmpty() && resolvedHome != QLatin1String("/")
           && (resolved == resolvedHome || resolved.startsWith(withSlash(resolvedHome)));
}

DataHomeFacts dataHomeFacts()
{
    DataHomeFacts facts;
    facts.programFolder = programFolder();
    const QFileInfo data(facts.programFolder + QStringLiteral("Data"));
    // A dangling link named Data is a collection someone put there, too.
    facts.programFolderHoldsData = data.exists() || data.isSymLink();
    facts.programFolderIsOwn = isOwnFolder(facts.programFolder, QDir::homePath(), ::geteuid() == 0);
    facts.userDataFolder = userDataFolder(qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    return facts;
}

QString collectionFolder()
{
    return g_collectionFolder.isEmpty() ? programFolder() : g_collectionFolder;
}

void setCollectionFolder(const QString &folder)
{
    // An empty folder clears the setting rather than storing "/".
    g_collectionFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

} // namespace orv::sys
