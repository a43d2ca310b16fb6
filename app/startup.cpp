/*
 * Prepares the process before any window opens and readies the collection folder. setUpApplication
 * sets the application name and title, sends report errors to the error box, sets the standard
 * dialogs' language and calls setUpFonts. commandLineAnswer gives the text for --version or
 * --help. prepareDataHome uses the home's kind to decide whether to change the disk at all. For
 * the user's data folder it builds a missing collection in a scratch folder and renames it into
 * place.
 */
#include "app/startup.h"

#include "collection/schema.h"
#include "platform/base/error.h"
#include "platform/controls/dialogs.h"
#include "platform/report/printing.h"
#include "platform/system/helpviewer.h"
#include "platform/system/programfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>

#include <cerrno>

namespace orv::app {

void setUpFonts()
{
    // Each call maps a face name the window design asks for onto another installed face, so a
    // request for the first name is resolved with the second.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

void setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvinta"));
    ctl::setApplicationTitle(QStringLiteral("Orvinta"));
    sys::setApplicationHelpFile(QString()); // F1 names no help file
    // Errors of the report's preview and printing go to the standard error box.
    report::setErrorReporter([](const Error &error) { ctl::showError(error); });
    // The design's language is Danish, and so are Qt's own dialog texts.
    ctl::setStandardDialogLanguage(QStringLiteral("da"));
    // Called last, after the name, title, error reporter and dialog language are set.
    setUpFonts();
}

QString versionText()
{
    // No version in the program file gives an empty text, so --version then prints the name with
    // nothing after it.
    const std::optional<sys::FileVersion> v = sys::programFileVersion();
    if (!v)
        return {};
    QString text = QStringLiteral("%1.%2.%3").arg(v->major).arg(v->minor).arg(v->release);
    if (v->build != 0)
        text += QStringLiteral(".%1").arg(v->build);
    return text;
}

std::optional<QString> commandLineAnswer(int argc, const char *const *argv)
{
    // Starts at 1 to skip the program path in argv[0]; the first recognised argument decides, so
    // "--help --version" gives the help text.
    for (int i = 1; i < argc; ++i) {
        // Compared as exact bytes, so "--Version" or "--version=x" is not recognised.
        const QByteArray arg(argv[i]);
        if (arg == "--version")
            return QStringLiteral("Orvinta %1\n").arg(versionText());
        if (arg == "--help" || arg == "-h")
            return QStringLiteral("Usage: orvinta [--version | --help]\n"
                                  "\n"
                                  "Starts Orvinta, the coin catalogue. The collection is the folder Data/ in\n"
                                  "the program folder when that holds one; a program installed for all users\n"
                                  "keeps it in $XDG_DATA_HOME/Orvinta (~/.local/share/Orvinta), made with an\n"
                                  "empty collection on the first start. Only one copy runs per user.\n"
                                  "\n"
                                  "  --version   show the version and end\n"
                                  "  --help      show this text and end\n");
    }
    return std::nullopt;
}

namespace {

// An empty collection in folder/Data, made in a scratch folder beside it and
// renamed into place. Throws orv::Error.
void makeEmptyCollection(const QString &folder)
{
    // The name is made by plain concatenation, so folder must end with a separator.
    const QString data = folder + QStringLiteral("Data");
    // QTemporaryDir replaces the XXXXXX with random characters. The scratch folder sits in the
    // same parent as Data, so the rename stays within one folder.
    QTemporaryDir scratch(folder + QStringLiteral(".Data-new-XXXXXX"));
    if (!scratch.isValid())
        throw Error(QStringLiteral("Cannot make a folder in %1: %2")
                        .arg(QDir::toNativeSeparators(folder), scratch.errorString()));
    // If anything throws before the rename, the QTemporaryDir destructor removes the scratch
    // folder, so no partial collection is left behind.
    collection::createCollection(scratch.path());
    if (!QDir().rename(scratch.path(), data))
        throw Error(QStringLiteral("Cannot rename %1 to %2")
                        .arg(QDir::toNativeSeparators(scratch.path()), QDir::toNativeSeparators(data)));
    // After the rename the scratch path names nothing; turning off auto-removal keeps the
    // destructor away from the moved folder.
    scratch.setAutoRemove(false);
}

} // namespace

QString prepareDataHome(const sys::DataHome &home, const QString &programFolder, QString *problem)
{
    // The relative name is resolved against the current working folder; neither the disk nor the
    // collection setting is changed.
    if (home.kind == sys::DataHomeKind::WorkingFolder)
        return QStringLiteral("Data");

    const QString data = home.folder + QStringLiteral("Data");
    sys::setCollectionFolder(home.folder);
    // The language files are read from the working folder.
    QDir::setCurrent(programFolder);
    if (home.kind == sys::DataHomeKind::ProgramFolder)
        return data;

    const QFileInfo existing(data);
    // An empty folder holds nothing to keep: the collection is made in it.
    const bool emptyFolder
        = existing.isDir() && !existing.isSymLink()
          && QDir(data).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // An empty Data folder is removed so the renamed scratch folder can take its name.
    if (emptyFolder)
        QDir().rmdir(data);
    else if (existing.exists() || existing.isSymLink())
        return data;
    try {
        if (!QDir().mkpath(home.folder)) {
            // errno is read at once, before any other call can overwrite it.
            const int error = errno;
            throw Error(QStringLiteral("Cannot make the folder %1: %2")
                            .arg(QDir::toNativeSeparators(home.folder), qt_error_string(error)));
        }
        makeEmptyCollection(home.folder);
    } catch (const Error &e) {
        // Only orv::Error is caught here; the message goes to *problem only when the caller passed
        // a pointer.
        if (problem)
            *problem = QStringLiteral("The collection could not be made in %1: %2")
                           .arg(QDir::toNativeSeparators(data), e.message());
    }
    // Returned on failure too, so the caller opens this path and its own errors report what is
    // missing.
    return data;
}

} // namespace orv::app
