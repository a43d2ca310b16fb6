#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace orv::db {

// One SQLite connection to one table file. Cursors on the same file share it,
// so a row saved through one cursor is seen by the other at its next read.
class Connection
{
public:
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing file (never creates one). Throws orv::Error with a
    // plain English message when the file is missing or not a database.
    static std::shared_ptr<Connection> open(const QString &path);
    // Creates a new database file (used by the data-folder maker and tests).
    static std::shared_ptr<Connection> create(const QString &path);

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }
    bool isReadOnly() const;
    // Throws SqliteError (SQLITE_CANTOPEN) when the file can no longer be
    // written where it was opened: its folder is gone or read-only, or the
    // file was replaced. Every save asks first; a writable file is then
    // switched to its write-ahead log (useWriteAheadLog).
    void checkWritable() const;
    // Saves go to a write-ahead log from here on, synced at every commit, until
    // the connection closes (done once per connection; a read-only file keeps
    // its rollback journal).
    void useWriteAheadLog() const;

    void exec(const QString &sql);
    QString lastError() const;
    int lastErrorCode() const;

private:
    Connection(sqlite3 *db, QString path);
    sqlite3 *m_db = nullptr;
    QString m_path;
    QByteArray m_identity; // device and inode of the file opened
    mutable bool m_logMode = false; // the file is in write-ahead-log mode
};

// A prepared statement. Bind indexes are 1-based as in SQLite.
class Statement
{
public:
    Statement() = default;
    Statement(const Connection &conn, const QString &sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    void reset();
    void bind(int index, const QVariant &value);
    void bindText(int index, const QString &value);
    void bindInt(int index, qint64 value);
    void bindNull(int index);
    // Returns true when a row is available, false when done; throws on error.
    bool step();
    int columnCount() const;
    qint64 columnInt(int col) const;
    QString columnText(int col) const;
    QByteArray columnBlob(int col) const;
    bool columnIsNull(int col) const;
    QVariant columnValue(int col) const;
    sqlite3_stmt *handle() const { return m_stmt; }
    // The extended result code of the last failed step.
    int lastErrorCode() const { return m_lastError; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    sqlite3 *m_db = nullptr;
    int m_lastError = 0;
};

// A write transaction that rolls back unless committed.
class Transaction
{
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    void commit();

private:
    Connection &m_conn;
    bool m_done = false;
};

// Thrown by Statement::step and Connection::exec; the table cursor turns it
// into a message for the user.
class SqliteError : public std::runtime_error
{
public:
    SqliteError(int code, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
    {
    }
    int code() const { return m_code; }
    const QString &message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

} // namespace orv::db
