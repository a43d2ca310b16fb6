#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace orv::db::paradox {

// A reader of Paradox table files (".DB" with its ".MB" companion for memos
// and binary fields), the format of the desktop databases of the 1990s.
//
// The reader trusts nothing in a file: every offset, length and block number
// is checked against the file before it is used, a block chain that runs in a
// circle or out of the file ends the walk, and no read is larger than one
// data block or one blob that fits in the blob file. A damaged part of a
// table is skipped and described in problems(); the rest is read. Rows are
// streamed one data block at a time, so a table of any size is read in a
// small, fixed amount of memory (plus the largest single blob).
//
// Only reading is offered; the reader never writes to the files it reads.

// Field types as the table header stores them.
enum FieldType : quint8 {
    Alpha = 0x01,
    Date = 0x02,
    ShortInt = 0x03,
    LongInt = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct Field
{
    QString name;
    quint8 type = 0;
    int size = 0; // bytes in the record
    int offset = 0; // from the start of the record
};

struct Value
{
    enum class Kind { Null, Text, Integer, Number, Logical, Bytes };
    Kind kind = Kind::Null;
    QString text; // Text (also dates and times, as ISO text)
    qint64 integer = 0; // Integer
    double number = 0; // Number
    bool logical = false; // Logical
    QByteArray bytes; // Bytes: a binary field, or a graphic field's picture file

    bool isNull() const { return kind == Kind::Null; }
};

// Something of the table that could not be read.
struct Problem
{
    int row = 0; // 1-based number of the row in table order; 0 for the table as a whole
    QString field; // the field, or empty for the whole row or table
    QString message; // English, for the conversion report
};

class Table
{
public:
    Table() = default;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Whether the file starts with the header of a Paradox data table
    // (indexed or not). Reads the first bytes only; false for anything else,
    // an SQLite database included.
    static bool isParadoxTable(const QString &path);

    // Reads the header and the field list. False, with `error` set, when the
    // file cannot be read as a Paradox table at all. The blob file is the
    // ".MB" file of the same name, looked up without regard to case.
    bool open(const QString &path, QString *error = nullptr);

    const QString &path() const { return m_path; }
    const QList<Field> &fields() const { return m_fields; }
    // The index of a field, its name compared without regard to case; -1 when missing.
    int fieldIndex(const QString &name) const;
    // The number of rows the header declares.
    qint64 declaredRowCount() const { return m_declaredRows; }
    // The code page the texts are written in (0 when the table does not
    // tell) and the name of the table's language driver as the header gives
    // it. The reader converts the one-byte code pages of DOS and Windows
    // (437, 850, 852, 865, 866, 1250, 1251, 1252...) of the language drivers
    // it knows, or of the header when the table names no driver. A table in
    // any other code page, or with a driver the reader does not know, is
    // opened with a problem, and textsReadable() is false: its texts are not
    // guessed, and every letter outside ASCII reads as U+FFFD.
    int codePage() const { return m_codePage; }
    const QString &languageDriver() const { return m_languageDriver; }
    bool textsReadable() const { return m_textsReadable; }
    // The code page and driver in words, for a report: "code page 866
    // (language driver "cyrr")".
    QString codePageName() const;
    bool hasBlobFile() const { return m_blobFile.isOpen(); }

    // Moves to the next row in table order; false after the last row that
    // could be read.
    bool next();
    // 1-based number of the current row.
    int rowNumber() const { return m_rowNumber; }
    // The value of a field of the current row. A memo or binary field is read
    // from the blob file; what cannot be read gives Null and a problem.
    Value value(int field);

    // The problems met so far; takeProblems() hands them over and forgets them.
    const QList<Problem> &problems() const { return m_problems; }
    QList<Problem> takeProblems();

    // The text of bytes in one of the code pages above; nothing for a code
    // page the reader cannot convert.
    static std::optional<QString> decode(const QByteArray &bytes, int codePage);

private:
    bool readHeader(const QByteArray &head, QString *error);
    bool loadBlock(int block);
    void problem(int row, const QString &field, const QString &message);
    QByteArray readBlob(const Field &field, const char *data, bool *ok);
    QString decodeText(const char *data, qsizetype size) const;

    QString m_path;
    QFile m_file;
    QFile m_blobFile;
    qint64 m_fileSize = 0;
    qint64 m_blobFileSize = 0;
    QList<Field> m_fields;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_firstBlock = 0;
    int m_physicalBlocks = 0; // blocks (whole or partly) in the file
    qint64 m_declaredRows = 0;
    int m_codePage = 1252;
    bool m_textsReadable = true;
    QString m_languageDriver;
    std::array<char16_t, 256> m_chars{};

    // The walk through the data blocks.
    QList<bool> m_visited;
    int m_block = 0; // the block in m_data; 0 before the first
    int m_nextBlock = -1; // -1: not started
    QByteArray m_data; // the current block as read (may be short at the end of the file)
    int m_recordsInBlock = 0;
    int m_recordInBlock = -1;
    int m_rowNumber = 0;
    bool m_rowsLost = false; // a lost block has been reported
    QList<Problem> m_problems;
};

} // namespace orv::db::paradox
