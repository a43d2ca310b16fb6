/*
 * Holds the entry points of an import: classifying a source, running the import, and wording its
 * remarks. importFiles first reads every source whole. It then takes the ImportLock, settles an
 * import that was cut off, and refuses any file whose digest is in the import log unless
 * options.again is set. It checks every CSV header before anything is written. Collection files
 * are imported first, then the CSV files in table order, all in one IMMEDIATE transaction. The
 * journal note is written before COMMIT; after a successful commit the digests are appended to the
 * log and the note is removed. Remarks are kept as keys with arguments and worded through kRemarks
 * or a language file using fillRemark.
 */
#include "collection/transfer/importer.h"

#include "collection/transfer/importsupport.h"

#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/importjournal.h"
#include "collection/transfer/snapshot.h"
#include "collection/transfer/sourcefile.h"
#include "platform/base/error.h"
#include "platform/db/tally.h"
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

// A folder is taken as CSV without looking inside it. Anything that is neither a folder nor a
// regular file is Unknown without being opened. A file whose head holds a NUL byte, or that cannot
// be read, is Unknown rather than an error.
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

namespace {

// `key` names the remark, and its English wording uses %1 to %9 for the arguments that fillRemark
// fills in.
struct Wording
{
    const char *key;
    const char *english;
};

// Every remark an import can make, worded in English. The program has the
// same keys in its language files.
const Wording kRemarks[] = {
    {"PlaceFile", "%1"},
    {"PlaceLine", "%1, line %2"},
    {"PlaceColumn", "%1, line %2, column %3"},
    {"PlaceCoin", "%1, coin %2"},
    {"PlaceTitledCoin", "%1, coin %2 %3"},
    {"TextCut", "%1 is %2 characters long, the field %1 holds %3; cut, the whole text is in the remarks"},
    {"NoCountry", "no country; filed under \"Ukendt\""},
    {"CountryCut", "the country is %1 characters long, the field Land holds %2; filed under %3, the whole name is "
                   "in the remarks"},
    {"ManyUnits", "the country %1 has more than two units (%2); the first two became its units"},
    {"YearNoNumber", "the year %1 is no number; it is in the remarks"},
    {"YearOutside", "the year %1 is outside %2 … %3; it is in the remarks"},
    {"QuantityNoNumber", "the quantity %1 is no number; it is in the remarks"},
    {"QuantityOutside", "the quantity %1 is outside %2 … %3; it is in the remarks"},
    {"UnitUnknown", "the unit %1 is not one of the two units of %2; the face value is in the remarks"},
    {"FaceValueLong", "the face value %1 is longer than the field holds; it is in the remarks"},
    {"GradeUnmatched", "the grade %1 has no match among 0, 01, 1+, 1, 1-; it is in the remarks"},
    {"GradeSummary1", "the grade %1 has no match among 0, 01, 1+, 1, 1-: 1 coin, kept in its remarks"},
    {"GradeSummary", "the grade %1 has no match among 0, 01, 1+, 1, 1-: %2 coins, kept in their remarks"},
    {"RemarksCut", "the remarks are %1 characters long, the field Notater1 holds %2; cut"},
    {"ObverseMissing", "the obverse photo is not in the file; the coin has no obverse picture"},
    {"ReverseMissing", "the reverse photo is not in the file; the coin has no reverse picture"},
    {"ObverseUnreadable", "the obverse photo is no picture this program can show; left out"},
    {"ReverseUnreadable", "the reverse photo is no picture this program can show; left out"},
    {"NotWhole", "%1 is not a whole number; the field is left blank and the text is added to Notater1"},
    {"CountryKept", "the country %1 is in the collection already; its units and notes there were kept"},
    {"CountryAdded", "the country %1 was not in the collection; it was added without units"},
    {"NotLogged", "The import could not be noted in %1, so importing the same files again will not be refused"},
};

} // namespace

