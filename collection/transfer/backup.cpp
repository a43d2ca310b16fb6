/*
 * Makes, checks and prunes backups of a collection's table files. backupCollection reads all table
 * files from one read snapshot, taken while the import lock is held and after any cut-off import
 * is settled. It copies each file into a hidden work folder beside the destination, flushes
 * everything to disk, and only then renames the folder into place, so a failure leaves no
 * destination folder. checkCollection opens each table file on its own and gathers one report line
 * per file. dailyBackup calls backupCollection for a folder named after today's date and then
 * deletes the oldest other dated folders.
 */
#include "collection/transfer/backup.h"

#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/importjournal.h"
#include "collection/transfer/snapshot.h"
#include "platform/base/error.h"
#include "platform/db/tally.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace orv::transfer {

namespace {

// Used as the cancellation message handed to the progress ticker.
const QString kCancelled = QStringLiteral("The backup was cancelled; nothing was written");

// Attached schema names for the table files after the first: 1 gives "f1", 2 gives "f2"; the first
// file is always "main".
QString schemaName(int i)
{
    // Numbered names keep the attached schemas apart from whatever names the tables themselves
    // carry.
    return QStringLiteral("f%1").arg(i);
}

} // namespace

void backupCollection(const QString &dataFolder, const QString &destFolder, const Progress &progress)
{
    const QDir data(dataFolder);
    if (!data.exists())
        throw Error(
            QStringLiteral("The data folder %1 does not exist").arg(QDir::toNativeSeparators(data.absolutePath())));
    const QString shownDest = QDir::toNativeSeparators(destFolder);
    if (QFileInfo::exists(destFolder))
        throw Error(QStringLiteral("%1 exists already; give a new folder for the backup").arg(shownDest));
    // Destination made absolute and cleaned, so path() is its real parent folder and fileName() is
    // the last part used for the work folder's name.
    const QFileInfo destInfo(QDir::cleanPath(QFileInfo(destFolder).absoluteFilePath()));
    const QString parent = destInfo.path();
    // The parent must exist before the work folder can be made inside it.
    if (!QDir().mkpath(parent))
        throw Error(QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(parent)));

    // Every table file is checked up front, so a missing one fails before any lock is taken or
    // anything is written.
    const QStringList files = collection::tableFiles();
    for (const QString &file : files) {
        if (!QFileInfo(data.filePath(file)).isFile())
            throw Error(
                QStringLiteral("The table file %1 does not exist").arg(QDir::toNativeSeparators(data.filePath(file))));
    }

    // An import commits the files one by one when they are in their logs, so
    // the reading starts while no import runs, after one that was cut off has
    // been settled; the import log is read then too, to match the tables.
    std::optional<ImportLock> importLock;
    try {
        // Taking the lock throws when an import holds it; the message is replaced with one telling
        // the user what to do.
        importLock.emplace(dataFolder);
    } catch (const Error &) {
        throw Error(QStringLiteral("An import into this collection is running; make the backup when it has finished"));
    }
    // Runs while the lock is held, so a half-finished import is resolved before the tables are
    // read.
    settleImportNote(dataFolder);

    // One connection reads all five files in one read transaction: every file
    // is copied as it stood at the same moment.
    db::Connection source(data.filePath(files.first()), db::Connection::Access::ReadOnly);
    // Each further file is attached to the same connection, so one transaction can span them all.
    for (int i = 1; i < files.size(); ++i)
        attachFile(source, data.filePath(files.at(i)), schemaName(i));
    QStringList schemas{QStringLiteral("main")};
    for (int i = 1; i < files.size(); ++i)
        schemas << schemaName(i);
    // The read transaction begun here stays open until the COMMIT after the copies are flushed;
    // every copy reads from it.
    beginSnapshot(source, schemas);
    // Sum of the page counts of all files, used as the progress total, since the copy callback
    // reports pages.
    qint64 totalPages = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString schema = i == 0 ? QStringLiteral("main") : schemaName(i);
        db::Statement pages(source, QStringLiteral("PRAGMA %1.page_count").arg(schema));
        pages.step();
        totalPages += pages.columnInt(0);
    }
    const QString log = importLogFile(dataFolder);
    std::optional<QByteArray> logBytes;
    // The log is read while the lock is still held, so its contents match the snapshot of the
    // tables.
    if (QFileInfo::exists(log)) {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Cannot read %1; nothing was written").arg(QDir::toNativeSeparators(log)));
        logBytes = f.readAll();
    }
    // The lock is released once the snapshot is open and the log is in memory; the slow copying
    // runs without blocking imports.
    importLock.reset();

    // The work folder is hidden, named after the destination and placed in the same parent, so the
    // final rename stays inside one folder; the X's are replaced with a unique suffix.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".%1-XXXXXX").arg(destInfo.fileName())));
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot write in the folder %1: %2")
                        .arg(QDir::toNativeSeparators(parent), work.errorString()));

    // Created only now, so progress starts after all the checks that can fail quickly.
    ProgressTicker ticker(progress, totalPages, kCancelled, 1);
    for (int i = 0; i < files.size(); ++i) {
        const QString target = QDir(work.path()).filePath(files.at(i));
        // Error messages name the final destination path, not the hidden work path the user never
        // sees.
        const QString shownTarget = QDir::toNativeSeparators(destInfo.filePath() + QLatin1Char('/') + files.at(i));
        db::Connection dest(target, db::Connection::Access::Create);
        // The copy is new and becomes the backup only when the folder is
        // renamed at the end: no journal needed, one flush per file at the end.
        dest.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
        // The callback reports pages done so far; the ticker is given only the new pages. For
        // example, reports of 100 and then 250 give ticks of 100 and 150.
        int copied = 0;
        try {
            db::copyDatabase(source, i == 0 ? QStringLiteral("main") : schemaName(i), dest, [&](int done, int) {
                ticker.tick(done - copied);
                copied = done;
            });
        } catch (const Cancelled &) {
            // Caught first so a cancellation is rethrown unchanged instead of being rewrapped as a
            // write error below.
            throw;
        } catch (const Error &e) {
            throw Error(QStringLiteral("Cannot write %1: %2; nothing was written").arg(shownTarget, e.message()));
        }
        // The copy carries the mode of the running program's files (its
        // write-ahead log); a backup must open read-only anywhere, so it is
        // put back to a rollback journal before it is flushed and named.
        try {
            dest.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")); // reads the copied header
            db::Statement mode(dest, QStringLiteral("PRAGMA journal_mode=DELETE"));
            if (!mode.step() || mode.columnText(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                throw Error(QStringLiteral("the journal mode stayed %1").arg(mode.columnText(0)));
        } catch (const Error &e) {
            throw Error(QStringLiteral("Cannot write %1: %2; nothing was written").arg(shownTarget, e.message()));
        }
    }
    // Every copied file on the disk before the folder gets its name.
    for (const QString &file : files + QStringList{QString()}) {
        const QByteArray native = QDir(work.path()).filePath(file).toLocal8Bit();
        const int fd = ::open(native.constData(), O_RDONLY);
        // A failed open and a failed flush get the same message; the descriptor is closed only
        // when it was opened.
        if (fd < 0 || ::fsync(fd) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw Error(QStringLiteral("Cannot write %1: the disk refused to store it; nothing was written")
                            .arg(QDir::toNativeSeparators(destInfo.filePath())));
        }
        ::close(fd);
    }
    // Ends the read snapshot only after the copies are safely on disk.
    source.exec(QStringLiteral("COMMIT"));
    ticker.finish();

    // The log is copied under its own file name into the work folder and flushed before the
    // rename.
    if (logBytes) {
        QFile copy(QDir(work.path()).filePath(QFileInfo(log).fileName()));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(*logBytes) != logBytes->size() || !copy.flush()
            || ::fsync(copy.handle()) != 0)
            throw Error(QStringLiteral("Cannot copy %1; nothing was written").arg(QDir::toNativeSeparators(log)));
    }

    // QTemporaryDir makes its folder for the owner only; the backup is opened up to read and list
    // for group and others.
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
    // The rename is the step that makes the backup appear. Before it, any throw lets the work
    // folder's destructor delete the partial copy.
    if (!QDir().rename(work.path(), destInfo.filePath()))
        throw Error(QStringLiteral("Cannot make the folder %1; nothing was written").arg(shownDest));
    // The work path no longer exists after the rename; auto-removal is turned off so the finished
    // backup is not touched.
    work.setAutoRemove(false);
}

