#include "platform/db/sqlite.h"

#include "platform/base/error.h"
#include "platform/db/danishcollation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orv::db {

namespace {

// Connections by absolute file path. The program has one thread, and cursors
// on the same file share one connection so they never lock each other out.
QHash<QString, std::weak_ptr<Connection>> &openConnections()
{
    static QHash<QString, std::weak_ptr<Connection>> connections;
    return connections;
}

QString nativeError(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// A statement that writes a row of a table with triggers (the coin table's
// counts) inside a longer transaction keeps a journal of its own, so that it
// can be undone alone. By default SQLite writes that journal to a temporary
// file once it passes 64 KiB, and a row of coins with its counts passes it:
// an import of 100,000 coins wrote the file three million times. Held in
// memory, the journal grows in pieces of 1 KiB and is gone with the
// statement. (Raising SQLite's spill size instead makes every such journal
// allocate a piece of that size.) Temporary tables and indexes stay in memory
// too; the connections that only read keep SQLite's default.
void keepTemporaryFilesInMemory(sqlite3 *db)
{
    sqlite3_exec(db, "PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
}

void configure(sqlite3 *db)
{
    registerDanishCollation(db);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // Every acknowledged save must survive a crash, and costs one disk sync:
    // from the first save on, saves are appended to the write-ahead log and
    // the log is synced at every commit (Connection::useWriteAheadLog). Where
    // the log cannot be made (a read-only file or folder) the file keeps its
    // rollback journal, synced in full as well.
    sqlite3_exec(db, "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    keepTemporaryFilesInMemory(db);
}

// Whether the file is in write-ahead-log mode now (left so by a program that
// ended without closing it, or switched by this connection). Asking writes
// nothing.
bool inLogMode(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        wal = sqlite3_strnicmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "wal", 3) == 0;
    sqlite3_finalize(stmt);
    return wal;
}

// Whether a file can still be written where it was opened: its folder is
// there and writable, and the file is the one that was opened. A save into
// the write-ahead log would otherwise land in a file that no longer has a
// name (a vanished folder) or pass a folder made read-only since.
int writeRefusal(const QString &path, const QByteArray &identity)
{
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.path());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return SQLITE_CANTOPEN;
    struct stat now = {};
    if (::stat(QFile::encodeName(path).constData(), &now) != 0)
        return SQLITE_CANTOPEN;
    const QByteArray current = QByteArray::number(quint64(now.st_dev)) + ':' + QByteArray::number(quint64(now.st_ino));
    return current == identity ? SQLITE_OK : SQLITE_CANTOPEN;
}

QByteArray fileIdentity(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Prepared statements a connection keeps for reuse: the most recently
// used last, the oldest finalized when there are too many.
struct StatementPool
{
    static constexpr size_t kKept = 32;
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> spare;

    ~StatementPool()
    {
        for (const auto &[sql, stmt] : spare)
            sqlite3_finalize(stmt);
    }
    sqlite3_stmt *take(const QByteArray &sql)
    {
        for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
            if (it->first == sql) {
                sqlite3_stmt *stmt = it->second;
                spare.erase(std::next(it).base());
                return stmt;
            }
        }
        return nullptr;
    }
    void give(QByteArray sql, sqlite3_stmt *stmt)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        spare.emplace_back(std::move(sql), stmt);
        if (spare.size() > kKept) {
            sqlite3_finalize(spare.front().second);
            spare.erase(spare.begin());
        }
    }
};

Connection::Connection(sqlite3 *db, QString path, bool shared)
    : m_db(db)
    , m_path(std::move(path))
    , m_identity(fileIdentity(m_path))
    , m_shared(shared)
    , m_logMode(inLogMode(db))
    , m_spare(std::make_shared<StatementPool>())
{
}

Connection::~Connection()
{
    m_spare.reset(); // the kept statements are finalized before the close
    if (!m_shared) {
        sqlite3_close_v2(m_db);
        return;
    }
    openConnections().remove(m_path);
    // The closed file is a plain rollback-journal file again, with every save
    // of the log written into it: a copy of the closed folder is a whole
    // backup, and the file opens read-only anywhere. (When another program
    // still has the file open, it stays in log mode until that one closes.)
    // A file that was only read was never switched and is left alone.
    if (m_logMode)
        sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
}

void Connection::checkWritable() const
{
    if (const int code = writeRefusal(m_path, m_identity); code != SQLITE_OK)
        throw SqliteError(code, QStringLiteral("the file or its folder cannot be opened for writing"));
    useWriteAheadLog();
}

void Connection::useWriteAheadLog() const
{
    // Switching costs disk syncs, so it is done once, at the first save of
    // the file in this run, and not for a file that is only read. The
    // transfers' own unshared connections keep the journal the file has.
    if (!m_shared || m_logMode || sqlite3_db_readonly(m_db, "main") != 0)
        return;
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    m_logMode = inLogMode(m_db);
}

std::shared_ptr<Connection> Connection::open(const QString &path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = openConnections().value(key).lock())
        return existing;

    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.dir().exists())
        throw Error(QStringLiteral("Path not found. The data folder %1 does not exist")
                        .arg(QDir::toNativeSeparators(info.path())));
    if (!info.exists())
        throw Error(QStringLiteral("Table does not exist. File: %1").arg(shown));
    if (!info.isFile() || !info.isReadable())
        throw Error(QStringLiteral("Cannot read the table file %1").arg(shown));

    sqlite3 *db = nullptr;
    const QByteArray native = key.toUtf8();
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Cannot open the table file %1").arg(shown));
    }
    // Opening is lazy in SQLite: read the schema now so that a file of another
    // kind is refused here and not at the first read.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        sqlite3_close_v2(db);
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            throw Error(QStringLiteral("Corrupt table or not a table file. File: %1").arg(shown));
        throw Error(QStringLiteral("Cannot open the table file %1").arg(shown));
    }
    configure(db);
    std::shared_ptr<Connection> conn(new Connection(db, key));
    openConnections().insert(key, conn);
    return conn;
}

