/*
 * Writes and reads CSV records and guards text that spreadsheets could take for a formula.
 * CsvWriter builds records in a byte buffer, quoting fields only when needed, and hands the buffer
 * to the device once it passes 1 MiB or when flush() is called. CsvReader reads the device in 256
 * KiB chunks and parses each record byte by byte with a small quote state machine, counting lines
 * so errors can name them; it decodes each field as UTF-8 at the end. countCsvRecords makes a
 * lighter pass over the same quote and newline rules to get a total for progress.
 */
#include "collection/transfer/csv.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

#include "platform/base/error.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QStringDecoder>

namespace orv::transfer {

namespace {

// Buffer size at which endRecord hands the bytes to the device.
constexpr qsizetype kWriteBuffer = 1 << 20;
constexpr qsizetype kReadChunk = 1 << 18;

// An empty field stays unquoted. Leading or trailing blanks or tabs need quotes, or a reader could
// trim them, and so do commas, quotes and line breaks.
bool needsQuotes(QStringView field)
{
    if (field.isEmpty())
        return false;
    if (field.front() == QLatin1Char(' ') || field.back() == QLatin1Char(' ') || field.front() == QLatin1Char('\t')
        || field.back() == QLatin1Char('\t'))
        return true;
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n')
            return true;
    }
    return false;
}

} // namespace

CsvWriter::CsvWriter(QIODevice *device)
    : m_device(device)
{
    // The extra room lets the buffer pass the threshold by part of one record without growing.
    m_buffer.reserve(kWriteBuffer + 4096);
}

CsvWriter::~CsvWriter() = default;

void CsvWriter::writeBom()
{
    m_buffer.append("\xEF\xBB\xBF");
}

void CsvWriter::appendField(QStringView field)
{
    if (!needsQuotes(field)) {
        m_buffer.append(field.toUtf8());
        return;
    }
    m_buffer.append('"');
    QByteArray bytes = field.toUtf8();
    // Quotes inside the field are doubled, so a"b becomes "a""b".
    bytes.replace("\"", "\"\"");
    m_buffer.append(bytes);
    m_buffer.append('"');
}

QString writeFailure(const QIODevice *device, int code, qint64 needed)
{
    // A save file does not always pass the reason on ("Unknown error"):
    // look at the disk, then at the system's own error.
    if (const auto *file = qobject_cast<const QFileDevice *>(device)) {
        // When the disk holding the file has less free space than the unwritten bytes, "the disk
        // is full" is reported instead of the device's message.
        const QStorageInfo storage(QFileInfo(file->fileName()).absolutePath());
        if (storage.isValid() && storage.bytesAvailable() < needed)
            return QStringLiteral("the disk is full");
    }
    const QString reason = device->errorString();
    // The system's message for errno is used only when the device gave none or a generic one.
    if (code != 0 && (reason.isEmpty() || reason == QLatin1String("Unknown error")))
        return qt_error_string(code);
    return reason;
}

bool needsFormulaGuard(QStringView text)
{
    qsizetype i = 0;
    // Any leading apostrophes are skipped: "''=x" stops at i = 2 and is found to need a guard.
    while (i < text.size() && text.at(i) == QLatin1Char('\''))
        ++i;
    // An empty text, or one of apostrophes only, needs no guard.
    if (i == text.size())
        return false;
    // A tab or a carriage return in front is dropped by some spreadsheets
    // before they look for a formula.
    const char16_t u = text.at(i).unicode();
    return u == u'=' || u == u'+' || u == u'-' || u == u'@' || u == u'\t' || u == u'\r';
}

QString formulaGuarded(QStringView text)
{
    return needsFormulaGuard(text) ? QLatin1Char('\'') + text.toString() : text.toString();
}

QString formulaUnguarded(const QString &text)
{
    // Guarded texts are the ones that begin with an apostrophe and would
    // still need the guard without it.
    if (text.startsWith(QLatin1Char('\'')) && needsFormulaGuard(QStringView(text).mid(1)))
        return text.mid(1);
    return text;
}

