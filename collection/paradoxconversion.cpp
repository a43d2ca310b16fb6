/*
 * Converts a folder of old Paradox tables into a new collection of SQLite table files, then puts
 * the result in place. convertInto creates the empty collection in a staging folder, adds up the
 * row counts the tables declare, and refuses texts in a code page it cannot read; then one
 * TableConversion per table runs openSource, matchFields, prepareInsert and copyRows in that
 * order. Rows are read into batches whose pictures are encoded on several threads, then stored one
 * by one, with problems and notes gathered in the shared ConversionResult for the report.
 * convertParadoxCollection renames the staging folder to a new target, while
 * convertParadoxDataFolder swaps it with the data folder, keeping the old files linked as a
 * backup; finishInterruptedConversion completes or tidies a swap cut short.
 */
#include "collection/paradoxconversion.h"

#include "collection/schema.h"
#include "platform/base/error.h"
#include "platform/db/paradox/paradoxtable.h"
#include "platform/db/sqlite.h"
#include "platform/db/tally.h"
#include "platform/picture/storedpicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orv::collection {

namespace px = orv::db::paradox;

namespace {

// The staging folder lies beside its target as target + this suffix, so building it never touches
// the target; it is removed on any failure.
const QString kStagingSuffix = QStringLiteral(".paradox-new");
// Name the data folder gets in the two-rename fallback, between being moved aside and being
// removed by finishInterruptedConversion.
const QString kOldSuffix = QStringLiteral(".paradox-old");
// An empty file written into staging only after the tables and the report are complete;
// finishInterruptedConversion moves staging into place only when this file is present.
const QString kCompleteMarker = QStringLiteral(".paradox-complete");

// One old table to convert, named by its file; its spec is used both to find the old file and to
// open the new one of the same name.
struct TableSpec
{
    QString file;
    // For example, a MontReg row is named in the report as row 5 (Regnr "5"); with no keys, as row
    // 5 alone.
    QStringList keys; // what names a row in the report
    QString notes; // the memo that keeps over-long texts whole; empty when none
};

QList<TableSpec> specs()
{
    // Converted in this order. Only MontLand and MontReg name a notes memo, so only their
    // over-long texts and unparsable numbers can be kept whole in a field.
    return {{QStringLiteral("Config.DB"), {}, {}},
            {QStringLiteral("MontLand.DB"), {QStringLiteral("Land")}, QStringLiteral("Notater")},
            {QStringLiteral("MontRege.DB"), {QStringLiteral("Land"), QStringLiteral("Regent")}, {}},
            {QStringLiteral("MontLege.DB"), {QStringLiteral("Legering")}, {}},
            {QStringLiteral("MontReg.DB"), {QStringLiteral("Regnr")}, QStringLiteral("Notater1")}};
}

QString tableName(const QString &file)
{
    // Drops the three characters of ".DB": "MontReg.DB" gives the SQL table name "MontReg".
    return file.left(file.size() - 3);
}

// A file of `folder` by its name, compared without regard to case.
QString findFile(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // The exact name is tried first; the directory scan, hidden files included, runs only when
    // that fails. An empty result means missing to every caller.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

// Chosen from the declared SQL type in columnsOf: INT gives Integer, BLOB gives Picture, anything
// else Text.
enum class ColumnKind { Text, Integer, Picture };

struct Column
{
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0; // characters; 0 for a memo
    // Stays -1 when the old table has no field of this name; readRow then leaves the column null.
    int source = -1; // the field of the old table
};

// The columns of a table of ours as its file declares them: widths and types
// come from the schema, never from here.
QList<Column> columnsOf(db::Connection &conn, const QString &table)
{
    QList<Column> columns;
    // The table name is put into the SQL as text; it only ever comes from specs(). Column 1 of
    // table_info is the name, column 2 the declared type.
    db::Statement st(conn, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // A type such as "VARCHAR(40)" gives width 40; a type without a number in parentheses keeps
    // width 0, which readValue treats as having no limit.
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    while (st.step()) {
        Column c;
        c.name = st.columnText(1);
        const QString type = st.columnText(2).toUpper();
        if (type.contains(QLatin1String("INT")))
            c.kind = ColumnKind::Integer;
        else if (type.contains(QLatin1String("BLOB")))
            c.kind = ColumnKind::Picture;
        const QRegularExpressionMatch m = width.match(type);
        if (m.hasMatch())
            c.width = m.captured(1).toInt();
        columns.append(c);
    }
    return columns;
}

QString numberText(double d)
{
    // Whole finite numbers below 1e15 print without a fraction: 1900.0 gives "1900". Others keep
    // 15 significant digits: 0.1 gives "0.1", not the longer exact binary value.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// A value as text; false for binary data, which has no text.
bool textOf(const px::Value &v, QString *text)
{
    // Null counts as text, giving an empty string; only Bytes returns false. A logical becomes
    // "Ja" or "Nej".
    switch (v.kind) {
    case px::Value::Kind::Null:
        *text = QString();
        return true;
    case px::Value::Kind::Text:
        *text = v.text;
        return true;
    case px::Value::Kind::Integer:
        *text = QString::number(v.integer);
        return true;
    case px::Value::Kind::Number:
        *text = numberText(v.number);
        return true;
    case px::Value::Kind::Logical:
        *text = v.logical ? QStringLiteral("Ja") : QStringLiteral("Nej");
        return true;
    case px::Value::Kind::Bytes:
        break;
    }
    return false;
}

struct PictureJob
{
    // The index this row will have in m_batch, taken when the picture is queued, so each job finds
    // its row after encoding.
    int row = 0; // in the batch
    int column = 0;
    QByteArray bytes; // the picture file as the old table holds it
    QByteArray stored; // as we store it; empty when it cannot be read
};

// Decodes and stores the pictures of a batch, on as many threads as there
// are cores. Nothing thrown leaves a thread: a picture that fails is left
// empty and reported by the caller.
void encodePictures(std::vector<PictureJob> &jobs)
{
    // Each thread claims the next unclaimed index with the atomic post-increment, so every job is
    // taken by exactly one thread and no lock is needed.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t j; (j = next++) < jobs.size();) {
            PictureJob &job = jobs[j];
            try {
                // As a picture file read into a field is stored (a bitmap as
                // PNG, with the preview); nothing to show here.
                job.stored = picture::readBytes(job.bytes, QSize()).stored;
            } catch (...) {
                job.stored.clear();
            }
        }
    };
    // With three jobs and eight cores this gives three threads; with no jobs qBound still gives 1,
    // so only the calling thread runs and finds nothing to do.
    const int threads = qBound(1, QThread::idealThreadCount(), int(jobs.size()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // The calling thread works as well, which is why only threads - 1 helpers are started; all are
    // joined before return, because work holds references to jobs and next.
    work();
    for (std::thread &t : helpers)
        t.join();
}

// Holds what all tables share: the caller's options, the result that collects rows, pictures,
// problems and notes, and the running progress.
struct Converter
{
    const ConversionOptions &options;
    ConversionResult &result;
    ConversionProgress progress;

    // Problems are what could not be read or stored; notes are what was changed on the way. The
    // report lists them in separate sections.
    void report(const QString &line) { result.problems.append(line); }
    void note(const QString &line) { result.notes.append(line); }

    void tick(bool force = false)
    {
        // Rows 0, 256, 512 and so on reach the callback; a forced call reports right away
        // regardless of the count.
        if (options.progress && (force || progress.rows % 256 == 0))
            options.progress(progress);
    }

    void convertTable(const QString &oldFolder, const QString &newFolder, const TableSpec &tableDef);
};

// Lists, for each key field in spec order, the values present in the row; a key column that is
// absent or null is left out, and with none left the row is named by its number only.
QString describeRow(const TableSpec &tableDef, const QList<Column> &columns, const QList<QVariant> &values,
                    int rowNumber)
{
    QStringList parts;
    for (const QString &key : tableDef.keys) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name == key && !values.at(i).isNull())
                parts << QStringLiteral("%1 \"%2\"").arg(key, values.at(i).toString());
        }
    }
    if (parts.isEmpty())
        return QStringLiteral("row %1").arg(rowNumber);
    return QStringLiteral("row %1 (%2)").arg(rowNumber).arg(parts.join(QStringLiteral(", ")));
}

// One table's conversion, step by step: the old table is matched to the new
// one field by field, its rows are read into small batches whose pictures are
// encoded on every core at once, and each batch is stored in table order.
class TableConversion
{
public:
    // The new table's columns are read here, so the table must already exist in the opened file.
    // m_columns is built from m_table and m_conn, which must stay declared before it.
    TableConversion(Converter &converter, const TableSpec &tableDef, db::Connection &conn)
        : m_converter(converter)
        , m_def(tableDef)
        , m_table(tableName(tableDef.file))
        , m_conn(conn)
        , m_columns(columnsOf(conn, m_table))
    {
    }