// Maps where a remark happened to the key of its wording in kRemarks; Place::None has no place
// text.
QString ImportRemark::placeKey() const
{
    switch (place) {
    case Place::None:
        return {};
    case Place::File:
        return QStringLiteral("PlaceFile");
    case Place::Line:
        return QStringLiteral("PlaceLine");
    case Place::Column:
        return QStringLiteral("PlaceColumn");
    case Place::Coin:
        return QStringLiteral("PlaceCoin");
    case Place::TitledCoin:
        return QStringLiteral("PlaceTitledCoin");
    }
    return {};
}

QString ImportRemark::placeText(const Wording &wording) const
{
    return place == Place::None ? QString() : fillRemark(wording(placeKey()), placeArgs);
}

QString ImportRemark::text(const Wording &wording) const
{
    const QString what = fillRemark(wording(key), args);
    return place == Place::None ? what : placeText(wording) + QStringLiteral(": ") + what;
}

QString englishRemarkWording(const QString &key)
{
    // A linear search; a key that is not in kRemarks gives an empty string.
    for (const Wording &w : kRemarks) {
        if (key == QLatin1String(w.key))
            return QString::fromUtf8(w.english);
    }
    return {};
}

QStringList remarkKeys()
{
    QStringList keys;
    for (const Wording &w : kRemarks)
        keys << QString::fromLatin1(w.key);
    return keys;
}

