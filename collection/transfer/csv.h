#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace orv::transfer {

// Comma-separated values as spreadsheet programs read and write them
// (RFC 4180): UTF-8 with a byte-order mark, fields separated by commas,
// records ended by CR LF, a field quoted when it holds a comma, a quote, a
// line break or leading or trailing blanks, a quote inside a quoted field
// doubled.

// Writes records to a device through a buffer of its own. Nothing is written
// to the device before flush() or until the buffer fills.
class CsvWriter
{
public:
    explicit CsvWriter(QIODevice *device);
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    void writeBom();
    void writeRecord(const QStringList &fields);
    // Field by field: begin, add each field, end.
    void addField(QStringView field);
    // A text of the collection: guarded against being taken for a formula
    // (see formulaGuarded), and then quoted.
    void addTextField(QStringView field);
    void endRecord();
    // Writes the buffer out; throws orv::Error when the device refuses
    // (a full disk, for one).
    void flush();

private:
    void appendField(QStringView field);
    QIODevice *m_device;
    QByteArray m_buffer;
    bool m_firstField = true;
};

// Reads records from a device, one at a time, with bounded memory (a record
// may not exceed maxRecordBytes). A missing closing quote, bytes that are not
// UTF-8, or a record that is too long throw orv::Error naming the line.
class CsvReader
{
public:
    explicit CsvReader(QIODevice *device, QString fileName, qsizetype maxRecordBytes = 64 * 1024 * 1024);

    // The next record, false at the end of the file. A leading byte-order
    // mark is skipped; blank lines between records are skipped.
    bool readRecord(QStringList &fields);
    // The line on which the last record read began (1-based).
    qint64 recordLine() const { return m_recordLine; }
    qint64 bytesRead() const { return m_consumed; }
    const QString &fileName() const { return m_fileName; }

private:
    bool fill();
    [[noreturn]] void fail(const QString &what) const;

    QIODevice *m_device;
    QString m_fileName;
    qsizetype m_maxRecordBytes;
    QByteArray m_chunk;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_started = false;
    qint64 m_line = 1;
    qint64 m_recordLine = 0;
    qint64 m_consumed = 0;
};

// A text a spreadsheet would take for a formula — one that begins with =, +,
// -, @, a tab or a carriage return, after any number of apostrophes — gets
// one more apostrophe in front; formulaUnguarded removes exactly that one.
// Every other text stays as it is, so unguarding a guarded text gives it
// back whatever it was: "=1+1" is written "'=1+1", and a text "'=1+1" is
// written "''=1+1".
bool needsFormulaGuard(QStringView text);
QString formulaGuarded(QStringView text);
QString formulaUnguarded(const QString &text);

// Why a write to `device` failed, in words: "the disk is full" when the disk
// has less room than `needed` bytes, else the device's or the system's reason
// (`code` is errno just after the write).
QString writeFailure(const QIODevice *device, int code, qint64 needed);

// Counts the records of a CSV file quickly (line breaks outside quotes), for
// progress totals. The header counts as a record. Reads the file once.
qint64 countCsvRecords(const QString &path);
qint64 countCsvRecords(const QByteArray &bytes);

} // namespace orv::transfer