    // False, with the reason reported, when the old table is missing or
    // cannot be read: the new table is then left empty.
    bool openSource(const QString &oldFolder);
    void matchFields();
    void prepareInsert();
    void copyRows();
    void reportSourceProblems(int rowNumber, const QString &rowText);

private:
    // One row read from the old table and waiting for its batch to be encoded and stored; values
    // are indexed like m_columns.
    struct PendingRow
    {
        int rowNumber = 0;
        QList<QVariant> values;
        // Column index and the whole text, kept until cutLongTexts puts the cut text in the field
        // and the whole one in the notes.
        QList<std::pair<int, QString>> longTexts;
        QList<std::pair<int, QString>> notWholeNumbers; // texts of number fields
        QStringList fieldProblems;
        // Set after encoding, whether or not the picture could be read; added to the result's
        // picture count only when the row is stored.
        int pictures = 0;
    };

    PendingRow readRow();
    void readValue(PendingRow &row, int index, px::Value v);
    void encodeBatch();
    void cutLongTexts(PendingRow &row, const QString &rowText);
    void insertValues(const QList<QVariant> &values);
    void store(PendingRow &row);
    void report(const QString &line) { m_converter.report(line); }
    void note(const QString &line) { m_converter.note(line); }

    Converter &m_converter;
    const TableSpec &m_def;
    const QString m_table;
    db::Connection &m_conn;
    QList<Column> m_columns;
    px::Table m_source;
    db::Statement m_insert;
    // -1 when the spec names no notes field or the new table lacks it; cut or unparsable texts
    // then appear only in the report.
    int m_notesColumn = -1;
    // -1 for tables without a Regnr column; store uses it to retry a row whose running number is
    // already taken.
    int m_regnrColumn = -1;
    std::vector<PendingRow> m_batch;
    std::vector<PictureJob> m_jobs;
    // The raw picture bytes queued in the current batch; copyRows flushes the batch when this
    // reaches 48 MiB.
    qint64 m_batchBytes = 0;
};

bool TableConversion::openSource(const QString &oldFolder)
{
    const QString oldPath = findFile(oldFolder, m_def.file);
    if (oldPath.isEmpty()) {
        report(QStringLiteral("%1: the table is missing; it is made empty").arg(m_def.file));
        return false;
    }
    QString error;
    // The reader's error text goes into the report line, and the caller skips every later step for
    // this table.
    if (!m_source.open(oldPath, &error)) {
        report(QStringLiteral("%1: the table cannot be read (%2); it is made empty").arg(m_def.file, error));
        return false;
    }
    return true;
}

// Fields by name, both ways.
void TableConversion::matchFields()
{
    QStringList names;
    for (int i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        names << c.name;
        // Every new column is looked up in the old table; those not found are reported and bound
        // as null later.
        c.source = m_source.fieldIndex(c.name);
        if (c.source < 0)
            report(QStringLiteral("%1: the table has no field %2; it is left blank").arg(m_def.file, c.name));
        // The notes field is matched by its exact name from the spec.
        if (c.name == m_def.notes)
            m_notesColumn = i;
        if (c.name == QLatin1String("Regnr"))
            m_regnrColumn = i;
    }
    for (const px::Field &f : m_source.fields()) {
        // The reverse direction compares without regard to case, so an old field differing from a
        // new column only in case is not reported as dropped.
        if (!names.contains(f.name, Qt::CaseInsensitive))
            report(QStringLiteral("%1: the field %2 has no place in the new table and is not carried over "
                                  "(it stays in the old Paradox table)")
                       .arg(m_def.file, f.name));
    }
}

void TableConversion::prepareInsert()
{
    QStringList names;
    QStringList marks;
    for (const Column &c : std::as_const(m_columns)) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    // Column names in m_columns order with one placeholder each, so placeholder i + 1 is bound
    // from m_columns[i] in insertValues.
    m_insert
        = db::Statement(m_conn, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(m_table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
}

void TableConversion::reportSourceProblems(int rowNumber, const QString &rowText)
{
    // Problems gathered by the reader since the last call. Row 0 gets no place; the current row
    // gets its described text; any other row its number alone, giving lines such as "MontReg.DB,
    // row 7, Aar: message".
    for (const px::Problem &p : m_source.takeProblems()) {
        QString where = p.row == 0 ? QString() : p.row == rowNumber ? rowText : QStringLiteral("row %1").arg(p.row);
        QString line = m_def.file;
        if (!where.isEmpty())
            line += QStringLiteral(", ") + where;
        if (!p.field.isEmpty())
            line += QStringLiteral(", ") + p.field;
        report(line + QStringLiteral(": ") + p.message);
    }
}

void TableConversion::copyRows()
{
    // Problems from reading are reported as each row is read, so in the report they stand before
    // that row's field problems, which store reports later.
    while (m_source.next()) {
        PendingRow row = readRow();
        reportSourceProblems(row.rowNumber, describeRow(m_def, m_columns, row.values, row.rowNumber));
        m_batch.push_back(std::move(row));
        // A batch is flushed at 16 pictures, 48 MiB of picture bytes or 512 rows, whichever comes
        // first, keeping memory bounded while giving the threads several pictures at once.
        if (m_jobs.size() >= 16 || m_batchBytes >= 48 * 1024 * 1024 || m_batch.size() >= 512)
            encodeBatch();
    }
    // Stores the rows left after the last full batch; with an empty batch it only resets the
    // counters.
    encodeBatch();
}

TableConversion::PendingRow TableConversion::readRow()
{
    PendingRow row;
    row.rowNumber = m_source.rowNumber();
    // Every value starts null, so a column without a source or with a null old value is bound as
    // NULL.
    row.values = QList<QVariant>(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns.at(i);
        if (c.source < 0)
            continue;
        px::Value v = m_source.value(c.source);
        // Each row must be pushed to m_batch before the next one is read, because picture jobs
        // take their row index from the batch size.
        if (!v.isNull())
            readValue(row, i, std::move(v));
    }
    return row;
}

// One old value into its new field; a picture waits for the batch's encoding.
void TableConversion::readValue(PendingRow &row, int i, px::Value v)
{
    // Values are converted by the new column's kind, not the old field's type.
    const Column &c = m_columns.at(i);
    QList<QVariant> &values = row.values;
    switch (c.kind) {
    case ColumnKind::Text: {
        QString text;
        if (!textOf(v, &text)) {
            row.fieldProblems << QStringLiteral("%1: binary data where text belongs; not carried over").arg(c.name);
            break;
        }
        // A text longer than the width is kept whole for now; cutLongTexts shortens it in store. A
        // width of 0 never cuts.
        if (c.width > 0 && textLength(text) > c.width)
            row.longTexts.append({i, text});
        values[i] = text;
        break;
    }
    case ColumnKind::Integer:
        if (v.kind == px::Value::Kind::Integer) {
            values[i] = v.integer;
        } else if (v.kind == px::Value::Kind::Number) {
            // 1900.0 becomes 1900; 12.5 is kept as text with 17 digits for the notes. The 9e15
            // bound stays below 2^53, where every whole double converts exactly.
            if (v.number == std::floor(v.number) && std::fabs(v.number) < 9e15)
                values[i] = qint64(v.number);
            else
                row.notWholeNumbers.append({i, QString::number(v.number, 'g', 17)});
        } else if (v.kind == px::Value::Kind::Logical) {
            values[i] = qint64(v.logical ? 1 : 0);
        } else if (v.kind == px::Value::Kind::Text) {
            bool ok = false;
            // Surrounding spaces are ignored: " 42 " gives 42. "ca. 1900" is kept for the notes,
            // while a blank text leaves the field null without a note.
            const qint64 n = v.text.trimmed().toLongLong(&ok);
            if (ok)
                values[i] = n;
            else if (!v.text.trimmed().isEmpty())
                row.notWholeNumbers.append({i, v.text});
        } else {
            row.fieldProblems << QStringLiteral("%1: binary data where a number belongs; not carried over").arg(c.name);
        }
        break;
    case ColumnKind::Picture:
        if (v.kind != px::Value::Kind::Bytes) {
            row.fieldProblems << QStringLiteral("%1: no picture data; not carried over").arg(c.name);
            break;
        }
        m_batchBytes += v.bytes.size();
        // The job's row index is the current batch size, which is where copyRows pushes this row
        // next.
        m_jobs.push_back(PictureJob{int(m_batch.size()), i, std::move(v.bytes), {}});
        break;
    }
}

void TableConversion::encodeBatch()
{
    // All pictures of the batch are encoded before any row is stored, so rows still go in the
    // order they were read.
    encodePictures(m_jobs);
    for (PictureJob &job : m_jobs) {
        PendingRow &row = m_batch[size_t(job.row)];
        if (job.stored.isEmpty()) {
            // Kept as it was, so nothing is lost; the picture box shows what Qt can read.
            row.fieldProblems << QStringLiteral("%1: the picture (%2 bytes) cannot be read as a picture; "
                                                "its bytes are kept as they were")
                                     .arg(m_columns.at(job.column).name)
                                     .arg(job.bytes.size());
            row.values[job.column] = job.bytes;
        } else {
            row.values[job.column] = job.stored;
        }
        // Counted whether the picture was re-encoded or kept as raw bytes.
        ++row.pictures;
    }
    // Each row is stored after its pictures are in place; clearing the batch and jobs afterwards
    // keeps job indexes in step with the next batch.
    for (PendingRow &row : m_batch)
        store(row);
    m_batch.clear();
    m_jobs.clear();
    m_batchBytes = 0;
}

// Texts longer than our fields: cut to the width, kept whole in the notes.
// Number fields that held something other than a whole number ("ca. 1900"):
// left blank, the text kept in the notes, so the collection holds only what
// its export gives back.
void TableConversion::cutLongTexts(PendingRow &row, const QString &rowText)
{
    QList<QVariant> &values = row.values;
    QString kept;
    // A number field that held text is cleared; its text goes to the notes as a line such as "Aar
    // (ikke et helt tal): ca. 1900".
    for (const auto &[index, text] : row.notWholeNumbers) {
        const Column &c = m_columns.at(index);
        values[index] = QVariant();
        kept += QStringLiteral("%1 (ikke et helt tal): %2\n").arg(c.name, text);
        note(QStringLiteral("%1, %2, %3: \"%4\" is no whole number; the field is left blank, %5")
                 .arg(m_def.file, rowText, c.name, text)
                 .arg(m_notesColumn >= 0 ? QStringLiteral("the text is added to %1").arg(m_def.notes)
                                         : QStringLiteral("the text is here")));
    }
    for (const auto &[index, whole] : row.longTexts) {
        const Column &c = m_columns.at(index);
        // For width 40, a 55-character text keeps its first 40 characters in the field, and all 55
        // go into the notes.
        values[index] = leftCharacters(whole, c.width);
        kept += QStringLiteral("%1 (hele teksten): %2\n").arg(c.name, whole);
        note(QStringLiteral("%1, %2, %3: the text of %4 characters is longer than the field's %5; the field holds "
                            "its first %5, %6: \"%7\"")
                 .arg(m_def.file, rowText, c.name)
                 .arg(textLength(whole))
                 .arg(c.width)
                 .arg(m_notesColumn >= 0 ? QStringLiteral("the whole text is added to %1").arg(m_def.notes)
                                         : QStringLiteral("the whole text is here"),
                      whole));
    }
    // Kept lines are added after any notes already in the row, with a newline first when those
    // notes do not end with one.
    if (!kept.isEmpty() && m_notesColumn >= 0) {
        QString notes = values.at(m_notesColumn).toString();
        if (!notes.isEmpty() && !notes.endsWith(QLatin1Char('\n')))
            notes += QLatin1Char('\n');
        values[m_notesColumn] = notes + kept;
    }
}

void TableConversion::insertValues(const QList<QVariant> &values)
{
    // The one prepared statement is reset and rebound for every row, including the retry in store.
    m_insert.reset();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QVariant &v = values.at(i);
        // Null values are bound explicitly, since a reused statement would otherwise keep the
        // previous row's binding.
        if (v.isNull())
            m_insert.bindNull(i + 1);
        else
            m_insert.bind(i + 1, v);
    }
    m_insert.step();
}

void TableConversion::store(PendingRow &row)
{
    QList<QVariant> &values = row.values;
    // Built after picture encoding, so keys read from the row match those of its source-problem
    // lines.
    const QString rowText = describeRow(m_def, m_columns, values, row.rowNumber);
    for (const QString &p : std::as_const(row.fieldProblems))
        report(QStringLiteral("%1, %2, %3").arg(m_def.file, rowText, p));
    // Changes values in place, so the insert, the retry and the failure report all see the cut
    // texts and cleared numbers.
    cutLongTexts(row, rowText);

    // True only for a row whose old Regnr was empty or unparsable, so a note tells it went in
    // without its own number.
    const bool noNumber = m_regnrColumn >= 0 && values.at(m_regnrColumn).isNull();
    ConversionResult &result = m_converter.result;
    try {
        try {
            insertValues(values);
            if (noNumber)
                note(QStringLiteral("%1, %2: the row has no running number; it got the next free number")
                         .arg(m_def.file, rowText));
        } catch (const db::SqliteError &) {
            // A running number that is taken already (the old table did not
            // insist on unique numbers): the coin keeps its place with the
            // next free number.
            if (m_regnrColumn < 0 || values.at(m_regnrColumn).isNull())
                throw;
            const QString taken = values.at(m_regnrColumn).toString();
            values[m_regnrColumn] = QVariant();
            insertValues(values);
            note(QStringLiteral("%1, %2: the running number %3 is taken by an earlier row; this row got the next "
                                "free number")
                     .arg(m_def.file, rowText, taken));
        }
        ++result.rows;
        result.pictures += row.pictures;
        // Counts are raised only for rows that were stored; a row that failed adds no rows or
        // pictures.
        m_converter.progress.pictures += row.pictures;
    } catch (const db::SqliteError &e) {
        QStringList texts;
        for (int i = 0; i < m_columns.size(); ++i) {
            // Picture columns are left out of the listed fields, since their bytes have no text.
            if (m_columns.at(i).kind != ColumnKind::Picture && !values.at(i).isNull())
                texts << QStringLiteral("%1=\"%2\"").arg(m_columns.at(i).name, values.at(i).toString());
        }
        report(
            QStringLiteral("%1, %2: the row cannot be stored (%3); it stays in the old Paradox table. Its fields: %4")
                .arg(m_def.file, rowText, e.message(), texts.join(QStringLiteral(", "))));
    }
    // Counts every row handled, stored or not, so progress reaches the number of rows read.
    ++m_converter.progress.rows;
    // Rows with pictures are slow, so each one updates progress at once instead of waiting for the
    // next multiple of 256.
    m_converter.tick(row.pictures > 0);
}

void Converter::convertTable(const QString &oldFolder, const QString &newFolder, const TableSpec &tableDef)
{
    // Each table lives in its own file in the new folder, with its own connection and its own
    // transaction, committed when the table is done.
    auto conn = db::Connection::open(QDir(newFolder).filePath(tableDef.file));
    TableConversion table(*this, tableDef, *conn);
    db::Transaction tx(*conn);
    if (tableDef.file == QLatin1String("Config.DB"))
        conn->exec(QStringLiteral("DELETE FROM Config;"));
    // The counts kept with the coins are added up once, after the last row.
    std::optional<db::TallyPause> counting;
    if (tableDef.file == QLatin1String("MontReg.DB"))
        counting.emplace(*conn, QStringLiteral("MontReg"));
    // A missing or unreadable old table skips the copy, but the transaction is still committed,
    // leaving the new table empty.
    if (table.openSource(oldFolder)) {
        table.matchFields();
        table.prepareInsert();
        // Problems raised while opening, before any row; row 0 gives them no place.
        table.reportSourceProblems(0, {});
        table.copyRows();
        // Problems raised after the last row; -1 matches no row, so none is given a row's
        // described text.
        table.reportSourceProblems(-1, {});
    }
    if (counting)
        counting->finish();
    tx.commit();
}

// Makes the collection in `target` (which must not exist) from `oldFolder`.
void convertInto(const QString &oldFolder, const QString &target, const ConversionOptions &options,
                 ConversionResult &result)
{
    // The empty collection is created in target first; the caller removes target if anything below
    // throws.
    createCollection(target);
    Converter converter{options, result, {}};
    QStringList unreadable;
    // A first pass that reads only table headers: it totals the declared rows for progress and
    // checks code pages before any row is written.
    for (const TableSpec &tableDef : specs()) {
        const QString oldPath = findFile(oldFolder, tableDef.file);
        if (!oldPath.isEmpty()) {
            px::Table t;
            if (t.open(oldPath)) {
                // The count the table declares; the rows actually handled are counted in store and
                // may differ from it.
                converter.progress.totalRows += t.declaredRowCount();
                if (!t.textsReadable())
                    unreadable << QStringLiteral("%1 in %2").arg(tableDef.file, t.codePageName());
            }
        }
    }
    // Texts in a code page we cannot read are not guessed at.
    if (!unreadable.isEmpty())
        throw Error(QStringLiteral("The texts of %1 cannot be read; nothing was converted")
                        .arg(unreadable.join(QStringLiteral(", "))));
    // A forced tick so the caller sees the total before the first row.
    converter.tick(true);
    for (const TableSpec &tableDef : specs()) {
        try {
            converter.convertTable(oldFolder, target, tableDef);
        } catch (const db::SqliteError &e) {
            // Wrapped with the table's name; the staging folder, with the tables written so far,
            // is then removed by the caller.
            throw Error(QStringLiteral("Cannot write the table %1: %2").arg(tableDef.file, e.message()));
        }
    }
    converter.tick(true);
}

QString reportText(const QString &oldFolder, const ConversionResult &result, const QDate &today)
{
    QString text;
    text += QStringLiteral("Orvinta: conversion of the Paradox tables in %1, %2\n\n")
                .arg(QDir::toNativeSeparators(QFileInfo(oldFolder).absoluteFilePath()), today.toString(Qt::ISODate));
    text += QStringLiteral("Rows converted: %1\nPictures converted: %2\n").arg(result.rows).arg(result.pictures);
    if (!result.backupFolder.isEmpty())
        text += QStringLiteral("The old table files, unchanged: %1\n")
                    .arg(QDir::toNativeSeparators(result.backupFolder));
    // Each section gives its count and one line per entry, or a line saying there was nothing.
    text += QStringLiteral("\nWhat could not be read or stored (%1):\n").arg(result.problems.size());
    for (const QString &p : result.problems)
        text += QStringLiteral("- ") + p + QLatin1Char('\n');
    if (result.problems.isEmpty())
        text += QStringLiteral("- nothing: every row and field was carried over\n");
    text += QStringLiteral("\nWhat was changed on the way (%1):\n").arg(result.notes.size());
    for (const QString &n : result.notes)
        text += QStringLiteral("- ") + n + QLatin1Char('\n');
    if (result.notes.isEmpty())
        text += QStringLiteral("- nothing\n");
    return text;
}

void writeReport(const QString &path, const QString &text)
{
    // QSaveFile writes to a temporary file and puts it under path only on commit, so no
    // half-written report ever stands under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Error(QStringLiteral("Cannot write the conversion report %1").arg(QDir::toNativeSeparators(path)));
}

void syncPath(const QString &path)
{
    // Opened read-only so directories can be synced as well as files; a path that cannot be opened
    // is skipped.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Everything below `folder` (files and folders) to disk, the folder itself last.
void syncTree(const QString &folder)
{
    // Hidden and system entries are included, so every file in the tree reaches the disk.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        // Links are not followed, so nothing outside the tree is synced.
        if (e.isSymLink())
            continue;
        if (e.isDir())
            syncTree(e.filePath());
        else
            syncPath(e.filePath());
    }
    // The folder is synced after its contents, so its entries are on disk once the files they name
    // are.
    syncPath(folder);
}

// The files of `from` in `to` without changing them: hard links where the
// file system allows, copies otherwise.
void linkTree(const QString &from, const QString &to)
{
    // The folder and any missing parents are created.
    if (!QDir().mkpath(to))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(to)));
    const QFileInfoList entries
        = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        const QString target = QDir(to).filePath(e.fileName());
        if (e.isSymLink()) {
            // A symbolic link is made again with the same target rather than followed.
            if (!QFile::link(e.symLinkTarget(), target))
                throw Error(QStringLiteral("Cannot keep the link %1").arg(QDir::toNativeSeparators(e.filePath())));
        } else if (e.isDir()) {
            linkTree(e.filePath(), target);
        } else {
            // A hard link shares the file's data, so the backup costs no space and keeps the
            // contents after the old data folder's own links are removed.
            if (::link(QFile::encodeName(e.filePath()).constData(), QFile::encodeName(target).constData()) == 0)
                continue;
            // When linking fails, for instance across file systems, the file is copied and its
            // size compared, so a short copy is not taken as a backup.
            if (!QFile::copy(e.filePath(), target) || QFileInfo(target).size() != e.size())
                throw Error(QStringLiteral("Cannot keep a copy of %1").arg(QDir::toNativeSeparators(e.filePath())));
        }
    }
}

