/*
 * Checks the header of an exported CSV file and then loads its records into the collection.
 * readCsvHeader runs first. It chooses the table from the header, trims the column names, and
 * requires them to be exactly the table's text fields, each once and in any order. importCsv then
 * reads the same held bytes again. fieldValue checks each field against the column's width or
 * integer range. Countries, regents and alloys are passed to the shared Lists, while coins are
 * numbered and inserted directly, and a missing country is added for them. Each refusal is an
 * Error that names the file, the line and, where known, the column.
 */
#include "collection/transfer/importsupport.h"

#include "collection/schema.h"
#include "collection/transfer/csv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orv::transfer::importing {

namespace {

// The table a CSV file of the export holds, told by its first line: of the
// tables, the largest first, the first with a field that the line names and
// no smaller table has.
QString tableOfHeader(const QStringList &header, const collection::Schema &schema)
{
    // Tables are sorted by field count, largest first. The sort is stable, so tables of equal size
    // keep the schema's order. A field selects its table only if no table later in the list has
    // it. For example, Land is a field of both coins and countries, so a header whose only shared
    // field is Land resolves to the smaller countries table.
    QList<const collection::TableDefinition *> tables = schema.collectionTables();
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto *a, const auto *b) { return a->fields.size() > b->fields.size(); });
    const QSet<QString> names(header.begin(), header.end());
    for (auto table = tables.cbegin(); table != tables.cend(); ++table) {
        for (const collection::FieldDefinition &field : (*table)->fields) {
            const bool smallerHasIt = std::any_of(
                table + 1, tables.cend(), [&](const auto *smaller) { return smaller->fieldIndex(field.name) >= 0; });
            if (names.contains(field.name) && !smallerHasIt)
                return (*table)->name;
        }
    }
    // An empty name means no field of the header identified a table; readCsvHeader turns that into
    // an Error.
    return {};
}

// What a column of the file may hold: the field's width in characters (the
// memo limit for remarks), or for a number its range.
struct CsvColumn
{
    // A width of 0 or less sets no limit in fieldValue; importCsv gives text columns without a
    // width the memo limit instead.
    int width = 0;
    bool integer = false;
    collection::IntegerRange range{};
};

// The value of one field of the file, or an Error naming where it is and why
// it does not go in. With `notWhole`, a number field holding something else
// ("ca. 1900") reads as blank and sets it instead of refusing.
QVariant fieldValue(const QString &raw, const CsvColumn &column, const QString &where, bool *notWhole = nullptr)
{
    // A blank field becomes a null QVariant, whether the column holds text or numbers.
    if (raw.isEmpty())
        return {};
    // The position is 1-based, counted with textLength like the width check below, and the code
    // point is padded to four hex digits: character 7 shows as U+0007.
    if (const qsizetype at = collection::controlCharacter(raw); at >= 0)
        throw Error(QStringLiteral("%1: the text holds the control character U+%2 (character %3); no field takes "
                                   "control characters other than tab and line breaks")
                        .arg(where)
                        .arg(raw.at(at).unicode(), 4, 16, QLatin1Char('0'))
                        .arg(collection::textLength(QStringView(raw).left(at)) + 1));
    if (column.integer) {
        bool ok = false;
        const qint64 n = raw.trimmed().toLongLong(&ok);
        // The blank-with-flag route is taken only when the caller passes a flag. A whole number
        // outside the range is refused even then.
        if (!ok && notWhole) {
            *notWhole = true;
            return {};
        }
        if (!ok)
            throw Error(QStringLiteral("%1: %2 is not a whole number").arg(where, quoted(raw)));
        if (n < column.range.minimum || n > column.range.maximum)
            throw Error(QStringLiteral("%1: %2 is outside %3 … %4")
                            .arg(where, quoted(raw))
                            .arg(column.range.minimum)
                            .arg(column.range.maximum));
        return n;
    }
    // The width applies to the text after formulaUnguarded, which is what is stored.
    QString text = formulaUnguarded(raw);
    const qsizetype length = collection::textLength(text);
    if (column.width > 0 && length > column.width)
        throw Error(QStringLiteral("%1: the text is %2 characters long; the field holds %3")
                        .arg(where)
                        .arg(length)
                        .arg(column.width));
    return text;
}

} // namespace

