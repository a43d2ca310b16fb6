/*
 * Writes each collection table to its own CSV file, all from one read snapshot. The files go into
 * a hidden temporary folder beside the destination, and that folder is renamed into place only
 * after every file has been committed. Each file is a QSaveFile, so a cancel or an Error discards
 * it, and the QTemporaryDir removes the rest of the folder as the stack unwinds. Values are
 * written as digits, as empty fields for null, or as text. Stored bytes must decode to UTF-8 text
 * (textOfBytes), and integers must lie in the field's range, or an Error names the record.
 * CsvFileWriter applies the same rules to a single file: construct it, call writeHeader, then
 * writeRow, then commit().
 */
#include "collection/transfer/exporter.h"

#include "collection/schema.h"

#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "platform/base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

namespace orv::transfer {

namespace {

// Handed to each ProgressTicker, which uses it when the user cancels, so the message can promise
// that nothing was written.
const QString kCancelled = QStringLiteral("The export was cancelled; nothing was written");

// The text that bytes spell: UTF-8 without a control character that no field
// takes; nothing for any other bytes.
std::optional<QString> textOfBytes(const QByteArray &bytes)
{
    // Stateless makes every call decode from a clean state. ConvertInitialBom keeps a leading byte
    // order mark out of the text. hasError() reports invalid UTF-8, and controlCharacter() returns
    // the position of the first forbidden character, or a negative number when there is none.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError() || collection::controlCharacter(text) >= 0)
        return std::nullopt;
    return text;
}

QString inQuotes(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Bytes as a reader sees them: the first sixteen in hex.
QString shownBytes(const QByteArray &bytes)
{
    // toHex(' ') writes each byte as two hex digits separated by spaces: the bytes 0x00 0xff
    // become "00 ff". Past sixteen bytes an ellipsis is appended, and an empty array shows as
    // "(none)".
    QString shown = QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), 16)).toHex(' '));
    if (bytes.size() > 16)
        shown += QStringLiteral(" …");
    return shown.isEmpty() ? QStringLiteral("(none)") : shown;
}

// Marked noreturn so that callers can treat a refusal as the end of the path; every call throws.
[[noreturn]] void refuseBytes(const QString &where, const QString &field, const QString &what)
{
    throw Error(QStringLiteral("%1: the field %2 holds %3; another program stored that there: write the field anew "
                               "and export again")
                    .arg(where, field, what));
}

// Bytes another program stored in a field of text or numbers, written as the
// text they spell when the import takes that text back into the field. Other
// bytes would make an export that does not import: they throw an Error naming
// the record and the field.
void writeBytes(CsvWriter &writer, const QByteArray &bytes, const collection::TableDefinition &table,
                const QString &field, bool integer, const std::function<QString()> &record)
{
    // `record` is a callable, so the key text that names the row is built only when a refusal
    // needs it.
    const std::optional<QString> text = textOfBytes(bytes);
    if (!text)
        refuseBytes(record(), field, QStringLiteral("the bytes %1, which are no text").arg(shownBytes(bytes)));
    // For a number field the trimmed text is parsed. For example, the bytes of " 42" give 42,
    // which is written as "42". Text that is no whole number skips the range check and falls
    // through to be written as text.
    if (integer) {
        bool whole = false;
        const qint64 n = text->trimmed().toLongLong(&whole);
        const collection::IntegerRange range = collection::integerRange(table, field);
        if (whole && (n < range.minimum || n > range.maximum))
            refuseBytes(record(), field,
                        QStringLiteral("the bytes of %1, outside %2 … %3")
                            .arg(inQuotes(*text))
                            .arg(range.minimum)
                            .arg(range.maximum));
        if (whole) {
            writer.addField(QString::number(n));
            return;
        }
    }
    // A text where a number belongs goes to the coin's remarks on the way
    // back, as any text there does. A field of text holds no more bytes than
    // its width, and the text they spell is no longer.
    writer.addTextField(*text);
}

} // namespace

QStringList exportFileNames(const collection::Schema &schema)
{
    QStringList files;
    for (const collection::TableDefinition *table : schema.collectionTables())
        files << table->name + QStringLiteral(".csv");
    return files;
}

// The QSaveFile writes to a temporary file and replaces `path` only in commit(). If open() fails,
// the constructor throws before m_writer exists.
CsvFileWriter::CsvFileWriter(const QString &path)
    : m_path(path)
    , m_file(std::make_unique<QSaveFile>(path))
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), m_file->errorString()));
    m_writer = std::make_unique<CsvWriter>(m_file.get());
    // The byte order mark goes first, ahead of the header and the rows.
    m_writer->writeBom();
}

