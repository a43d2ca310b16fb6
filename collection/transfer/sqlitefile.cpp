/*
 * Wraps the SQLite C API for the transfers. SqliteFile opens or creates one file, checks at once
 * that it is a database, and attaches more files under schema names. SqliteStatement prepares,
 * binds, steps and reads one statement on that connection. Locks are normally waited for up to 5
 * s, but attach and beginSnapshot set the wait to zero and retry after short random sleeps, so no
 * lock is waited for while another is held. Each failure shown throws orv::Error.
 */
#include "collection/transfer/sqlitefile.h"

#include "platform/db/danishcollation.h"
#include "platform/db/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

namespace orv::transfer {

namespace {

// Collation callback for DANISH: SQLite passes both texts as UTF-8 byte spans with their lengths,
// not zero-terminated, and the user-data pointer is unused.
int compareDanish(void *, int aLength, const void *a, int bLength, const void *b)
{
    return db::danishCompare(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
}

// sqlite3_open_v2 leaves a null handle only when it could not allocate one, hence the
// out-of-memory text.
QString messageOf(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

// Doubles each double quote and wraps the name: my"table becomes "my""table".
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

SqliteFile::SqliteFile(const QString &path, Mode mode)
    : m_path(path)
    , m_readOnly(mode == Mode::ReadOnly)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Create needs no file beforehand; the other modes refuse a missing path here in plain words.
    if (mode != Mode::Create && !QFileInfo(path).isFile())
        throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
    // Reading opens for writing where it may, with writing switched off: a
    // transaction that a killed program left behind is then rolled back, as
    // the program itself would, instead of making the file unreadable.
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::Create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray native = QFileInfo(path).absoluteFilePath().toUtf8();
    int rc = sqlite3_open_v2(native.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // ReadOnly retries read-only when opening for writing fails, such as on a file that may not be
    // written; the failed handle is closed first, since SQLite returns one even on failure.
    if (rc != SQLITE_OK && mode == Mode::ReadOnly) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        rc = sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        const QString message = messageOf(m_db);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(QStringLiteral("Cannot open %1: %2").arg(shown, message));
    }
    // Extended codes are on, so later checks mask rc with 0xff for the primary code:
    // SQLITE_BUSY_SNAPSHOT (517) masks to SQLITE_BUSY (5).
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_create_collation_v2(m_db, "DANISH", SQLITE_UTF8, nullptr, compareDanish, nullptr);
    // Opening is lazy: read the schema now so a file of another kind is
    // refused here, in plain words.
    rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        const QString message = messageOf(m_db);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            throw Error(QStringLiteral("%1 is not an SQLite database file, or it is damaged").arg(shown));
        throw Error(QStringLiteral("Cannot read %1: %2").arg(shown, message));
    }
    // ReadOnly, though possibly opened read-write, refuses every statement that would change the
    // file through query_only.
    if (mode != Mode::ReadOnly)
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(m_db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
}

SqliteFile::~SqliteFile()
{
    sqlite3_close_v2(m_db);
}

void SqliteFile::exec(const QString &sql)
{
    char *err = nullptr;
    // Rows of a query are discarded; err, when SQLite fills it, is copied and then freed with
    // sqlite3_free.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : messageOf(m_db);
        sqlite3_free(err);
        throw Error(message);
    }
}

void SqliteFile::attach(const QString &path, const QString &schema)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
    // The file name is bound as a parameter; only the schema name, which cannot be bound, is
    // quoted into the text.
    const QString attachSql = QStringLiteral("ATTACH DATABASE ? AS %1").arg(quoteIdentifier(schema));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Reading the new file's schema takes read locks on the others too: never
    // wait for one while holding another (see beginSnapshot), try again.
    QElapsedTimer clock;
    clock.start();
    sqlite3_busy_timeout(m_db, 0);
    const QByteArray probe
        = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(quoteIdentifier(schema)).toUtf8();
    bool attached = false;
    for (;;) {
        int rc = SQLITE_OK;
        // ATTACH runs until it succeeds once; after that only the probe is retried, since
        // attaching the same schema name again would fail.
        if (!attached) {
            SqliteStatement stmt(*this, attachSql);
            stmt.bindText(1, absolute);
            rc = sqlite3_step(stmt.handle());
            attached = rc == SQLITE_DONE;
            if (attached)
                rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(m_db, probe.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        const int primary = rc & 0xff;
        // A random pause of 5 to 24 ms keeps two connections' retries out of step; trying stops
        // after 30 s in all.
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && clock.elapsed() < 30000) {
            sqlite3_sleep(5 + int(QRandomGenerator::global()->bounded(20)));
            continue;
        }
        sqlite3_busy_timeout(m_db, 5000);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw Error(QStringLiteral("%1 stayed busy: another program kept writing it").arg(shown));
        // Any other failure, of ATTACH or of the probe, is reported as a file that is not a
        // database or is damaged.
        throw Error(QStringLiteral("%1 is not an SQLite database file, or it is damaged").arg(shown));
    }
    sqlite3_busy_timeout(m_db, 5000);
    // An attached schema gets full sync only when the main file is writable and the connection was
    // not opened ReadOnly.
    if (!sqlite3_db_readonly(m_db, "main") && !m_readOnly)
        exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoteIdentifier(schema)));
}

