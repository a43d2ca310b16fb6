#include "collection/transfer/importer.h"

#include "collection/transfer/importsupport.h"

#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/importjournal.h"
#include "collection/transfer/snapshot.h"
#include "collection/transfer/sourcefile.h"
#include "platform/base/error.h"
#include "platform/picture/storedpicture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace orv::transfer {

using namespace importing;

QString importLogFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Imported.txt"));
}

SourceKind sourceKind(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return SourceKind::Csv;
    if (!info.isFile()) // a named pipe or a device is never opened
        return SourceKind::Unknown;
    try {
        const SourceFile file = readSourceFile(path);
        if (file.collection)
            return SourceKind::OpenNumismat;
        return file.head.contains('\0') ? SourceKind::Unknown : SourceKind::Csv;
    } catch (const Error &) {
        return SourceKind::Unknown;
    }
}

QString ImportReport::summary() const
{
    QString text = QStringLiteral("Imported %1 coin records").arg(coins);
    if (coins > 0)
        text += QStringLiteral(" (numbers %1 to %2)").arg(firstRegnr).arg(lastRegnr);
    text += QStringLiteral(", %1 pictures, %2 new countries, %3 new regents, %4 new alloys")
                .arg(pictures)
                .arg(countries)
                .arg(regents)
                .arg(alloys);
    if (!notes.isEmpty())
        text += QStringLiteral("; %1 values did not fit as they were").arg(notes.size());
    return text;
}

ImportReport importFiles(const QString &dataFolder, const QStringList &sources, const ImportOptions &options,
                         const Progress &progress)
{
    if (sources.isEmpty())
        throw Error(QStringLiteral("No file to import"));

    // What to read: OpenNumismat files, and CSV files (a folder stands for its
    // CSV files). Each is opened once, without waiting, and read whole (a
    // collection file is read for its digest; SQLite reads it again, and it
    // must not change in between).
    QList<SourceFile> numismat;
    QList<SourceFile> csvFiles;
    for (const QString &source : sources) {
        const QFileInfo info(source);
        const QString shown = QDir::toNativeSeparators(source);
        if (!info.exists())
            throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
        if (info.isDir()) {
            // Named pipes and devices among them too, to be refused by name.
            const QStringList names = QDir(source).entryList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")},
                                                             QDir::Files | QDir::System, QDir::Name);
            if (names.isEmpty())
                throw Error(QStringLiteral("The folder %1 holds no CSV file").arg(shown));
            for (const QString &n : names) {
                SourceFile file = readSourceFile(QDir(source).filePath(n));
                if (file.collection)
                    throw Error(QStringLiteral("%1 is an SQLite file, not a CSV file")
                                    .arg(QDir::toNativeSeparators(file.path)));
                csvFiles << std::move(file);
            }
            continue;
        }
        SourceFile file = readSourceFile(source);
        if (file.collection)
            numismat << std::move(file);
        else if (!file.head.contains('\0'))
            csvFiles << std::move(file);
        else
            throw Error(QStringLiteral("%1 is neither an OpenNumismat collection nor a CSV file").arg(shown));
    }

    // One import at a time; one that was cut off is completed or undone
    // before this one reads the collection.
    const ImportLock lock(dataFolder);
    settleImportNote(dataFolder);

    // A file imported before is refused unless asked for.
    const QHash<QByteArray, QString> seen = readImportLog(dataFolder);
    QList<std::pair<QByteArray, QString>> digests;
    QSet<QByteArray> thisTime;
    for (const SourceFile &source : numismat + csvFiles) {
        const QByteArray &digest = source.digest;
        const QString &file = source.path;
        if (thisTime.contains(digest))
            continue;
        if (!options.again && seen.contains(digest))
            throw AlreadyImported(
                QStringLiteral("%1 was imported into this collection before (%2); import it again only when "
                               "you mean to have its coins twice")
                    .arg(QDir::toNativeSeparators(file), seen.value(digest)));
        thisTime.insert(digest);
        digests.append({digest, file});
    }

    CollectionStore store(dataFolder, true);
    ImportReport report;
    report.format = numismat.isEmpty() ? QStringLiteral("CSV") : QStringLiteral("OpenNumismat");

    // Check every CSV file's header before anything is written.
    QList<CsvSource> csv;
    for (const SourceFile &file : std::as_const(csvFiles))
        csv.append(readCsvHeader(file.path, file.bytes, store));
    const QStringList order = CollectionStore::tables();
    std::stable_sort(csv.begin(), csv.end(), [&](const CsvSource &a, const CsvSource &b) {
        return order.indexOf(a.table) < order.indexOf(b.table);
    });

    // Room for the indexes of a large import in memory (64 MB): the pages
    // are written once, at the commit.
    store.db().exec(QStringLiteral("PRAGMA cache_size=-65536"));
    try {
        store.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot write the collection in %1: %2")
                        .arg(QDir::toNativeSeparators(dataFolder), e.message()));
    }
    bool noted = false;
    // An import that fails after its note was written is undone by the note
    // (the commit may have reached some files).
    const auto undo = [&] {
        try {
            store.db().exec(QStringLiteral("ROLLBACK"));
        } catch (const Error &) {
        }
        if (noted)
            settleImportNote(dataFolder);
    };
    try {
        const TableMarks before = tableMarks(store);
        Lists lists(store, report);
        for (const SourceFile &file : std::as_const(numismat))
            importOpenNumismat(file.path, store, lists, report, progress);
        if (!csv.isEmpty()) {
            qint64 total = 0;
            for (const CsvSource &s : std::as_const(csv))
                total += countCsvRecords(s.bytes);
            ProgressTicker ticker(progress, total, kCancelled);
            for (const CsvSource &s : std::as_const(csv))
                importCsv(s, store, lists, report, ticker);
            ticker.finish();
        }
        // With the files in write-ahead-log mode each is committed on its
        // own: the note lets the next import or start complete or undo an
        // import cut off in the middle of the commit.
        for (const SourceFile &file : std::as_const(numismat))
            checkSourceUnchanged(file);
        ImportNote note = importNote(store, before);
        note.logLines = digests;
        writeImportNote(dataFolder, note);
        noted = true;
        if (beforeImportCommit())
            beforeImportCommit()(store);
        store.db().exec(QStringLiteral("COMMIT"));
    } catch (const Error &e) {
        undo();
        if (dynamic_cast<const Cancelled *>(&e))
            throw;
        throw Error(e.message() + QStringLiteral("; nothing was imported"));
    } catch (const std::exception &e) {
        undo();
        throw Error(QString::fromLocal8Bit(e.what()) + QStringLiteral("; nothing was imported"));
    }

    if (!appendImportLog(dataFolder, digests))
        report.notes << QStringLiteral("The import could not be noted in %1, so importing the same files again will "
                                       "not be refused")
                            .arg(QDir::toNativeSeparators(importLogFile(dataFolder)));
    removeImportNote(dataFolder);
    return report;
}

} // namespace orv::transfer
