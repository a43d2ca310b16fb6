#include "collection/transfer/snapshot.h"

#include "platform/base/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

namespace orv::transfer {

namespace {

// How long a transfer's connection waits for a lock outside the retry loops.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

void attachFile(db::Connection &db, const QString &path, const QString &schema)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
    // Reading the new file's schema takes read locks on the others too: never
    // wait for one while holding another (see beginSnapshot), try again.
    QElapsedTimer clock;
    clock.start();
    db.setBusyTimeout(0);
    const QByteArray probe
        = QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(quoteIdentifier(schema)).toUtf8();
    bool attached = false;
    for (;;) {
        int rc = SQLITE_OK;
        if (!attached) {
            rc = db.attach(path, schema);
            attached = rc == SQLITE_OK;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db.handle(), probe.constData(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED) && clock.elapsed() < 30000) {
            sqlite3_sleep(5 + int(QRandomGenerator::global()->bounded(20)));
            continue;
        }
        db.setBusyTimeout(kBusyTimeoutMs);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw Error(QStringLiteral("%1 stayed busy: another program kept writing it").arg(shown));
        throw Error(QStringLiteral("%1 is not an SQLite database file, or it is damaged").arg(shown));
    }
    db.setBusyTimeout(kBusyTimeoutMs);
    if (!sqlite3_db_readonly(db.handle(), "main") && !db.isQueryOnly())
        db.exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoteIdentifier(schema)));
}

void beginSnapshot(db::Connection &db, const QStringList &schemas, int patienceMs)
{
    QElapsedTimer clock;
    clock.start();
    db.setBusyTimeout(0);
    for (;;) {
        db.exec(QStringLiteral("BEGIN"));
        int rc = SQLITE_OK;
        for (const QString &schema : schemas) {
            const QByteArray sql = QStringLiteral("PRAGMA %1.page_count").arg(quoteIdentifier(schema)).toUtf8();
            rc = sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                break;
        }
        if (rc == SQLITE_OK)
            break;
        const QString message = db.lastError();
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || clock.elapsed() > patienceMs) {
            db.setBusyTimeout(kBusyTimeoutMs);
            throw Error(primary == SQLITE_BUSY || primary == SQLITE_LOCKED
                            ? QStringLiteral("The collection stayed busy: another program kept writing it")
                            : message);
        }
        sqlite3_sleep(5 + int(QRandomGenerator::global()->bounded(20)));
    }
    db.setBusyTimeout(kBusyTimeoutMs);
}

QList<TableColumn> tableColumns(const db::Connection &db, const QString &schema, const QString &table)
{
    static const QRegularExpression widthRe(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<TableColumn> result;
    db::Statement info(db,
                       QStringLiteral("PRAGMA %1.table_info(%2)").arg(quoteIdentifier(schema), quoteIdentifier(table)));
    while (info.step()) {
        TableColumn c;
        c.name = info.columnText(1);
        c.type = info.columnText(2).trimmed().toUpper();
        if (const auto m = widthRe.match(c.type); m.hasMatch())
            c.width = m.captured(1).toInt();
        result.append(c);
    }
    return result;
}

bool hasTable(const db::Connection &db, const QString &schema, const QString &table)
{
    db::Statement stmt(db,
                       QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                           .arg(quoteIdentifier(schema)));
    stmt.bindText(1, table);
    const bool found = stmt.step();
    stmt.reset();
    return found;
}

} // namespace orv::transfer