// Each table file is checked on its own, and any error inside one file's check is caught. One bad
// file therefore marks the result failed, adds its line, and the remaining files are still
// checked.
CheckResult checkCollection(const QString &dataFolder)
{
    const QDir data(dataFolder);
    if (!data.exists())
        throw Error(
            QStringLiteral("The data folder %1 does not exist").arg(QDir::toNativeSeparators(data.absolutePath())));
    CheckResult result;
    for (const QString &file : collection::tableFiles()) {
        const QString table = QFileInfo(file).completeBaseName();
        try {
            db::Connection db(data.filePath(file), db::Connection::Access::ReadOnly);
            QStringList problems;
            // The argument caps the check at 20 reported problems; a sound file gives one row,
            // "ok", which is skipped.
            db::Statement check(db, QStringLiteral("PRAGMA integrity_check(20)"));
            while (check.step()) {
                const QString line = check.columnText(0);
                if (line != QLatin1String("ok"))
                    problems << line;
            }
            const QList<TableColumn> cols = tableColumns(db, QStringLiteral("main"), table);
            if (cols.isEmpty()) {
                problems << QStringLiteral("no table %1").arg(table);
            } else if (table != QLatin1String("Config")) {
                for (const QString &field : requiredFields(table)) {
                    if (std::none_of(cols.begin(), cols.end(), [&](const TableColumn &c) { return c.name == field; }))
                        problems << QStringLiteral("the table has no field %1").arg(field);
                }
            }
            // The row tallies are checked only when the structure passed, since they depend on the
            // table and fields being there.
            if (problems.isEmpty()) {
                // The counts the file keeps of its rows must be those of its rows.
                try {
                    if (const QString wrong = db::tallyMismatch(db, table); !wrong.isEmpty())
                        problems << QStringLiteral("the counts kept with the table are wrong: %1").arg(wrong);
                } catch (const std::exception &) {
                    problems << QStringLiteral("the counts kept with the table cannot be read");
                }
            }
            // A file with no problems gets its row count in the report, e.g. "MontReg.DB: ok, 1234
            // rows".
            if (problems.isEmpty()) {
                db::Statement rows(db, QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdentifier(table)));
                rows.step();
                result.lines << QStringLiteral("%1: ok, %2 rows").arg(file).arg(rows.columnInt(0));
            } else {
                result.ok = false;
                result.lines << QStringLiteral("%1: %2").arg(file, problems.join(QStringLiteral("; ")));
            }
        } catch (const Error &e) {
            result.ok = false;
            result.lines << QStringLiteral("%1: %2").arg(file, e.message());
        }
    }
    return result;
}