void SqliteFile::beginSnapshot(const QStringList &schemas, int patienceMs)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3_busy_timeout(m_db, 0);
    for (;;) {
        // A plain BEGIN is deferred and takes no lock; reading page_count then takes each schema's
        // read lock, so after the loop all listed files are held at one moment.
        exec(QStringLiteral("BEGIN"));
        int rc = SQLITE_OK;
        for (const QString &schema : schemas) {
            const QByteArray sql = QStringLiteral("PRAGMA %1.page_count").arg(quoteIdentifier(schema)).toUtf8();
            rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                break;
        }
        if (rc == SQLITE_OK)
            break;
        const QString message = messageOf(m_db);
        // Rolling back lets go of every read lock already taken, so the next try starts holding
        // none; the message is read first, as ROLLBACK sets the handle's message anew.
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        const int primary = rc & 0xff;
        // With the default 30000, a file busy for 31 s throws the busy message; any failure other
        // than busy or locked throws SQLite's message at once.
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || clock.elapsed() > patienceMs) {
            sqlite3_busy_timeout(m_db, 5000);
            throw Error(primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                            ? QStringLiteral("The collection stayed busy: another program kept writing it")
                            : message);
        }
        sqlite3_sleep(5 + int(QRandomGenerator::global()->bounded(20)));
    }
    sqlite3_busy_timeout(m_db, 5000);
}

QString SqliteFile::errorText() const
{
    return messageOf(m_db);
}

QList<SqliteFile::Column> SqliteFile::columns(const QString &schema, const QString &table) const
{
    // "varchar(40)" gives 40, "CHAR ( 8 )" gives 8; "TEXT", or "VARCHAR" without a number, leaves
    // 0.
    static const QRegularExpression widthRe(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<Column> result;
    SqliteStatement info(
        *this, QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdentifier(schema), quoteIdentifier(table)));
    while (info.step()) {
        Column c;
        c.name = info.text(1);
        c.type = info.text(2).trimmed().toUpper();
        if (const auto m = widthRe.match(c.type); m.hasMatch())
            c.width = m.captured(1).toInt();
        result.append(c);
    }
    return result;
}

bool SqliteFile::hasTable(const QString &schema, const QString &table) const
{
    SqliteStatement stmt(
        *this, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                   .arg(quoteIdentifier(schema)));
    stmt.bindText(1, table);
    const bool found = stmt.step();
    // A found row leaves the statement running, so it is reset here; with no row, step has already
    // reset it.
    stmt.reset();
    return found;
}

SqliteStatement::SqliteStatement(const SqliteFile &db, const QString &sql)
    : m_db(db.handle())
    , m_sql(sql)
{
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is prepared; the persistent flag marks it as kept for
    // many runs.
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr)
        != SQLITE_OK) {
        m_stmt = nullptr;
        throw Error(messageOf(m_db));
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

void SqliteStatement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void SqliteStatement::bindText(int index, const QString &value)
{
    const QByteArray text = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, as text is freed when this returns.
    sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bindBlob(int index, const QByteArray &value)
{
    sqlite3_bind_blob64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int index, const QVariant &value)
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
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        break;
    // Every other type, doubles and bools among them, is bound as its toString() text.
    default:
        bindText(index, value.toString());
    }
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        return false;
    }
    // The message is read before reset; the statement is left reset so it can run again.
    const QString message = messageOf(m_db);
    sqlite3_reset(m_stmt);
    throw Error(message);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Clears the position and all bound values, so every parameter is NULL on the next run.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int col) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

bool SqliteStatement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

bool SqliteStatement::isInteger(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER;
}

bool SqliteStatement::isFloat(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_FLOAT;
}

bool SqliteStatement::isBlob(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_BLOB;
}

qint64 SqliteStatement::integer(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double SqliteStatement::real(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString SqliteStatement::text(int col) const
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // column_bytes is asked after column_text, so it counts the UTF-8 bytes just returned; a NULL
    // column gives a null QString.
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArray SqliteStatement::blob(int col) const
{
    const void *data = sqlite3_column_blob(m_stmt, col);
    return data ? QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

QByteArray SqliteStatement::utf8(int col) const
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return t ? QByteArray(t, sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

} // namespace orv::transfer
