#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace orv::transfer {

// A connection of its own to SQLite files, for the transfers. It never shares
// the program's cursor connections, so an import, export or backup can run
// beside them; it registers the collation DANISH like every connection of ours.
// Every failure throws orv::Error with a one-line English message.
class SqliteFile
{
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    SqliteFile(const QString &path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    void exec(const QString &sql);
    // Attaches another file under `schema` (read-write unless the connection
    // was opened read-only).
    void attach(const QString &path, const QString &schema);
    QString errorText() const;

    // Begins a read transaction that holds all the given schemas at one
    // moment. It never waits for a lock while holding another, so it cannot
    // deadlock with a program that writes several of the files in one
    // transaction: when a file is busy it lets go of all and tries again,
    // for up to `patienceMs`. Throws orv::Error when the files stay busy.
    void beginSnapshot(const QStringList &schemas, int patienceMs = 30000);

    // The columns of a table: name and declared type, in table order.
    struct Column
    {
        QString name;
        QString type;
        int width = 0; // characters of a VARCHAR(n) column, 0 for any other
    };
    QList<Column> columns(const QString &schema, const QString &table) const;
    bool hasTable(const QString &schema, const QString &table) const;

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
};

class SqliteStatement
{
public:
    SqliteStatement(const SqliteFile &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindText(int index, const QString &value);
    void bindBlob(int index, const QByteArray &value);
    // Null for a null variant, else by its type (integers, byte arrays, text).
    void bind(int index, const QVariant &value);
    bool step(); // true: a row; false: done (and reset)
    sqlite3_stmt *handle() const { return m_stmt; }
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    bool isInteger(int col) const;
    bool isFloat(int col) const;
    bool isBlob(int col) const;
    qint64 integer(int col) const;
    double real(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    // Text as SQLite gives it, without decoding (for fast copying).
    QByteArray utf8(int col) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_db = nullptr;
    QString m_sql;
};

// A quoted SQL identifier.
QString quoteIdentifier(const QString &name);

} // namespace orv::transfer