// The backups live in a Backup folder beside the data folder, in the program folder that contains
// it.
QString dailyBackup(const QString &dataFolder, const QDate &today, int keep)
{
    const QDir programFolder = QFileInfo(QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath())).dir();
    const QString backups = programFolder.filePath(QStringLiteral("Backup"));
    const QString target = QDir(backups).filePath(today.toString(Qt::ISODate));
    QString made;
    // Nothing is made when today's folder already exists; made stays empty, and pruning still
    // runs.
    if (!QFileInfo::exists(target)) {
        backupCollection(dataFolder, target);
        made = target;
    }
    // Today's backup stays whatever the clock says: with the clock set back
    // its name is older than the others. The others are pruned by name, so
    // that `keep` folders are left with today's.
    static const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString todays = QFileInfo(target).fileName();
    // Listed by name; ISO dates sort by name in date order, so the oldest come first.
    QStringList folders = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Today's folder and any folder whose name is not a date are taken out of the list, so they
    // are never removed.
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&](const QString &f) { return f == todays || !dated.match(f).hasMatch(); }),
                  folders.end());
    // Today's folder takes one of the keep places. With keep = 14, 13 others stay; if 15 dated
    // others exist, the 2 oldest are removed. keep of 0 or less removes every other dated folder.
    const qsizetype others = std::max(keep - 1, 0);
    while (folders.size() > others)
        QDir(QDir(backups).filePath(folders.takeFirst())).removeRecursively();
    return made;
}

} // namespace orv::transfer
