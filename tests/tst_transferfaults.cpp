// Imports and backups under faults: an import killed at any moment while
// another connection holds the collection in write-ahead-log mode, backups
// that open read-only, and the daily backup with the clock set back.

#include "collection/schema.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/importjournal.h"
#include "collection/transfer/sourcefile.h"
#include "platform/base/error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

using namespace orv;
using namespace orv::transfer;

namespace {

void run(db::Connection &db, const QString &sql, const QVariantList &values = {})
{
    db::Statement s(db, sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    s.step();
}

QVariant value(db::Connection &db, const QString &sql, const QVariantList &values = {})
{
    db::Statement s(db, sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    return s.step() ? s.columnValue(0) : QVariant();
}

// The four tables of a collection as text, so two states compare as strings.
QString dump(const QString &folder)
{
    QString out;
    for (const char *name : {"MontLand", "MontRege", "MontLege", "MontReg"}) {
        const QString table = QString::fromLatin1(name);
        db::Connection db(QDir(folder).filePath(table + QStringLiteral(".DB")), db::Connection::Access::ReadOnly);
        db::Statement s(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                    .arg(table, table == QLatin1String("MontRege") ? QStringLiteral("1, 2") : QStringLiteral("1")));
        while (s.step()) {
            out += table + QLatin1Char(':');
            for (int c = 0; c < s.columnCount(); ++c)
                out += QLatin1Char('|') + (s.columnIsNull(c) ? QStringLiteral("-") : s.columnText(c));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

qint64 orphanCoins(const QString &folder)
{
    db::Connection db(QDir(folder).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadOnly);
    db.attach(QDir(folder).filePath(QStringLiteral("MontLand.DB")), QStringLiteral("land"));
    db::Statement s(db,
                    QStringLiteral("SELECT count(*) FROM MontReg WHERE Land NOT IN (SELECT Land FROM land.MontLand)"));
    s.step();
    return s.columnInt(0);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray digestOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

bool logHas(const QString &dataFolder, const QByteArray &digest)
{
    QFile f(importLogFile(dataFolder));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(digest);
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// A file system for SQLite that kills the process right after the n-th
// write-ahead log was flushed: with the files in that mode, a commit flushes
// each file's log in turn, so this cuts the commit between two files.
struct KillFile
{
    sqlite3_file base;
    sqlite3_file *real;
    bool wal;
};
int g_walSyncs = 0;
int g_killAfterSyncs = -1;
sqlite3_vfs *g_realVfs = nullptr;
sqlite3_io_methods g_methods;

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<KillFile *>(f)->real;
}

int killOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *k = reinterpret_cast<KillFile *>(file);
    k->real = static_cast<sqlite3_file *>(sqlite3_malloc(g_realVfs->szOsFile));
    memset(k->real, 0, size_t(g_realVfs->szOsFile));
    k->wal = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = g_realVfs->xOpen(g_realVfs, name, k->real, flags, outFlags);
    if (rc != SQLITE_OK || !k->real->pMethods) {
        sqlite3_free(k->real);
        k->base.pMethods = nullptr;
        return rc;
    }
    const sqlite3_io_methods *m = k->real->pMethods;
    g_methods = *m;
    g_methods.iVersion = std::min(m->iVersion, 2); // no memory-mapped pages through the wrapper
    g_methods.xClose = [](sqlite3_file *f) {
        sqlite3_file *real = realOf(f);
        const int rc = real->pMethods->xClose(real);
        sqlite3_free(real);
        return rc;
    };
    g_methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
    };
    g_methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
    };
    g_methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) { return realOf(f)->pMethods->xTruncate(realOf(f), n); };
    g_methods.xSync = [](sqlite3_file *f, int flags) {
        const int rc = realOf(f)->pMethods->xSync(realOf(f), flags);
        if (reinterpret_cast<KillFile *>(f)->wal && ++g_walSyncs == g_killAfterSyncs)
            std::raise(SIGKILL);
        return rc;
    };
    g_methods.xFileSize
        = [](sqlite3_file *f, sqlite3_int64 *n) { return realOf(f)->pMethods->xFileSize(realOf(f), n); };
    g_methods.xLock = [](sqlite3_file *f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); };
    g_methods.xUnlock = [](sqlite3_file *f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); };
    g_methods.xCheckReservedLock
        = [](sqlite3_file *f, int *r) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r); };
    g_methods.xFileControl
        = [](sqlite3_file *f, int op, void *a) { return realOf(f)->pMethods->xFileControl(realOf(f), op, a); };
    g_methods.xSectorSize = [](sqlite3_file *f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
    g_methods.xDeviceCharacteristics
        = [](sqlite3_file *f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); };
    g_methods.xShmMap = [](sqlite3_file *f, int i, int s, int e, void volatile **p) {
        return realOf(f)->pMethods->xShmMap(realOf(f), i, s, e, p);
    };
    g_methods.xShmLock
        = [](sqlite3_file *f, int o, int n, int fl) { return realOf(f)->pMethods->xShmLock(realOf(f), o, n, fl); };
    g_methods.xShmBarrier = [](sqlite3_file *f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
    g_methods.xShmUnmap = [](sqlite3_file *f, int d) { return realOf(f)->pMethods->xShmUnmap(realOf(f), d); };
    k->base.pMethods = &g_methods;
    return rc;
}

