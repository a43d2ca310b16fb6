#pragma once

#include <QString>

namespace orv::sys {

// Where the collection lives: the folder that holds Data/ (the five table
// files with the settings), beside which the daily backups (Backup/) and the
// import report are written.
//
//  - A program folder that holds Data/ keeps it there, whoever may write it:
//    a collection is never moved behind the user's back.
//  - A program folder that is the user's own (a personal install, a build)
//    leaves the working folder's Data/ in use, as it always was.
//  - A program folder that is not the user's own (installed for all users,
//    for example by the package manager under /usr/lib/orvinta) sends the
//    collection to the user's own data folder, $XDG_DATA_HOME/Orvinta.

enum class DataHomeKind {
    ProgramFolder, // <program folder>/Data
    WorkingFolder, // ./Data, relative to the working folder
    UserDataFolder // $XDG_DATA_HOME/Orvinta/Data
};

// What the choice depends on, gathered by dataHomeFacts() for this process.
struct DataHomeFacts
{
    QString programFolder; // absolute, with a trailing "/"
    bool programFolderHoldsData = false;
    bool programFolderIsOwn = false; // see isOwnFolder
    QString userDataFolder; // see userDataFolder, with a trailing "/"
};

struct DataHome
{
    DataHomeKind kind = DataHomeKind::WorkingFolder;
    // The folder that holds Data/, absolute with a trailing "/"; empty for
    // the working folder.
    QString folder;
};

DataHome chooseDataHome(const DataHomeFacts &facts);

// The user's folder for Orvinta's data, with a trailing "/":
// $XDG_DATA_HOME/Orvinta when the variable holds an absolute path (the base
// directory rules ignore a relative one), otherwise home/.local/share/Orvinta.
QString userDataFolder(const QString &xdgDataHome, const QString &home);

// Whether the user running the program may keep files in the folder: it can
// be written, and for the superuser, who can write everywhere, it also lies
// inside their home folder (a program installed for all users under /usr is
// then still not theirs).
bool isOwnFolder(const QString &folder, const QString &home, bool superuser);

// The facts for this process: its program file, its user and environment.
DataHomeFacts dataHomeFacts();

// The folder "Dataplacering" names as the one holding Data/, with a trailing
// "/": the program folder until start-up sets another.
QString collectionFolder();
void setCollectionFolder(const QString &folder);

} // namespace orv::sys