CsvSource readCsvHeader(const QString &path, const QByteArray &bytes, const CollectionStore &store)
{
    const QString shown = QDir::toNativeSeparators(path);
    // QBuffer needs a modifiable QByteArray, so it reads from a local copy; a Qt copy shares the
    // data until one side writes.
    QByteArray shared = bytes;
    QBuffer file(&shared);
    file.open(QIODevice::ReadOnly);
    CsvReader reader(&file, shown, 1 << 20);
    CsvSource source{path, {}, {}, bytes};
    if (!reader.readRecord(source.header))
        throw Error(
            QStringLiteral("%1 is empty; a CSV file of the export begins with a line of field names").arg(shown));
    // Names are trimmed, so " Land" matches the field Land. The checks below and the column
    // lookups in importCsv use the trimmed names.
    for (QString &h : source.header)
        h = h.trimmed();
    source.table = tableOfHeader(source.header, store.schema());
    if (source.table.isEmpty())
        throw Error(QStringLiteral("%1 is not a CSV file of an Orvinta export: its first line names no field of the "
                                   "collection")
                        .arg(shown));
    const QStringList fields = store.textFields(source.table);
    QSet<QString> seen;
    // The three checks together require the columns to be exactly the table's text fields: no
    // column twice, no unknown column, no field missing.
    for (const QString &h : std::as_const(source.header)) {
        if (seen.contains(h))
            throw Error(QStringLiteral("%1: the column %2 appears twice").arg(shown, h));
        seen.insert(h);
        if (!fields.contains(h))
            throw Error(QStringLiteral("%1: the column %2 is no field of the table %3 (its fields: %4)")
                            .arg(shown, quoted(h), source.table, fields.join(QStringLiteral(", "))));
    }
    for (const QString &f : fields) {
        if (!seen.contains(f))
            throw Error(QStringLiteral("%1: the column %2 of the table %3 is missing").arg(shown, f, source.table));
    }
    return source;
}