void installKillingVfs(int killAfterSyncs)
{
    static sqlite3_vfs vfs;
    g_realVfs = sqlite3_vfs_find(nullptr);
    vfs = *g_realVfs;
    vfs.iVersion = 1;
    vfs.zName = "killing";
    vfs.szOsFile = int(sizeof(KillFile));
    vfs.xOpen = killOpen;
    vfs.pAppData = nullptr;
    g_killAfterSyncs = killAfterSyncs;
    sqlite3_vfs_register(&vfs, 1);
}

// The import as a process of its own, so that it can be killed. With a
// number n it kills itself with SIGKILL after the n-th file's commit reached
// its log (0: with the note written, before the commit begins).
int importChild(const QString &data, const QString &source, int killAfter)
{
    if (killAfter >= 0) {
        sqlite3_initialize();
        installKillingVfs(-1);
        setBeforeImportCommit([killAfter](CollectionStore &) {
            if (killAfter == 0)
                std::raise(SIGKILL);
            g_walSyncs = 0;
            g_killAfterSyncs = killAfter;
        });
    }
    try {
        importFiles(data, {source});
    } catch (const Error &e) {
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

class TestTransferFaults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // A collection with three countries, a regent, an alloy and coins.
    QString makeCollection(const QString &name)
    {
        const QString folder = path(name);
        collection::createCollection(folder);
        db::Connection coins(QDir(folder).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
        db::Connection land(QDir(folder).filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadWrite);
        for (const char *c : {"Danmark", "Norge", "Sverige"})
            run(land, QStringLiteral("INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES (?, 'Krone', 'Øre')"),
                {QString::fromUtf8(c)});
        for (int i = 1; i <= 30; ++i)
            run(coins, QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal) VALUES (?, ?, ?)"),
                {i, i % 2 ? QStringLiteral("Danmark") : QStringLiteral("Norge"), 1900 + i});
        return folder;
    }

    // An export folder of `coins` coins in 40 new countries, with regents and
    // alloys: the import touches all four files.
    QString makeExport(const QString &name, int coins)
    {
        const QString folder = path(name);
        QDir().mkpath(folder);
        QByteArray land = "Land,Enhed1,Enhed2,Notater\n";
        QByteArray regents = "Land,Regent\n";
        for (int c = 0; c < 40; ++c) {
            land += "Land " + QByteArray::number(c) + ",Mark,Penni,\n";
            regents += "Land " + QByteArray::number(c) + ",Regent " + QByteArray::number(c) + "\n";
        }
        writeFile(QDir(folder).filePath(QStringLiteral("MontLand.csv")), land);
        writeFile(QDir(folder).filePath(QStringLiteral("MontRege.csv")), regents);
        writeFile(QDir(folder).filePath(QStringLiteral("MontLege.csv")), "Legering\nBillon\nElektrum\n");
        QByteArray reg = "Regnr,Land,Aarstal,Regent,Legering,Jubilaeum,Antal,Paalydende1,Paalydende2,Vaerdi1,"
                         "Version,Motiv,Notater1\n";
        for (int i = 1; i <= coins; ++i)
            reg += QByteArray::number(i) + ",Land " + QByteArray::number(i % 40) + ","
                   + QByteArray::number(1800 + i % 200) + ",Regent " + QByteArray::number(i % 40)
                   + ",Billon,,1,1,Mark,01,,Motiv " + QByteArray::number(i) + ",En note om mønten\n";
        writeFile(QDir(folder).filePath(QStringLiteral("MontReg.csv")), reg);
        return folder;
    }

    // The body of anotherWritersRowsSurviveTheSettle.
    void settleWithAnotherWriter()
    {
        QFETCH(bool, coinsCommitted);
        QFETCH(bool, twin);
        QFETCH(QString, settler);
        static int serial = 0;
        const QString data = makeCollection(QStringLiteral("writers%1").arg(++serial));
        const QString oldState = dump(data);
        const char *importedCoin = "INSERT INTO MontReg (Regnr, Land, Aarstal, Motiv) VALUES (?, 'Atlantis', 1111, "
                                   "'importeret')";

        // The note of an import of a country and a coin, as it was before
        // its commit; the commit is then cut off.
        ImportNote note;
        qint64 lands = 0;
        qint64 coins = 0;
        {
            CollectionStore store(data, true);
            store.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
            const TableMarks before = tableMarks(store);
            lands = before.rows.value(QStringLiteral("MontLand")).first;
            coins = before.rows.value(QStringLiteral("MontReg")).first;
            run(store.db(), QStringLiteral("INSERT INTO land.MontLand (Land, Enhed1) VALUES ('Atlantis', 'Drakme')"));
            run(store.db(), QString::fromLatin1(importedCoin), {coins + 1});
            note = importNote(store, before);
            store.db().exec(QStringLiteral("ROLLBACK"));
        }
        writeImportNote(data, note);
        QCOMPARE(note.rows.size(), 2);

        // The other program, with the collection in write-ahead-log mode.
        db::Connection other(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
        other.attach(QDir(data).filePath(QStringLiteral("MontLand.DB")), QStringLiteral("land"));
        other.exec(QStringLiteral("PRAGMA main.journal_mode=WAL; PRAGMA land.journal_mode=WAL"));
        if (coinsCommitted) {
            // The commit reached the coins' file: its rows and its mark.
            other.exec(QStringLiteral("BEGIN"));
            run(other, QString::fromLatin1(importedCoin), {coins + 1});
            other.exec(QStringLiteral("PRAGMA main.application_id = %1").arg(note.mark));
            other.exec(QStringLiteral("COMMIT"));
        }
        // Its country takes the row id the import's country had; a twin
        // even has the same values.
        const QString country = twin ? QStringLiteral("Atlantis") : QStringLiteral("Lemurien");
        const QString unit = twin ? QStringLiteral("Drakme") : QStringLiteral("Skilling");
        run(other, QStringLiteral("INSERT INTO land.MontLand (Land, Enhed1) VALUES (?, ?)"), {country, unit});
        QCOMPARE(value(other, QStringLiteral("SELECT rowid FROM land.MontLand WHERE Land = ?"), {country}).toLongLong(),
                 lands + 1);
        // Its coin: the import's number when the import's coin is not there.
        const qint64 saved = coinsCommitted ? coins + 2 : coins + 1;
        run(other,
            QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Motiv) VALUES (?, ?, 1222, 'gemt af en anden')"),
            {saved, country});

        if (settler == QLatin1String("start")) {
            finishInterruptedImport(data);
        } else if (settler == QLatin1String("import")) {
            const QString source = path(QStringLiteral("writers-source%1").arg(serial));
            QDir().mkpath(source);
            writeFile(QDir(source).filePath(QStringLiteral("MontReg.csv")),
                      "Regnr,Land,Aarstal,Regent,Legering,Jubilaeum,Antal,Paalydende1,Paalydende2,Vaerdi1,Version,"
                      "Motiv,Notater1\n1,Danmark,1950,,,,1,,,,,,\n");
            importFiles(data, {source});
        } else {
            backupCollection(data, path(QStringLiteral("writers-backup%1").arg(serial)));
        }

        QVERIFY(!QFileInfo::exists(importNoteFile(data)));
        QCOMPARE(value(other, QStringLiteral("SELECT count(*) FROM MontReg WHERE Motiv = 'importeret'")).toInt(), 0);
        QCOMPARE(value(other, QStringLiteral("SELECT count(*) FROM land.MontLand WHERE Land = 'Atlantis'")).toInt(),
                 twin ? 1 : 0);
        QCOMPARE(value(other, QStringLiteral("SELECT Motiv FROM MontReg WHERE Regnr = ?"), {saved}).toString(),
                 QStringLiteral("gemt af en anden"));
        QCOMPARE(value(other, QStringLiteral("SELECT Enhed1 FROM land.MontLand WHERE Land = ?"), {country}).toString(),
                 unit);
        QCOMPARE(orphanCoins(data), 0);
        // Nothing else moved.
        run(other, QStringLiteral("DELETE FROM MontReg WHERE Regnr >= ?"), {saved});
        run(other, QStringLiteral("DELETE FROM land.MontLand WHERE Land = ?"), {country});
        QCOMPARE(dump(data), oldState);
    }

private slots:
    // Killed at any moment, with the collection open in write-ahead-log mode
    // in another connection, an import leaves the old or the new state in all
    // four files once the next opening settled it, and the import log agrees:
    // a retry never adds the coins twice.
    void killedImport_data()
    {
        // "flush": the n-th round kills after the n-th flush of a log (a
        // commit flushes each file's log in turn, and a log's header when it
        // starts); "random": a kill at a random moment of the import.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("rounds");
        QTest::newRow("with the note written, before the commit") << "note" << 1;
        QTest::newRow("after each flush of a log in turn") << "flush" << 12;
        QTest::newRow("at random moments") << "random" << 16;
    }
    void killedImport()
    {
        QFETCH(QString, mode);
        QFETCH(int, rounds);
        static int serial = 0;
        const QString source = makeExport(QStringLiteral("export%1").arg(++serial), 6000);
        const QByteArray digest = digestOf(QDir(source).filePath(QStringLiteral("MontReg.csv")));

        // The two states an import may leave.
        const QString base = makeCollection(QStringLiteral("base%1").arg(serial));
        const QString oldState = dump(base);
        const QString full = path(QStringLiteral("full%1").arg(serial));
        copyFolder(base, full);
        importFiles(full, {source});
        const QString newState = dump(full);
        QVERIFY(newState != oldState);

        int sawOld = 0;
        int sawNew = 0;
        int sawCut = 0;
        for (int round = 0; round < rounds; ++round) {
            const int killAfter = mode == QLatin1String("note") ? 0 : mode == QLatin1String("flush") ? round + 1 : -1;
            const QString data = path(QStringLiteral("data%1-%2").arg(serial).arg(round));
            copyFolder(base, data);
            // The running program: its files in write-ahead-log mode, held open.
            db::Connection program(QDir(data).filePath(QStringLiteral("MontReg.DB")),
                                   db::Connection::Access::ReadWrite);
            for (const char *f : {"MontLand", "MontRege", "MontLege"})
                program.attach(QDir(data).filePath(QString::fromLatin1(f) + QStringLiteral(".DB")),
                               QString::fromLatin1(f).toLower());
            program.exec(QStringLiteral("PRAGMA main.journal_mode=WAL; PRAGMA montland.journal_mode=WAL; "
                                        "PRAGMA montrege.journal_mode=WAL; PRAGMA montlege.journal_mode=WAL"));
            run(program, QStringLiteral("SELECT count(*) FROM MontReg"));

            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--import-child"), data, source, QString::number(killAfter)});
            QVERIFY(child.waitForStarted());
            if (killAfter < 0) {
                QThread::msleep(QRandomGenerator::global()->bounded(1200));
                child.kill();
            }
            QVERIFY(child.waitForFinished(120000));

            // What the program sees until the next opening settles it.
            const QString cut = dump(data);
            if (cut != oldState && cut != newState)
                ++sawCut;

            // The next opening, with the program's connection still open.
            finishInterruptedImport(data);
            QVERIFY(!QFileInfo::exists(importNoteFile(data)));
            const QString state = dump(data);
            QCOMPARE(orphanCoins(data), 0);
            QVERIFY2(state == oldState || state == newState, qPrintable(QStringLiteral("round %1").arg(round)));
            const bool isNew = state == newState;
            QCOMPARE(logHas(data, digest), isNew);
            (isNew ? sawNew : sawOld)++;

            // A retry: refused when the coins are in, whole otherwise.
            if (isNew) {
                QVERIFY_THROWS_EXCEPTION(AlreadyImported, importFiles(data, {source}));
            } else {
                importFiles(data, {source});
            }
            QCOMPARE(dump(data), newState);
            QVERIFY(logHas(data, digest));
        }
        if (mode == QLatin1String("note"))
            QCOMPARE(sawOld, 1);
        if (mode == QLatin1String("flush")) {
            QVERIFY(sawCut > 0); // the kills did cut commits between the files
            QVERIFY(sawNew > 0);
        }
        qInfo("%d rounds: %d cut between the files before the next opening; after it %d old, %d new", rounds, sawCut,
              sawOld, sawNew);
    }

    // A backup taken while the program holds its files in write-ahead-log
    // mode is five files with a rollback journal: they open read-only from
    // a folder nobody can write in.
    void backupOpensReadOnly()
    {
        const QString data = makeCollection(QStringLiteral("running"));
        db::Connection program(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
        program.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        for (const QString &file : collection::tableFiles()) {
            db::Connection c(QDir(data).filePath(file), db::Connection::Access::ReadWrite);
            c.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        }
        // A change still in the log only: the backup must carry it.
        run(program, QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (999, 'Danmark')"));
        QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("MontReg.DB-wal"))).size() > 0);

        const QString backup = path(QStringLiteral("backup-ro"));
        backupCollection(data, backup);
        QStringList five = collection::tableFiles();
        five.sort();
        QCOMPARE(QDir(backup).entryList(QDir::Files, QDir::Name), five);
        for (const QString &file : collection::tableFiles()) {
            QFile f(QDir(backup).filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray header = f.read(20);
            QCOMPARE(header.mid(18, 2).toHex(), QByteArray("0101")); // rollback journal, not the log (0202)
        }

        // Nobody can write in the folder now (for root, whom permissions do
        // not stop, this is checked by what appears in the folder below).
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        for (const QString &file : collection::tableFiles())
            QVERIFY(QFile::setPermissions(QDir(backup).filePath(file), readOnly));
        QVERIFY(QFile::setPermissions(backup, readOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                  | QFileDevice::ExeOther));
        for (const QString &file : collection::tableFiles()) {
            sqlite3 *db = nullptr;
            const QByteArray name = QFile::encodeName(QDir(backup).filePath(file));
            QCOMPARE(sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const CheckResult check = checkCollection(backup);
        QVERIFY2(check.ok, qPrintable(check.lines.join(QLatin1Char('\n'))));
        QVERIFY(check.lines.contains(QStringLiteral("MontReg.DB: ok, 31 rows")));
        // Reading created nothing beside the files: no log, no shared memory.
        QCOMPARE(QDir(backup).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), five);

        // Where it can be done (root, with mount namespaces), also from a
        // read-only mount, with the program's own check.
        QProcess mounted;
        const QString script = QStringLiteral(
            "set -e; m=$(mktemp -d); mount -t tmpfs none \"$m\"; cp \"$1\"/*.DB \"$m\"/; "
            "mount -o remount,ro \"$m\"; if touch \"$m\"/probe 2>/dev/null; then exit 3; fi; \"$2\" check \"$m\"");
        mounted.start(QStringLiteral("unshare"),
                      {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                       backup, QStringLiteral(ORV_MKDATA_EXE)});
        if (!mounted.waitForFinished(60000) || mounted.exitStatus() != QProcess::NormalExit
            || mounted.error() == QProcess::FailedToStart) {
            qInfo("no read-only mount here; the folder without write permission stands for it");
            return;
        }
        const QString output = QString::fromLocal8Bit(mounted.readAllStandardOutput() + mounted.readAllStandardError());
        if (output.contains(QLatin1String("mount:")) || output.contains(QLatin1String("unshare:"))) {
            qInfo("no read-only mount here (%s); the folder without write permission stands for it",
                  qPrintable(output.trimmed()));
            return;
        }
        QVERIFY2(mounted.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("MontReg.DB: ok, 31 rows")), qPrintable(output));
    }

    // The backup just made is never pruned, even with the clock set back;
    // the others are pruned by name.
    void dailyBackupWithTheClockSetBack_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("todayExists");
        QTest::newRow("clock set back a year") << QDate(2025, 6, 1) << false;
        QTest::newRow("clock set back, today's backup there") << QDate(2025, 6, 1) << true;
        QTest::newRow("clock right") << QDate(2026, 2, 1) << false;
    }
    void dailyBackupWithTheClockSetBack()
    {
        QFETCH(QDate, today);
        QFETCH(bool, todayExists);
        static int serial = 0;
        const QString program = path(QStringLiteral("program%1").arg(++serial));
        const QString data = QDir(program).filePath(QStringLiteral("Data"));
        QDir().mkpath(program);
        copyFolder(makeCollection(QStringLiteral("daily%1").arg(serial)), data);
        const QString backups = QDir(program).filePath(QStringLiteral("Backup"));
        QStringList older;
        for (int d = 1; d <= 20; ++d)
            older << QStringLiteral("2026-01-%1").arg(d, 2, 10, QLatin1Char('0'));
        for (const QString &name : older)
            QVERIFY(QDir().mkpath(QDir(backups).filePath(name)));
        QVERIFY(QDir().mkpath(QDir(backups).filePath(QStringLiteral("kept by hand"))));
        const QString todays = today.toString(Qt::ISODate);
        if (todayExists)
            backupCollection(data, QDir(backups).filePath(todays));

        const QString made = dailyBackup(data, today, 14);
        QCOMPARE(made.isEmpty(), todayExists);
        QStringList expected = older.mid(older.size() - 13);
        expected << todays << QStringLiteral("kept by hand");
        expected.sort();
        QCOMPARE(QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
        QVERIFY(checkCollection(QDir(backups).filePath(todays)).ok);
    }

    // What is not an ordinary file is refused at once, never waited on, in a
    // process of its own so that a hang fails instead of stopping the run.
    void hostileSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("reason");
        const QString fifo = path(QStringLiteral("pipe.csv"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString fifoFolder = path(QStringLiteral("pipes"));
        QDir().mkpath(fifoFolder);
        QVERIFY(::mkfifo(QFile::encodeName(QDir(fifoFolder).filePath(QStringLiteral("MontReg.csv"))).constData(), 0600)
                == 0);
        const QString empty = path(QStringLiteral("no csv here"));
        QDir().mkpath(empty);
        const QString huge = path(QStringLiteral("huge.csv"));
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Legering\n");
            QVERIFY(f.resize(kMaxCsvFileBytes + 1)); // sparse: nothing is written
        }
        QTest::newRow("named pipe") << fifo << "is not an ordinary file";
        QTest::newRow("named pipe in an export folder") << fifoFolder << "is not an ordinary file";
        QTest::newRow("device") << "/dev/zero"
                                << "is not an ordinary file";
        QTest::newRow("folder without CSV files") << empty << "holds no CSV file";
        QTest::newRow("too large") << huge << "is too large to import";
    }
    void hostileSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, reason);
        static int serial = 0;
        const QString data = makeCollection(QStringLiteral("hostile%1").arg(++serial));
        const QString before = dump(data);
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--import-child"), data, source, QStringLiteral("-1")});
        QVERIFY(child.waitForStarted());
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            QFAIL("the import waited on the file");
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        QCOMPARE(child.exitCode(), 1);
        QVERIFY2(output.contains(reason), qPrintable(output));
        QCOMPARE(dump(data), before);
        QVERIFY(!QFileInfo::exists(importLogFile(data)));
    }

    // A file that changes while it is read is refused; the digest the log
    // keeps is of the bytes imported.
    void fileChangedWhileRead_data()
    {
        QTest::addColumn<bool>("grows");
        QTest::newRow("it grows") << true;
        QTest::newRow("same size, new time") << false;
    }
    void fileChangedWhileRead()
    {
        QFETCH(bool, grows);
        static int serial = 0;
        const QString data = makeCollection(QStringLiteral("changing%1").arg(++serial));
        const QString before = dump(data);
        const QString file = path(QStringLiteral("alloys%1.csv").arg(serial));
        writeFile(file, "Legering\nBillon\n");
        setAfterSourceRead([&](const QString &read) {
            if (read != file)
                return;
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (grows) {
                f.seek(f.size());
                f.write("Elektrum\n");
            } else {
                f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
            }
        });
        try {
            importFiles(data, {file});
            QFAIL("a file that changed while read was imported");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QLatin1String("changed while it was read")), qPrintable(e.message()));
        }
        setAfterSourceRead({});
        QCOMPARE(dump(data), before);
        QVERIFY(!QFileInfo::exists(importLogFile(data)));

        const QByteArray bytes = [&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        importFiles(data, {file});
        QVERIFY(logHas(data, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(dump(data).count(QLatin1String("MontLege:")), grows ? 2 : 1);
    }

    // A note that is being committed by a running import is left to it.
    void settlingWaitsForTheRunningImport()
    {
        const QString data = makeCollection(QStringLiteral("locked"));
        const ImportLock held(data);
        QVERIFY_THROWS_EXCEPTION(Error, ImportLock{data});
        writeImportNote(data, ImportNote{});
        finishInterruptedImport(data); // busy: leaves it
        QVERIFY(QFileInfo::exists(importNoteFile(data)));
        removeImportNote(data);
    }

    // The note names the import's own rows and the files carry its mark. A
    // row another program saved after the import was cut off, even under a
    // row id the import had taken and with the same values, survives the
    // undo by every one that settles it; the import's own rows go.
    void anotherWritersRowsSurviveTheSettle_data()
    {
        QTest::addColumn<bool>("coinsCommitted");
        QTest::addColumn<bool>("twin"); // the other program's country has the import's values
        QTest::addColumn<QString>("settler");
        for (const char *settler : {"start", "import", "backup"}) {
            const QString by = QString::fromLatin1(settler);
            QTest::addRow("nothing committed, then the %s", settler) << false << false << by;
            QTest::addRow("coins committed, countries not, then the %s", settler) << true << false << by;
            QTest::addRow("coins committed, a twin of the country saved, then the %s", settler) << true << true << by;
        }
    }
    void anotherWritersRowsSurviveTheSettle()
    {
        try {
            settleWithAnotherWriter();
        } catch (const Error &e) {
            QFAIL(qPrintable(e.message()));
        }
    }
    // Numbers are given in the range the field holds: an import that would
    // number a coin beyond it stops with a clear message and imports
    // nothing, also after a collection took the highest number from a file.
    void numberingStopsAtTheEndOfTheRange()
    {
        const QString data = makeCollection(QStringLiteral("range"));
        const qint64 highest = collection::integerRange(QStringLiteral("MontReg"), QStringLiteral("Regnr")).maximum;
        {
            db::Connection coins(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            run(coins, QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal) VALUES (?, 'Danmark', 2000)"),
                {highest});
        }
        const QString before = dump(data);
        const QString source = makeExport(QStringLiteral("range-export"), 3);
        try {
            importFiles(data, {source});
            QFAIL("coins were numbered beyond the range");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QString::number(highest))
                         && e.message().endsWith(QLatin1String("; nothing was imported")),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(data), before);
        QVERIFY(!QFileInfo::exists(importNoteFile(data)));
    }

    void importSummaryCountsInSingularAndPlural_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << 1
                             << "Imported 1 coin record (number 7), 1 picture, 1 new country, 1 new regent, 1 new "
                                "alloy; 1 value did not fit as it was";
        QTest::newRow("two") << 2
                             << "Imported 2 coin records (numbers 7 to 8), 2 pictures, 2 new countries, 2 new "
                                "regents, 2 new alloys; 2 values did not fit as they were";
        QTest::newRow("none") << 0
                              << "Imported 0 coin records, 0 pictures, 0 new countries, 0 new regents, 0 new alloys";
    }
    void importSummaryCountsInSingularAndPlural()
    {
        QFETCH(int, n);
        QFETCH(QString, expected);
        ImportReport report;
        report.coins = report.pictures = report.countries = report.regents = report.alloys = n;
        report.firstRegnr = 7;
        report.lastRegnr = 6 + n;
        for (int i = 0; i < n; ++i)
            report.notes << ImportRemark{};
        QCOMPARE(report.summary(), expected);
    }

    // A backup never copies an import half committed: one that was cut off
    // between the files is settled before the reading starts, and while one
    // is running the backup is refused rather than copied half.
    void backupSettlesACutImportAndRefusesARunningOne()
    {
        const QString data = makeCollection(QStringLiteral("cut-backup"));
        const QString oldState = dump(data);
        // The cut: a new country committed, the coin of the same import not.
        qint64 lands = 0;
        qint64 coins = 0;
        {
            db::Connection land(QDir(data).filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadWrite);
            db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            land.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            db::Statement maxLand(land, QStringLiteral("SELECT max(rowid) FROM MontLand"));
            maxLand.step();
            lands = maxLand.columnInt(0);
            db::Statement maxReg(reg, QStringLiteral("SELECT max(rowid) FROM MontReg"));
            maxReg.step();
            coins = maxReg.columnInt(0);
            run(land, QStringLiteral("INSERT INTO MontLand (Land, Enhed1) VALUES ('Atlantis', 'Drakme')"));
        }
        ImportNote note;
        {
            CollectionStore store(data, false);
            note.rows = {{QStringLiteral("MontLand"),
                          {{lands + 1, *rowFingerprint(store, QStringLiteral("MontLand"), lands + 1)}}},
                         {QStringLiteral("MontReg"), {{coins + 1, 0x5eed}}}};
        }
        note.logLines = {{QByteArray(64, 'a'), QStringLiteral("atlantis.csv")}};
        writeImportNote(data, note);
        QVERIFY(dump(data).contains(QLatin1String("Atlantis")));

        {
            const ImportLock running(data);
            const QString refused = path(QStringLiteral("backup-refused"));
            try {
                backupCollection(data, refused);
                QFAIL("a backup was taken while an import was running");
            } catch (const Error &e) {
                QVERIFY2(e.message().contains(QLatin1String("import into this collection is running")),
                         qPrintable(e.message()));
            }
            QVERIFY(!QFileInfo::exists(refused));
            QVERIFY(QFileInfo::exists(importNoteFile(data)));
        }

        const QString backup = path(QStringLiteral("backup-settled"));
        backupCollection(data, backup);
        QCOMPARE(dump(backup), oldState);
        QCOMPARE(dump(data), oldState);
        QVERIFY(!QFileInfo::exists(importNoteFile(data)));
        QVERIFY(!logHas(backup, QByteArray(64, 'a')));
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--import-child") == 0) {
        QCoreApplication app(argc, argv);
        return importChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TestTransferFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_transferfaults.moc"