CsvFileWriter::~CsvFileWriter()
{
    // commit() closes the file, so a file that is still open here was never committed;
    // cancelWriting() then leaves `path` as it was.
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

void CsvFileWriter::writeHeader(const QStringList &fields)
{
    // The header names are kept so that a refusal in writeRow can name the field. Without a
    // header, refusals name the column by its 1-based position.
    m_fields = fields;
    m_writer->writeRecord(fields);
    ++m_lines;
}

void CsvFileWriter::writeRow(const QVariantList &values)
{
    ++m_lines;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // Null becomes an empty field, Int and LongLong become their digits, bytes are decoded,
        // and anything else is written through its toString().
        if (v.isNull()) {
            m_writer->addField(QStringView());
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            m_writer->addField(QString::number(v.toLongLong()));
        } else if (v.typeId() == QMetaType::QByteArray) {
            // Bytes in a field of text or numbers come from another program:
            // written as the text they spell, or not at all.
            const QByteArray bytes = v.toByteArray();
            const std::optional<QString> text = textOfBytes(bytes);
            if (!text)
                refuseBytes(QStringLiteral("%1, line %2").arg(QDir::toNativeSeparators(m_path)).arg(m_lines),
                            m_fields.value(i, QString::number(i + 1)),
                            QStringLiteral("the bytes %1, which are no text").arg(shownBytes(bytes)));
            m_writer->addTextField(*text);
        } else {
            m_writer->addTextField(v.toString());
        }
    }
    try {
        // endRecord() can throw an Error of its own. It is rethrown with the file's path in front,
        // so the message says which file failed.
        m_writer->endRecord();
    } catch (const Error &e) {
        throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), e.message()));
    }
}

void CsvFileWriter::commit()
{
    try {
        // Whatever CsvWriter still buffers must reach the QSaveFile before commit() moves the file
        // into place.
        m_writer->flush();
    } catch (const Error &e) {
        throw Error(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), e.message()));
    }
    if (!m_file->commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_path), m_file->errorString()));
}