QString withoutTrailingSlash(const QString &path)
{
    // An absolute, cleaned path: "coins/" gives an absolute path ending in "coins", so the
    // suffixes form "coins.paradox-new" beside the folder instead of a name inside it.
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return p;
}

} // namespace

QStringList paradoxTables(const QString &folder)
{
    QStringList found;
    // Only files the Paradox reader recognises count; the paths follow the order of tableFiles().
    for (const QString &file : tableFiles()) {
        const QString path = findFile(folder, file);
        if (!path.isEmpty() && px::Table::isParadoxTable(path))
            found << path;
    }
    return found;
}

bool holdsParadoxTables(const QString &folder)
{
    return !paradoxTables(folder).isEmpty();
}

// Reads the Sprog field from the first row of Config: values -1 to 3 are returned as they are, a
// null gives 0, and anything else, a missing Config or an empty table gives -1.
int paradoxLanguage(const QString &folder)
{
    for (const QString &path : paradoxTables(folder)) {
        if (QFileInfo(path).fileName().compare(QLatin1String("Config.DB"), Qt::CaseInsensitive) != 0)
            continue;
        px::Table config;
        if (!config.open(path) || !config.next())
            return -1;
        const px::Value v = config.value(config.fieldIndex(QStringLiteral("Sprog")));
        if (v.kind == px::Value::Kind::Integer && v.integer >= -1 && v.integer <= 3)
            return int(v.integer);
        // A Number within range is cut to an int: 2.0 gives 2.
        if (v.kind == px::Value::Kind::Number && v.number >= -1 && v.number <= 3)
            return int(v.number);
        return v.isNull() ? 0 : -1;
    }
    return -1;
}

