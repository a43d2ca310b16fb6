#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace orv::db {

struct StatementPool;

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

    // A connection of its own to one file, shared with nobody, so that an
    // import, export or backup can run beside the cursors' connections. It
    // keeps the file's journal as it finds it, waits up to 5 s for a lock,
    // and registers the collation DANISH like every connection of ours.
    // ReadOnly opens for writing where it may, with writing switched off: a
    // transaction a killed program left behind is then rolled back, as the
    // program itself would, instead of making the file unreadable.
    // Every failure on it (opening, exec, preparing or stepping a statement)
    // throws orv::Error with a one-line English message.
    enum class Access { ReadOnly, ReadWrite, Create };
    Connection(const QString &path, Access access);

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

    // Attaches another file under `schema`. Returns SQLite's result code
    // instead of throwing, so that a caller can try again while it is busy.
    int attach(const QString &path, const QString &schema);
    void setBusyTimeout(int milliseconds);
    bool isUnshared() const { return !m_shared; }
    // Opened unshared with Access::ReadOnly: writing is switched off.
    bool isQueryOnly() const { return m_queryOnly; }

private:
    Connection(sqlite3 *db, QString path, bool shared = true);
    static sqlite3 *openUnshared(const QString &path, Access access);
    [[noreturn]] void fail(const QString &message) const;
    sqlite3 *m_db = nullptr;
    QString m_path;
    QByteArray m_identity; // device and inode of the file opened
    bool m_shared = true;
    bool m_queryOnly = false;
    mutable bool m_logMode = false; // the file is in write-ahead-log mode
    // Statements done with, kept prepared for the next one of the same text.
    std::shared_ptr<StatementPool> m_spare;
    friend class Statement;
};

// A quoted SQL identifier.
QString quoteIdentifier(const QString &name);

// A prepared statement. Bind indexes are 1-based as in SQLite. When it is
// done with, its connection keeps it prepared for the next statement of the
// same text (the cursors ask the same few questions again and again).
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
    void bindBlob(int index, const QByteArray &value);
    // Returns true when a row is available, false when done; throws on error.
    bool step();
    int columnCount() const;
    qint64 columnInt(int col) const;
    QString columnText(int col) const;
    QByteArray columnBlob(int col) const;
    double columnReal(int col) const;
    // Text as SQLite gives it, without decoding (for fast copying).
    QByteArray columnUtf8(int col) const;
    // The same without a copy: valid until the next step, reset or read of
    // the column as another type.
    QByteArrayView columnUtf8View(int col) const;
    QString columnName(int col) const;
    bool columnIsNull(int col) const;
    bool columnIsInteger(int col) const;
    bool columnIsReal(int col) const;
    bool columnIsBlob(int col) const;
    QVariant columnValue(int col) const;
    sqlite3_stmt *handle() const { return m_stmt; }
    // The extended result code of the last failed step.
    int lastErrorCode() const { return m_lastError; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    [[noreturn]] void fail(int code, const QString &message) const;
    void release();
    sqlite3 *m_db = nullptr;
    int m_lastError = 0;
    bool m_plainErrors = false; // on an unshared connection: orv::Error
    std::weak_ptr<StatementPool> m_pool; // where it goes when done with
    QByteArray m_sql; // its text, the key it is kept under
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