ExportReport exportCollection(const QString &dataFolder, const QString &destFolder, const Progress &progress,
                              const collection::Schema &schema)
{
    const QString shownDest = QDir::toNativeSeparators(destFolder);
    // A destination that already exists is refused, because the final rename needs the name to be
    // free.
    if (QFileInfo::exists(destFolder))
        throw Error(QStringLiteral("%1 exists already; give a new folder for the export").arg(shownDest));
    // The path is made absolute and cleaned so that its parent is a real folder. The temporary
    // folder is created in that parent, so the final step is a rename within one folder.
    const QFileInfo destInfo(QDir::cleanPath(QFileInfo(destFolder).absoluteFilePath()));
    const QString parent = destInfo.path();
    if (!QFileInfo(parent).isDir())
        throw Error(QStringLiteral("The folder %1 does not exist").arg(QDir::toNativeSeparators(parent)));

    CollectionStore store(dataFolder, false, schema);
    // One reading of all four tables.
    beginSnapshot(store.db(), store.databases());
    ExportReport report;
    // The rows of all tables are counted before any file is written, inside the same snapshot, so
    // the ticker's total matches the rows that are later read. reset() releases each count
    // statement.
    qint64 total = 0;
    for (const collection::TableDefinition *table : store.definitions()) {
        db::Statement count(store.db(),
                            QStringLiteral("SELECT count(*) FROM %1").arg(CollectionStore::qualified(table->name)));
        count.step();
        total += count.columnInt(0);
        count.reset();
    }

    // The template is ".<destination name>-XXXXXX", created in the parent folder. For example, an
    // export to /data/Export works in /data/.Export-XXXXXX. The folder is removed on destruction
    // unless setAutoRemove(false) has been called.
    QTemporaryDir work(QDir(parent).filePath(QStringLiteral(".%1-XXXXXX").arg(destInfo.fileName())));
    if (!work.isValid())
        throw Error(QStringLiteral("Cannot write in the folder %1: %2")
                        .arg(QDir::toNativeSeparators(parent), work.errorString()));

    ProgressTicker ticker(progress, total, kCancelled, 1024);
    const QStringList files = exportFileNames(schema);
    // `t` indexes both the file names and store.definitions(), so the two lists must share one
    // order.
    for (int t = 0; t < files.size(); ++t) {
        const collection::TableDefinition *definition = store.definitions().at(t);
        const QString &table = definition->name;
        const QStringList fields = store.textFields(table);
        QStringList columns;
        QList<bool> integer;
        for (const QString &f : fields) {
            columns << quoteIdentifier(f);
            integer << store.isInteger(table, f);
        }
        // Rows in the table's own order: by key.
        const QString order = definition->key.join(QStringLiteral(", "));
        db::Statement rows(store.db(),
                           QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                               .arg(columns.join(QStringLiteral(", ")), CollectionStore::qualified(table), order));
        // A record is named by its key in a refusal.
        QList<int> keyColumns;
        // A key field that is not among the text fields has index -1 and is left out of a record's
        // name.
        for (const QString &k : definition->key)
            keyColumns << int(fields.indexOf(k));
        // Names the current row by its key values, for example "Regnr 17". Stored bytes are shown
        // as text when they decode and otherwise in hex.
        const auto record = [&] {
            QStringList parts;
            for (const int k : std::as_const(keyColumns)) {
                if (k < 0)
                    continue;
                const std::optional<QString> text
                    = rows.columnIsBlob(k) ? textOfBytes(rows.columnBlob(k)) : rows.columnText(k);
                parts << fields.at(k) + QLatin1Char(' ') + (text ? *text : shownBytes(rows.columnBlob(k)));
            }
            return parts.join(QStringLiteral(", "));
        };
        const QString path = QDir(work.path()).filePath(files.at(t));
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
        CsvWriter writer(&file);
        writer.writeBom();
        writer.writeRecord(fields);
        qint64 count = 0;
        try {
            while (rows.step()) {
                // A null becomes an empty field, stored bytes go through writeBytes, and an
                // integer stored in a number field becomes digits. Anything else, such as text
                // found in a number field, is written as text.
                for (int c = 0; c < fields.size(); ++c) {
                    if (rows.columnIsNull(c))
                        writer.addField(QStringView());
                    else if (rows.columnIsBlob(c))
                        writeBytes(writer, rows.columnBlob(c), *definition, fields.at(c), integer.at(c), record);
                    else if (integer.at(c) && rows.columnIsInteger(c))
                        writer.addField(QString::number(rows.columnInt(c)));
                    else
                        writer.addTextField(rows.columnText(c));
                }
                writer.endRecord();
                ++count;
                ticker.tick();
            }
            writer.flush();
        } catch (const Cancelled &) {
            file.cancelWriting();
            throw;
        } catch (const Error &e) {
            file.cancelWriting();
            // The message names the file at its final destination path, not its path in the
            // temporary folder.
            throw Error(
                QStringLiteral("%1: %2; nothing was written")
                    .arg(QDir::toNativeSeparators(destInfo.filePath() + QLatin1Char('/') + files.at(t)), e.message()));
        }
        // errno is cleared so that writeFailure() sees only what the failing commit() set.
        errno = 0;
        if (!file.commit())
            throw Error(QStringLiteral("Cannot write %1: %2; nothing was written")
                            .arg(QDir::toNativeSeparators(destInfo.filePath() + QLatin1Char('/') + files.at(t)),
                                 writeFailure(&file, errno, 1)));
        using collection::TableRole;
        // The counter is chosen by comparing the definition's address with the schema's tables by
        // role. Any table that matches none of the three is counted as coins.
        if (definition == &store.schema().table(TableRole::Countries))
            report.countries = count;
        else if (definition == &store.schema().table(TableRole::Regents))
            report.regents = count;
        else if (definition == &store.schema().table(TableRole::Alloys))
            report.alloys = count;
        else
            report.coins = count;
        // These paths point into the destination folder, and they exist only once the final rename
        // has succeeded.
        report.files << destInfo.filePath() + QLatin1Char('/') + files.at(t);
    }
    ticker.finish();
    // Ends the read snapshot that beginSnapshot() opened.
    store.db().exec(QStringLiteral("COMMIT"));

    // Owner read/write/execute and read/execute for group and others, set before the folder
    // becomes the export.
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
    // If the rename fails, the temporary folder is still set to remove itself, so nothing is left
    // behind.
    if (!QDir().rename(work.path(), destInfo.filePath()))
        throw Error(QStringLiteral("Cannot make the folder %1; nothing was written").arg(shownDest));
    // Only now does the folder stop removing itself; clearing this earlier would leave a
    // half-written export after a failure.
    work.setAutoRemove(false);
    return report;
}

} // namespace orv::transfer