ConversionResult convertParadoxCollection(const QString &oldFolder, const QString &newFolder,
                                          const ConversionOptions &options)
{
    // Refused when the target exists already, so an earlier collection is never overwritten.
    const QString target = withoutTrailingSlash(newFolder);
    if (QFileInfo::exists(target))
        throw Error(
            QStringLiteral("The folder %1 already exists; nothing was changed").arg(QDir::toNativeSeparators(target)));
    if (!holdsParadoxTables(oldFolder))
        throw Error(QStringLiteral("The folder %1 holds no Paradox tables")
                        .arg(QDir::toNativeSeparators(QFileInfo(oldFolder).absoluteFilePath())));
    const QString staging = target + kStagingSuffix;
    // Leftovers of an earlier run are removed before building anew.
    QDir(staging).removeRecursively();

    ConversionResult result;
    try {
        convertInto(oldFolder, staging, options, result);
        // The report is written inside staging under the same file name, so after the rename it
        // stands at reportFile inside the target.
        result.reportFile
            = QDir(target).filePath(QStringLiteral("Paradox-%1-rapport.txt").arg(options.today.toString(Qt::ISODate)));
        writeReport(QDir(staging).filePath(QFileInfo(result.reportFile).fileName()),
                    reportText(oldFolder, result, options.today));
        // Everything is synced before the rename, and the parent folder after it, so once this
        // returns the new collection and its name are both on disk.
        syncTree(staging);
        if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0)
            throw Error(QStringLiteral("Cannot rename %1 to %2")
                            .arg(QDir::toNativeSeparators(staging), QDir::toNativeSeparators(target)));
        syncPath(QFileInfo(target).absolutePath());
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }
    return result;
}