void CsvWriter::addTextField(QStringView field)
{
    if (!needsFormulaGuard(field)) {
        addField(field);
        return;
    }
    // A guarded text is always written quoted, with the apostrophe inside the quotes: =1+1 becomes
    // "'=1+1".
    if (!m_firstField)
        m_buffer.append(',');
    m_firstField = false;
    QByteArray bytes = field.toUtf8();
    bytes.replace("\"", "\"\"");
    m_buffer.append("\"'");
    m_buffer.append(bytes);
    m_buffer.append('"');
}

void CsvWriter::addField(QStringView field)
{
    if (!m_firstField)
        m_buffer.append(',');
    m_firstField = false;
    appendField(field);
}

void CsvWriter::endRecord()
{
    m_buffer.append("\r\n");
    m_firstField = true;
    // The buffer is handed on only at record ends, so a device never receives half a record from
    // this check.
    if (m_buffer.size() >= kWriteBuffer)
        flush();
}

void CsvWriter::writeRecord(const QStringList &fields)
{
    for (const QString &f : fields)
        addField(f);
    endRecord();
}

void CsvWriter::flush()
{
    if (m_buffer.isEmpty())
        return;
    // errno is cleared first, so a nonzero value afterwards comes from this write.
    errno = 0;
    const qint64 written = m_device->write(m_buffer);
    if (written != m_buffer.size()) {
        const int code = errno;
        // needed is the number of bytes still unwritten; a write that returned -1 counts as
        // nothing written.
        const QString reason = writeFailure(m_device, code, m_buffer.size() - std::max<qint64>(written, 0));
        // The buffer is dropped before the throw, so a later flush does not write the same bytes
        // again.
        m_buffer.clear();
        throw Error(QStringLiteral("Cannot write the file: %1").arg(reason));
    }
    m_buffer.clear();
}

CsvReader::CsvReader(QIODevice *device, QString fileName, qsizetype maxRecordBytes)
    : m_device(device)
    , m_fileName(std::move(fileName))
    , m_maxRecordBytes(maxRecordBytes)
{
}

bool CsvReader::fill()
{
    // Once the device has returned nothing, the end is sticky and no further read is tried.
    if (m_eof)
        return false;
    m_chunk = m_device->read(kReadChunk);
    m_pos = 0;
    if (m_chunk.isEmpty()) {
        m_eof = true;
        return false;
    }
    return true;
}

void CsvReader::fail(const QString &what) const
{
    throw Error(QStringLiteral("%1, line %2: %3").arg(m_fileName).arg(m_line).arg(what));
}