std::shared_ptr<Connection> Connection::create(const QString &path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    sqlite3 *db = nullptr;
    const QByteArray native = key.toUtf8();
    const int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = nativeError(db);
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Cannot create the table file %1: %2").arg(QDir::toNativeSeparators(path), message));
    }
    configure(db);
    std::shared_ptr<Connection> conn(new Connection(db, key));
    openConnections().insert(key, conn);
    return conn;
}

Connection::Connection(const QString &path, Access access)
    : Connection(openUnshared(path, access), path, false)
{
    m_queryOnly = access == Access::ReadOnly;
}

sqlite3 *Connection::openUnshared(const QString &path, Access access)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (access != Access::Create && !QFileInfo(path).isFile())
        throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
    int flags = SQLITE_OPEN_READWRITE;
    if (access == Access::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = absolute.toUtf8();
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK && access == Access::ReadOnly) {
        sqlite3_close_v2(db);
        db = nullptr;
        rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString message = nativeError(db);
        sqlite3_close_v2(db);
        throw Error(QStringLiteral("Cannot open %1: %2").arg(shown, message));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    registerDanishCollation(db);
    // Opening is lazy: read the schema now so a file of another kind is
    // refused here, in plain words.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        const QString message = nativeError(db);
        sqlite3_close_v2(db);
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            throw Error(QStringLiteral("%1 is not an SQLite database file, or it is damaged").arg(shown));
        throw Error(QStringLiteral("Cannot read %1: %2").arg(shown, message));
    }
    if (access != Access::ReadOnly) {
        sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        keepTemporaryFilesInMemory(db);
    } else {
        sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    }
    return db;
}

int Connection::attach(const QString &path, const QString &schema)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoteIdentifier(schema)).toUtf8();
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
        sqlite3_bind_text64(stmt, 1, file.constData(), sqlite3_uint64(file.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

void Connection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

void Connection::fail(const QString &message) const
{
    if (!m_shared)
        throw Error(message);
    throw SqliteError(sqlite3_extended_errcode(m_db), message);
}

bool Connection::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

void Connection::exec(const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : nativeError(m_db);
        sqlite3_free(err);
        fail(message);
    }
}

QString Connection::lastError() const
{
    return nativeError(m_db);
}

int Connection::lastErrorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

Statement::Statement(const Connection &conn, const QString &sql)
    : m_db(conn.handle())
    , m_plainErrors(!conn.m_shared)
{
    const QByteArray text = sql.toUtf8();
    if (conn.m_spare) {
        m_stmt = conn.m_spare->take(text);
        if (m_stmt) {
            m_pool = conn.m_spare;
            m_sql = text;
            return;
        }
    }
    const int rc
        = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        fail(sqlite3_extended_errcode(m_db), nativeError(m_db));
    }
    if (m_stmt && conn.m_spare) {
        m_pool = conn.m_spare;
        m_sql = text;
    }
}

void Statement::release()
{
    if (!m_stmt)
        return;
    if (const std::shared_ptr<StatementPool> pool = m_pool.lock())
        pool->give(std::move(m_sql), m_stmt);
    else
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_pool.reset();
    m_sql.clear();
}

void Statement::fail(int code, const QString &message) const
{
    if (m_plainErrors)
        throw Error(message);
    throw SqliteError(code, message);
}

Statement::~Statement()
{
    release();
}

Statement::Statement(Statement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_db(other.m_db)
    , m_lastError(other.m_lastError)
    , m_plainErrors(other.m_plainErrors)
    , m_pool(std::move(other.m_pool))
    , m_sql(std::move(other.m_sql))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        release();
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = other.m_db;
        m_lastError = other.m_lastError;
        m_plainErrors = other.m_plainErrors;
        m_pool = std::move(other.m_pool);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::bind(int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        break;
    default:
        bindText(index, value.toString());
    }
}

void Statement::bindText(int index, const QString &value)
{
    const QByteArray text = value.toUtf8();
    sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

void Statement::bindBlob(int index, const QByteArray &value)
{
    sqlite3_bind_blob64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt); // release the read lock at once; bindings stay
        return false;
    }
    m_lastError = sqlite3_extended_errcode(m_db);
    const QString message = nativeError(m_db);
    sqlite3_reset(m_stmt);
    fail(m_lastError, message);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

qint64 Statement::columnInt(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

QString Statement::columnText(int col) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArray Statement::columnBlob(int col) const
{
    const void *data = sqlite3_column_blob(m_stmt, col);
    return data ? QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

double Statement::columnReal(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QByteArray Statement::columnUtf8(int col) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return text ? QByteArray(text, sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

QByteArrayView Statement::columnUtf8View(int col) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, col)) : QByteArrayView();
}

QString Statement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

bool Statement::columnIsNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

bool Statement::columnIsInteger(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER;
}

bool Statement::columnIsReal(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_FLOAT;
}

bool Statement::columnIsBlob(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_BLOB;
}

QVariant Statement::columnValue(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return columnInt(col);
    case SQLITE_FLOAT:
        return columnReal(col);
    case SQLITE_BLOB:
        return columnBlob(col);
    case SQLITE_NULL:
        return {};
    default:
        return columnText(col);
    }
}

Transaction::Transaction(Connection &conn)
    : m_conn(conn)
{
    m_conn.useWriteAheadLog();
    m_conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (!m_done)
        sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_conn.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace orv::db