ConversionResult convertParadoxDataFolder(const QString &dataFolder, const ConversionOptions &options)
{
    const QString data = withoutTrailingSlash(dataFolder);
    // An earlier conversion cut off between its renames is finished or tidied before anything new
    // begins.
    finishInterruptedConversion(data);
    if (!holdsParadoxTables(data))
        throw Error(QStringLiteral("The folder %1 holds no Paradox tables").arg(QDir::toNativeSeparators(data)));
    const QString staging = data + kStagingSuffix;
    // The backup folder inside the new data folder, named Paradox- with the ISO date; the report
    // takes the same name with -rapport.txt added.
    const QString backupName = QStringLiteral("Paradox-%1").arg(options.today.toString(Qt::ISODate));

    ConversionResult result;
    try {
        QDir(staging).removeRecursively();
        // The old files first, so a conversion that fails half-way has
        // touched nothing but its own folder.
        linkTree(data, QDir(staging).filePath(backupName));
        convertInto(data, staging, options, result);
        // Paths inside the data folder, because after the swap the staging folder becomes the data
        // folder.
        result.backupFolder = QDir(data).filePath(backupName);
        result.reportFile = QDir(data).filePath(backupName + QStringLiteral("-rapport.txt"));
        writeReport(QDir(staging).filePath(backupName + QStringLiteral("-rapport.txt")),
                    reportText(data, result, options.today));
        // Written after the tables and the report, so its presence tells
        // finishInterruptedConversion that staging is complete.
        QFile marker(QDir(staging).filePath(kCompleteMarker));
        if (!marker.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write in %1").arg(QDir::toNativeSeparators(staging)));
        marker.close();
        syncTree(staging);
        // The parent is synced too, so staging's own entry is on disk before the swap.
        syncPath(QFileInfo(data).absolutePath());
    } catch (...) {
        QDir(staging).removeRecursively();
        throw;
    }

    // The one step that changes the data folder: the new folder and the old
    // change places at once.
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(data);
    // RENAME_EXCHANGE swaps both names in one step, leaving the old data folder under the staging
    // name, where the final finishInterruptedConversion removes it.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        // A file system that cannot exchange: two renames. Between them the
        // complete new folder waits under its own name, and the next start
        // puts it in place.
        const QByteArray old = QFile::encodeName(data + kOldSuffix);
        if (::rename(to.constData(), old.constData()) != 0) {
            QDir(staging).removeRecursively();
            throw Error(QStringLiteral("Cannot replace the folder %1: %2")
                            .arg(QDir::toNativeSeparators(data), QString::fromLocal8Bit(std::strerror(errno))));
        }
        syncPath(QFileInfo(data).absolutePath());
        if (::rename(from.constData(), to.constData()) != 0) {
            ::rename(old.constData(), to.constData());
            QDir(staging).removeRecursively();
            throw Error(QStringLiteral("Cannot replace the folder %1").arg(QDir::toNativeSeparators(data)));
        }
    }
    syncPath(QFileInfo(data).absolutePath());
    // Removes the old folder, now under the staging or old name, and the marker, which by now lies
    // inside the data folder.
    finishInterruptedConversion(data);
    return result;
}

void finishInterruptedConversion(const QString &dataFolder)
{
    const QString data = withoutTrailingSlash(dataFolder);
    const QString staging = data + kStagingSuffix;
    const QString old = data + kOldSuffix;
    // Only a complete staging folder replaces a missing data folder; one without the marker is
    // never moved into place.
    if (!QFileInfo::exists(data) && QFileInfo::exists(QDir(staging).filePath(kCompleteMarker))) {
        if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(data).constData()) == 0)
            syncPath(QFileInfo(data).absolutePath());
    }
    if (!QFileInfo::exists(data))
        return; // nothing to tidy beside a folder that is not there
    // The data folder is whole (old or new); what lies beside it is either
    // a new folder that never got in place or the old folder, whose files
    // the backup holds.
    if (QFileInfo::exists(staging))
        QDir(staging).removeRecursively();
    if (QFileInfo::exists(old))
        QDir(old).removeRecursively();
    // After a finished conversion the marker stands inside the data folder; removing it there is
    // harmless when it is absent.
    QFile::remove(QDir(data).filePath(kCompleteMarker));
}

} // namespace orv::collection