void importCsv(const CsvSource &source, CollectionStore &store, Lists &lists, ImportReport &report,
               ProgressTicker &ticker)
{
    const QString shown = QDir::toNativeSeparators(source.path);
    QByteArray shared = source.bytes;
    QBuffer file(&shared);
    file.open(QIODevice::ReadOnly);
    CsvReader reader(&file, shown);
    QStringList record;
    // The header was checked by readCsvHeader; here it is only read past, with one tick.
    reader.readRecord(record); // the header
    ticker.tick();

    const QString &table = source.table;
    const collection::Schema &schema = store.schema();
    const collection::TableDefinition &definition = *schema.find(table);
    const int columns = int(source.header.size());
    QList<CsvColumn> columnsOf;
    // Settings for each column, in header order: integer columns get their range, and text columns
    // without a width get the memo limit.
    for (const QString &h : source.header) {
        CsvColumn c;
        c.integer = store.isInteger(table, h);
        c.width = store.width(table, h);
        if (c.integer)
            c.range = collection::integerRange(definition, h);
        else if (c.width <= 0)
            c.width = collection::kMemoWidth;
        columnsOf << c;
    }
    // These are -1 when the header lacks the column; every later use checks for that or runs only
    // for a table that has the column.
    const int regnrCol = int(source.header.indexOf(QStringLiteral("Regnr")));
    const int landCol = int(source.header.indexOf(QStringLiteral("Land")));
    const int notesCol = int(source.header.indexOf(QStringLiteral("Notater1")));
    const bool coins = &definition == &schema.table(collection::TableRole::Coins);
    // Into a collection without coin records the numbers of the file are kept
    // (a restore); otherwise the new records are numbered after the highest.
    const bool keepNumbers = coins && !lists.hadCoins();

    std::optional<Inserter> insert;
    // Only coins are inserted with an Inserter. Countries, regents and alloys go through `lists`.
    if (coins)
        insert.emplace(store, table, source.header, QStringLiteral("INSERT"));

    // One list of values serves every record; each field's slot is overwritten for each record.
    QVariantList values(columns);
    while (reader.readRecord(record)) {
        auto where = [&](int c) {
            return QStringLiteral("%1, line %2, column %3")
                .arg(shown)
                .arg(reader.recordLine())
                .arg(source.header.at(c));
        };
        // Each record must have exactly as many fields as the header names.
        if (record.size() != columns)
            throw Error(QStringLiteral("%1, line %2: %3 fields where the first line names %4")
                            .arg(shown)
                            .arg(reader.recordLine())
                            .arg(record.size())
                            .arg(columns));
        QString kept; // number fields of a coin that held text, for its remarks
        for (int c = 0; c < columns; ++c) {
            bool notWhole = false;
            // In a coin file that has a notes column, a number field other than Regnr that holds
            // text is left blank instead of being refused. Its header name and raw text are
            // collected in `kept`, and a NotWhole remark is recorded. A non-numeric Regnr is still
            // refused.
            const bool toRemarks = coins && c != regnrCol && notesCol >= 0;
            values[c] = fieldValue(record.at(c), columnsOf.at(c), where(c), toRemarks ? &notWhole : nullptr);
            if (notWhole) {
                kept += QStringLiteral("%1 (ikke et helt tal): %2\n").arg(source.header.at(c), record.at(c));
                report.notes << ImportRemark{ImportRemark::Place::Column,
                                             {shown, QString::number(reader.recordLine()), source.header.at(c)},
                                             QStringLiteral("NotWhole"),
                                             {quoted(record.at(c))}};
            }
        }
        // The collected text goes on a new line after the existing notes: "old" becomes "old\n"
        // followed by the collected lines.
        if (!kept.isEmpty()) {
            QString notes = values.at(notesCol).toString();
            if (!notes.isEmpty() && !notes.endsWith(QLatin1Char('\n')))
                notes += QLatin1Char('\n');
            values[notesCol] = notes + kept;
        }
        if (landCol >= 0 && values.at(landCol).toString().trimmed().isEmpty())
            throw Error(QStringLiteral("%1: no country; every %2 belongs to a country")
                            .arg(where(landCol), coins ? QStringLiteral("coin") : QStringLiteral("row")));

        // A country that is new is added. A country already known with other values keeps the
        // known values and gets a CountryKept remark. A row equal to the known one passes without
        // a remark.
        if (!coins) {
            collection::TableRow row(definition);
            for (int c = 0; c < columns; ++c)
                row.set(source.header.at(c), values.at(c));
            if (&definition == &schema.table(collection::TableRole::Countries)) {
                const QString land = values.at(landCol).toString();
                if (!lists.hasCountry(land))
                    lists.addCountry(row);
                else if (!lists.sameCountry(row))
                    report.notes << ImportRemark{ImportRemark::Place::Line,
                                                 {shown, QString::number(reader.recordLine())},
                                                 QStringLiteral("CountryKept"),
                                                 {quoted(land)}};
            } else if (&definition == &schema.table(collection::TableRole::Regents)) {
                lists.addRegent(row);
            } else {
                lists.addAlloy(row);
            }
            ticker.tick();
            continue;
        }

        {
            qint64 regnr = 0;
            // A running number from the file is kept only in a restore and only when it is given;
            // it is reported to sawRegnr. Otherwise, and for a blank Regnr, nextRegnr() supplies
            // one.
            if (keepNumbers && !values.at(regnrCol).isNull()) {
                regnr = values.at(regnrCol).toLongLong();
                lists.sawRegnr(regnr);
            } else {
                regnr = lists.nextRegnr();
            }
            values[regnrCol] = regnr;
            const QString land = values.at(landCol).toString();
            if (!lists.hasCountry(land)) {
                lists.addCountry(land, {}, {});
                report.notes << ImportRemark{ImportRemark::Place::Line,
                                             {shown, QString::number(reader.recordLine())},
                                             QStringLiteral("CountryAdded"),
                                             {quoted(land)}};
            }
        }

        db::Statement &s = insert->stmt();
        // The statement's parameters are 1-based and follow the header order the Inserter was
        // built with.
        for (int c = 0; c < columns; ++c)
            s.bind(c + 1, values.at(c));
        try {
            insert->run();
        } catch (const Error &e) {
            // A message containing "UNIQUE" is reported as a running number that appears twice;
            // any other database error is passed on with the file and line added.
            if (e.message().contains(QLatin1String("UNIQUE")))
                throw Error(QStringLiteral("%1, line %2: the running number %3 is there twice")
                                .arg(shown)
                                .arg(reader.recordLine())
                                .arg(values.at(regnrCol).toLongLong()));
            throw Error(QStringLiteral("%1, line %2: %3").arg(shown).arg(reader.recordLine()).arg(e.message()));
        }
        // The coin is counted only after its insert has succeeded.
        lists.countCoin(values.at(regnrCol).toLongLong());
        ticker.tick();
    }
}

} // namespace orv::transfer::importing