// Only %1 to %9 are replaced, each by a single digit, so "%10" reads as %1 followed by "0". A
// number with no argument, and any other %, stays as it is. For example, "%1, line %2" with
// {"a.csv"} gives "a.csv, line %2". Inserted arguments are not scanned again.
QString fillRemark(const QString &wording, const QStringList &args)
{
    QString out;
    out.reserve(wording.size());
    for (qsizetype i = 0; i < wording.size(); ++i) {
        const QChar c = wording.at(i);
        if (c == QLatin1Char('%') && i + 1 < wording.size() && wording.at(i + 1) >= QLatin1Char('1')
            && wording.at(i + 1) <= QLatin1Char('9')) {
            const int n = wording.at(i + 1).unicode() - '1';
            if (n < args.size()) {
                out += args.at(n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QStringList ImportReport::noteTexts() const
{
    QStringList lines;
    for (const ImportRemark &n : notes)
        lines << n.text();
    return lines;
}

QString ImportReport::summary() const
{
    // "1 new country", "2 new countries".
    auto counted = [](qint64 n, const char *one, const char *many) {
        // For example, 1 gives "1 new country" and 2 gives "2 new countries".
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QString text = QStringLiteral("Imported ") + counted(coins, "coin record", "coin records");
    // A report of one coin numbered 5 begins "Imported 1 coin record (number 5)"; a report of none
    // gives no numbers.
    if (coins == 1)
        text += QStringLiteral(" (number %1)").arg(firstRegnr);
    else if (coins > 1)
        text += QStringLiteral(" (numbers %1 to %2)").arg(firstRegnr).arg(lastRegnr);
    text += QStringLiteral(", %1, %2, %3, %4")
                .arg(counted(pictures, "picture", "pictures"), counted(countries, "new country", "new countries"),
                     counted(regents, "new regent", "new regents"), counted(alloys, "new alloy", "new alloys"));
    // Every remark counts as one value that did not fit, including a NotLogged remark.
    if (notes.size() == 1)
        text += QStringLiteral("; 1 value did not fit as it was");
    else if (!notes.isEmpty())
        text += QStringLiteral("; %1 values did not fit as they were").arg(notes.size());
    return text;
}

ImportReport importFiles(const QString &dataFolder, const QStringList &sources, const ImportOptions &options,
                         const Progress &progress, const collection::Schema &schema)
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
        // The patterns *.csv and *.CSV are used, sorted by name. A collection file among them
        // stops the import.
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
        // A single file is a collection, or CSV when its head holds no NUL byte; anything else is
        // refused.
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
    // Settled only after the lock is held, so no other import can be running while an earlier note
    // is completed or undone.
    settleImportNote(dataFolder);

    // A file imported before is refused unless asked for.
    const QHash<QByteArray, QString> seen = readImportLog(dataFolder);
    QList<std::pair<QByteArray, QString>> digests;
    QSet<QByteArray> thisTime;
    for (const SourceFile &source : numismat + csvFiles) {
        const QByteArray &digest = source.digest;
        const QString &file = source.path;
        // A digest already met in this call is logged only once, under the first path that had it.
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

    CollectionStore store(dataFolder, true, schema);
    ImportReport report;
    // The format names the collection kind whenever any collection file is among the sources, and
    // CSV otherwise.
    report.format = numismat.isEmpty() ? QStringLiteral("CSV") : QStringLiteral("OpenNumismat");

    // Check every CSV file's header before anything is written.
    QList<CsvSource> csv;
    for (const SourceFile &file : std::as_const(csvFiles))
        csv.append(readCsvHeader(file.path, file.bytes, store));
    QStringList order;
    for (const collection::TableDefinition *table : store.definitions())
        order << table->name;
    // The CSV files are sorted into the order of store.definitions(), with the files of one table
    // kept in the order they were found. With the default schema, countries, regents and alloys
    // come before coins, so a coin's country from the files is known when the coin is read.
    std::stable_sort(csv.begin(), csv.end(), [&](const CsvSource &a, const CsvSource &b) {
        return order.indexOf(a.table) < order.indexOf(b.table);
    });

    // Room for the indexes of a large import in memory (64 MB): the pages
    // are written once, at the commit.
    store.db().exec(QStringLiteral("PRAGMA cache_size=-65536"));
    try {
        // IMMEDIATE takes the write lock at once, so a collection another process is writing is
        // refused here, before anything is imported.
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
        // Taken inside the transaction, before any row is added; importNote compares against these
        // marks to describe what the import added.
        const TableMarks before = tableMarks(store);
        // The counts kept with the coins are added up once, after the last
        // coin, not row by row.
        db::TallyPause counting(store.db(), store.schema().table(collection::TableRole::Coins).name);
        Lists lists(store, report);
        for (const SourceFile &file : std::as_const(numismat))
            importOpenNumismat(file.path, store, lists, report, progress);
        if (!csv.isEmpty()) {
            // One total across all CSV files drives a single ticker, so progress runs once from
            // start to end.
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
        // The counts are added up before the note is written, so the note and the commit include
        // them.
        counting.finish();
        ImportNote note = importNote(store, before);
        note.logLines = digests;
        writeImportNote(dataFolder, note);
        noted = true;
        // A hook, if one is set, runs with the note already written and just before COMMIT.
        if (beforeImportCommit())
            beforeImportCommit()(store);
        store.db().exec(QStringLiteral("COMMIT"));
    } catch (const Error &e) {
        undo();
        // Cancelled is an Error and is rethrown unchanged; every other failure gets "; nothing was
        // imported" added.
        if (dynamic_cast<const Cancelled *>(&e))
            throw;
        throw Error(e.message() + QStringLiteral("; nothing was imported"));
    } catch (const std::exception &e) {
        undo();
        throw Error(QString::fromLocal8Bit(e.what()) + QStringLiteral("; nothing was imported"));
    }

    // The log is appended only after the commit. A failure to write it becomes a NotLogged remark
    // rather than an error, because the import already stands.
    if (!appendImportLog(dataFolder, digests))
        report.notes << ImportRemark{ImportRemark::Place::None,
                                     {},
                                     QStringLiteral("NotLogged"),
                                     {QDir::toNativeSeparators(importLogFile(dataFolder))}};
    // The note is removed last, so an import cut off before this point leaves a note for the next
    // import to settle.
    removeImportNote(dataFolder);
    return report;
}

} // namespace orv::transfer