bool CsvReader::readRecord(QStringList &fields)
{
    fields.clear();
    // A lookup past the chunk reads the next chunk, so a record may span chunks.
    auto atEnd = [this] { return m_pos >= m_chunk.size() && !fill(); };
    if (!m_started) {
        m_started = true;
        // The byte-order mark may straddle a chunk only in a file of fewer
        // than three bytes; then it is no mark.
        if (fill() && m_chunk.startsWith("\xEF\xBB\xBF")) {
            m_pos = 3;
            m_consumed = 3;
        }
    }
    // Blank lines between records.
    while (!atEnd()) {
        const char c = m_chunk.at(m_pos);
        if (c != '\r' && c != '\n')
            break;
        if (c == '\n')
            ++m_line;
        ++m_pos;
        ++m_consumed;
    }
    if (atEnd())
        return false;

    // The line where the record starts is kept for the UTF-8 error, which is found after the
    // record's later lines are counted.
    m_recordLine = m_line;
    QByteArray record; // the fields' bytes one after the other
    QList<qsizetype> ends; // where each field ends in `record`
    bool inQuotes = false;
    bool afterQuote = false; // a quoted field was closed; only , or the line end may follow
    bool fieldStart = true;
    const qint64 quoteLine = m_line;
    qint64 openedOn = quoteLine;
    for (;;) {
        if (atEnd()) {
            if (inQuotes)
                throw Error(QStringLiteral("%1, line %2: a quoted field is not closed (the quote opens on line %3)")
                                .arg(m_fileName)
                                .arg(m_line)
                                .arg(openedOn));
            ends.append(record.size());
            break;
        }
        const char c = m_chunk.at(m_pos++);
        ++m_consumed;
        // The size is checked before each byte is added, so a record fails once it has grown past
        // the limit.
        if (record.size() > m_maxRecordBytes)
            fail(QStringLiteral("the record is longer than %1 bytes").arg(m_maxRecordBytes));
        if (inQuotes) {
            if (c == '"') {
                // Two quotes inside a quoted field stand for one quote in the text.
                if (!atEnd() && m_chunk.at(m_pos) == '"') {
                    record.append('"');
                    ++m_pos;
                    ++m_consumed;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                // A line break inside quotes belongs to the field, but it still moves the line
                // count.
                if (c == '\n')
                    ++m_line;
                record.append(c);
            }
            continue;
        }
        if (c == ',') {
            ends.append(record.size());
            fieldStart = true;
            afterQuote = false;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // CR LF is one line end; a lone CR also ends the record.
            if (c == '\r' && !atEnd() && m_chunk.at(m_pos) == '\n') {
                ++m_pos;
                ++m_consumed;
            }
            ++m_line;
            ends.append(record.size());
            break;
        }
        // Only a comma or a line end may follow a closing quote; "ab"c is refused.
        if (afterQuote)
            fail(QStringLiteral("text after the closing quote of a field"));
        // A quote opens quoting only as the field's first character; a"b is refused.
        if (c == '"') {
            if (!fieldStart)
                fail(QStringLiteral("a quote in the middle of a field that does not begin with one"));
            inQuotes = true;
            openedOn = m_line;
            fieldStart = false;
            continue;
        }
        fieldStart = false;
        record.append(c);
    }

    // Each field decoded once; bytes that are not UTF-8 are refused. The
    // file's byte-order mark is gone already: one at the start of a field is
    // the field's own text and stays.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    qsizetype begin = 0;
    fields.reserve(ends.size());
    for (const qsizetype end : std::as_const(ends)) {
        fields.append(decoder(QByteArrayView(record.constData() + begin, end - begin)));
        begin = end;
    }
    // Errors are checked once, after all fields are decoded; the message names the line where the
    // record began.
    if (decoder.hasError())
        throw Error(QStringLiteral("%1, line %2: the text is not UTF-8 (save the file as UTF-8)")
                        .arg(m_fileName)
                        .arg(m_recordLine));
    return true;
}

namespace {

// A quote flips the quote state, so a doubled quote flips it twice and leaves it unchanged. Only
// LFs outside quotes end a line. Lines holding nothing but CRs are not counted, in the same way
// the reader skips blank lines, and a last line without an LF still counts.
qint64 countRecords(QIODevice &device)
{
    qint64 records = 0;
    bool inQuotes = false;
    bool lineHasText = false;
    for (;;) {
        const QByteArray chunk = device.read(kReadChunk);
        if (chunk.isEmpty())
            break;
        for (const char c : chunk) {
            if (c == '"') {
                inQuotes = !inQuotes;
                lineHasText = true;
            } else if (c == '\n' && !inQuotes) {
                if (lineHasText)
                    ++records;
                lineHasText = false;
            } else if (c != '\r') {
                lineHasText = true;
            }
        }
    }
    if (lineHasText)
        ++records;
    return records;
}

} // namespace

qint64 countCsvRecords(const QByteArray &bytes)
{
    // QBuffer needs a non-const array; Qt's implicit sharing makes this local copy cheap.
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    return countRecords(buffer);
}

qint64 countCsvRecords(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened counts as 0 records rather than an error.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return countRecords(file);
}

} // namespace orv::transfer
