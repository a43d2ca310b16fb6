#include "collection/transfer/importer.h"

#include "collection/transfer/importsupport.h"

#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/importjournal.h"
#include "collection/transfer/snapshot.h"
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SourceKind::Unknown;
    const QByteArray head = file.read(4096);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return SourceKind::OpenNumismat;
    if (head.contains('\0'))
        return SourceKind::Unknown;
    return SourceKind::Csv;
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
    // CSV files).
    QStringList numismat;
    QStringList csvFiles;
    for (const QString &source : sources) {
        const QFileInfo info(source);
        const QString shown = QDir::toNativeSeparators(source);
        if (!info.exists())
            throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
        if (info.isDir()) {
            const QStringList names
                = QDir(source).entryList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")}, QDir::Files, QDir::Name);
            if (names.isEmpty())
                throw Error(QStringLiteral("The folder %1 holds no CSV file").arg(shown));
            for (const QString &n : names)
                csvFiles << QDir(source).filePath(n);
            continue;
        }
        if (!info.isReadable())
            throw Error(QStringLiteral("Cannot read the file %1").arg(shown));
        switch (sourceKind(source)) {
        case SourceKind::OpenNumismat:
            numismat << source;
            break;
        case SourceKind::Csv:
            csvFiles << source;
            break;
        case SourceKind::Unknown:
            throw Error(QStringLiteral("%1 is neither an OpenNumismat collection nor a CSV file").arg(shown));
        }
    }

    // One import at a time; one that was cut off is completed or undone
    // before this one reads the collection.
    const ImportLock lock(dataFolder);
    settleImportNote(dataFolder);

    // A file imported before is refused unless asked for.
    const QHash<QByteArray, QString> seen = readImportLog(dataFolder);
    QList<std::pair<QByteArray, QString>> digests;
    QSet<QByteArray> thisTime;
    for (const QString &file : numismat + csvFiles) {
        const QByteArray digest = fileDigest(file);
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
    for (const QString &file : std::as_const(csvFiles))
        csv.append(readCsvHeader(file, store));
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
        for (const QString &file : std::as_const(numismat))
            importOpenNumismat(file, store, lists, report, progress);
        if (!csv.isEmpty()) {
            qint64 total = 0;
            for (const CsvSource &s : std::as_const(csv))
                total += countCsvRecords(s.path);
            ProgressTicker ticker(progress, total, kCancelled);
            for (const CsvSource &s : std::as_const(csv))
                importCsv(s, store, lists, report, ticker);
            ticker.finish();
        }
        // With the files in write-ahead-log mode each is committed on its
        // own: the note lets the next import or start complete or undo an
        // import cut off in the middle of the commit.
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
