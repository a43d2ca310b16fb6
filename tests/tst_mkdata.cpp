// The data-folder maker: the table files it creates, its refusal to touch an
// existing collection, the sample and bulk generators, and the Danish sort key.

#include "collection/generator.h"
#include "collection/schema.h"
#include "collection/transfer/importjournal.h"
#include "platform/base/error.h"
#include "platform/db/danishcollation.h"
#include "platform/db/sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// A table file opened as the program opens it (orv::db::Connection, which
// also registers the collation of the ordered indexes), with short forms of
// the queries the tests ask.
class TableQueries
{
public:
    // Every query of this object runs on the one connection made here. An ATTACH done through
    // exec() therefore stays visible to later queries on the same object, and consistentRows
    // relies on that.
    explicit TableQueries(const QString &path)
        : m_conn(orv::db::Connection::open(path))
    {
    }

    // All rows of a query; each value as QVariant (NULL as an invalid one,
    // a real number as its text). An SQL error gives no rows and sets
    // lastError().
    QList<QVariantList> rows(const QString &sql, const QVariantList &binds = {})
    {
        QList<QVariantList> out;
        // The error is cleared at the start of every call, so lastError() always describes the
        // most recent query and never an earlier one.
        m_error.clear();
        try {
            orv::db::Statement st(*m_conn, sql);
            // Parameters are positional from 1, to match the ?1, ?2 placeholders in the tests'
            // SQL. Each one is bound as text through toString(), so a number passed in arrives as
            // its decimal text.
            for (int i = 0; i < binds.size(); ++i)
                st.bindText(i + 1, binds[i].toString());
            while (st.step()) {
                QVariantList row;
                // The column type is checked in this order: NULL, then integer, then blob.
                // Anything left over, a real or a text value, is read as text.
                for (int c = 0; c < st.columnCount(); ++c) {
                    if (st.columnIsNull(c))
                        row << QVariant();
                    else if (st.columnIsInteger(c))
                        row << QVariant(st.columnInt(c));
                    else if (st.columnIsBlob(c))
                        row << st.columnBlob(c);
                    else
                        row << st.columnText(c);
                }
                out << row;
            }
        } catch (const orv::db::SqliteError &e) {
            m_error = e.message();
        }
        return out;
    }

    // Returns the first column of the first row. When the query gives no rows, gives a row with no
    // columns, or fails, the result is an invalid QVariant.
    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        const auto all = rows(sql, binds);
        return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
    }

    // An invalid QVariant converts to 0. So a failed query or an empty result reads as a count of
    // 0, and callers that expect 0 do not tell these cases apart.
    qint64 count(const QString &sql, const QVariantList &binds = {}) { return value(sql, binds).toLongLong(); }

    // Runs one statement; true when it succeeded.
    bool exec(const QString &sql, const QVariantList &binds = {})
    {
        // The rows are thrown away. Success is judged only by whether rows() recorded an error.
        rows(sql, binds);
        return m_error.isEmpty();
    }

    const QString &lastError() const { return m_error; }

private:
    // Shared ownership: copies of a TableQueries use the same connection, and it lives until the
    // last holder is gone.
    std::shared_ptr<orv::db::Connection> m_conn;
    QString m_error;
};

// The names of the tables in a file, read with nothing but the SQLite C API
// in read-only mode, as the sqlite3 shell or a backup tool would.
QStringList plainTableNames(const QString &path)
{
    // The names come back empty when the file cannot be opened or the query cannot be prepared.
    QStringList names;
    sqlite3 *db = nullptr;
    // Opened read-only, so listing the tables cannot change the file that the test goes on to
    // inspect.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // Only rows of type 'table' are read, so indexes are left out. Sorting by name gives a
        // list that can be compared exactly.
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        // Finalizing and closing are done whether or not the earlier steps succeeded. The SQLite
        // API accepts a null statement here, and it accepts a handle that sqlite3_open_v2 left
        // behind after a failed open.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return names;
}

// Joins a folder and a table file name with the platform's separator.
QString tablePath(const QString &folder, const QString &file)
{
    return QDir(folder).filePath(file);
}

// A digest of every row of the collection's tables, in key order.
QByteArray collectionChecksum(const QString &folder)
{
    // The digest covers the four collection tables only. Config.DB and the tables that keep counts
    // are not part of it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each table is read in the order of its key, so two files with the same rows in a different
    // insertion order give the same digest.
    const std::pair<const char *, const char *> queries[] = {
        {"MontLand.DB", "SELECT * FROM MontLand ORDER BY Land"},
        {"MontRege.DB", "SELECT * FROM MontRege ORDER BY Land, Regent"},
        {"MontLege.DB", "SELECT * FROM MontLege ORDER BY Legering"},
        {"MontReg.DB", "SELECT * FROM MontReg ORDER BY Regnr"},
    };
    for (const auto &[file, sql] : queries) {
        // Each file is opened through TableQueries. A file that cannot be read adds no rows to the
        // digest and does not stop the loop.
        TableQueries db(tablePath(folder, QString::fromLatin1(file)));
        for (const QVariantList &row : db.rows(QString::fromLatin1(sql))) {
            for (const QVariant &v : row) {
                // The type id goes in before the bytes, so the integer 1 and the text "1" give
                // different digests.
                hash.addData(QByteArray::number(v.typeId()));
                // A blob is hashed as its raw bytes. Every other value is hashed as the UTF-8 of
                // its text form.
                hash.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
                // The separators keep field and row boundaries from shifting. Without them the
                // rows ("ab","c") and ("a","bc") would hash alike.
                hash.addData("\x1f");
            }
            hash.addData("\x1e");
        }
    }
    return hash.result();
}

// Hidden files are included and the list is sorted by name. A leftover journal or a stray hidden
// file therefore makes the comparisons of folder contents fail.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Qt Test calls init() before, and cleanup() after, every test function and every data row. Each
// run therefore starts with an empty temporary folder. Functions that have a _data twin run once
// per row of that table.
class TestMkdata : public QObject
{
    Q_OBJECT

private:
    // Resetting it in cleanup() removes the temporary folder and everything the test left in it.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_folder; // "Data" inside the temporary folder, not yet created

    // Creates the collection in m_folder and returns that path, so a call can be nested as in
    // fillDemo(madeCollection()). Like createCollection, it throws orv::Error when a table file is
    // already there.
    QString madeCollection()
    {
        orv::collection::createCollection(m_folder);
        return m_folder;
    }

    // Runs the program; returns the exit code, or -1 when it crashed.
    int runMkdata(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess process;
        // ORV_MKDATA_EXE must be defined by the build with the path of the program under test.
        process.start(QStringLiteral(ORV_MKDATA_EXE), args);
        // The program gets up to 120000 ms, which is two minutes. On a timeout the result is -2
        // and no output is read, so any comparison with an exit code of 0, 1 or 2 fails.
        if (!process.waitForFinished(120000))
            return -2;
        if (out)
            *out = QString::fromLocal8Bit(process.readAllStandardOutput());
        if (err)
            *err = QString::fromLocal8Bit(process.readAllStandardError());
        // An abnormal exit, such as a crash, gives -1, so it is never taken for exit code 0.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Any kind other than "demo" means the bulk generator with 2500 coins and its default seed.
    void fill(const QString &kind, const QString &folder)
    {
        if (kind == QLatin1String("demo"))
            orv::collection::fillDemo(folder);
        else
            orv::collection::fillCoins(folder, 2500);
    }

private slots:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The Data folder is only named here, not created. This lets the command-line tests check
        // that a refused run leaves no folder behind.
        m_folder = QDir(m_tmp->path()).filePath(QStringLiteral("Data"));
    }

    void cleanup() { m_tmp.reset(); }

    // --- the empty collection --------------------------------------------

    void createsTables_data()
    {
        // Each row names a table file, the one table it must hold, and fields that table must
        // have. Extra fields are allowed.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("countries") << "MontLand.DB"
                                   << "MontLand" << QStringList{"Land", "Enhed1", "Enhed2", "Notater"};
        QTest::newRow("regents") << "MontRege.DB"
                                 << "MontRege" << QStringList{"Land", "Regent"};
        QTest::newRow("alloys") << "MontLege.DB"
                                << "MontLege" << QStringList{"Legering"};
        QTest::newRow("coins") << "MontReg.DB"
                               << "MontReg"
                               << QStringList{"Regnr",     "Land",    "Aarstal",     "Regent",      "Legering",
                                              "Jubilaeum", "Antal",   "Paalydende1", "Paalydende2", "Vaerdi1",
                                              "Notater1",  "Version", "Motiv",       "Billede",     "Billede2"};
        QTest::newRow("settings") << "Config.DB"
                                  << "Config" << QStringList{"H_Main", "W_Main", "Sprog"};
    }

    void createsTables()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(QStringList, fields);

        madeCollection();
        // Whichever row runs, making the collection must produce exactly these five files and
        // nothing else beside them.
        QCOMPARE(entries(m_folder),
                 QStringList({"Config.DB", "MontLand.DB", "MontLege.DB", "MontReg.DB", "MontRege.DB"}));

        // One table per file, readable without any of our code; beside it
        // only the counts the file keeps of its rows.
        QStringList tables = plainTableNames(tablePath(m_folder, file));
        // For the table MontReg the pattern is ^MontRegTally(Stash|_.+)?$. It matches
        // MontRegTally, MontRegTallyStash and MontRegTally_Land, but not a table merely beginning
        // with those letters. The matches are removed, so what remains must be the one table.
        const QStringList tallies
            = tables.filter(QRegularExpression(QStringLiteral("^%1Tally(Stash|_.+)?$").arg(table)));
        for (const QString &tally : tallies)
            tables.removeOne(tally);
        QCOMPARE(tables, QStringList{table});
        // Only the coins file has count tables, seven of them. The other files must have none.
        QCOMPARE(tallies.size(), table == QLatin1String("MontReg") ? 7 : 0);

        TableQueries db(tablePath(m_folder, file));
        QStringList columns;
        for (const QVariantList &row : db.rows(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {table}))
            columns << row.first().toString();
        for (const QString &field : fields)
            QVERIFY2(columns.contains(field), qPrintable(field));
        // A sound file answers integrity_check with a single row, "ok".
        QCOMPARE(db.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
    }

    void createsIndexes_data()
    {
        // Each row names an index on MontReg, the column it must start with, and the collation of
        // that column.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("firstKey");
        QTest::addColumn<QString>("collation");
        QTest::newRow("IndexLand") << "IndexLand"
                                   << "Land"
                                   << "DANISH";
        QTest::newRow("IndexRegent") << "IndexRegent"
                                     << "Regent"
                                     << "DANISH";
        QTest::newRow("IndexAar") << "IndexAar"
                                  << "Aarstal"
                                  << "BINARY";
        QTest::newRow("IndexLeger") << "IndexLeger"
                                    << "Legering"
                                    << "DANISH";
    }

    void createsIndexes()
    {
        QFETCH(QString, index);
        QFETCH(QString, firstKey);
        QFETCH(QString, collation);

        TableQueries db(tablePath(madeCollection(), QStringLiteral("MontReg.DB")));
        // The index must exist, and it must be built on MontReg.
        QCOMPARE(db.value("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1", {index}).toString(),
                 QStringLiteral("MontReg"));
        const auto keys = db.rows(
            QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"), {index});
        // At least two key columns are needed: the listed field and the Regnr that follows it.
        QVERIFY(keys.size() >= 2);
        // The first key is compared as the pair of its name and its collation, for example Land
        // with DANISH.
        QCOMPARE(keys.at(0), QVariantList({firstKey, collation}));
        // Regnr as the next key makes the order total.
        QCOMPARE(keys.at(1).first().toString(), QStringLiteral("Regnr"));
    }

    void createsSettingsRow()
    {
        TableQueries db(tablePath(madeCollection(), QStringLiteral("Config.DB")));
        // The settings table must hold exactly one row, with height 768, width 1024 and Sprog -1.
        const auto rows = db.rows(QStringLiteral("SELECT H_Main, W_Main, Sprog FROM Config"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), QVariantList({qint64(768), qint64(1024), qint64(-1)}));
    }

    void createsEmptyTables()
    {
        madeCollection();
        for (const QString &table : {QStringLiteral("MontLand"), QStringLiteral("MontRege"), QStringLiteral("MontLege"),
                                     QStringLiteral("MontReg")}) {
            // Each table sits in a file named after it, for example MontLand in MontLand.DB.
            TableQueries db(tablePath(m_folder, table + QStringLiteral(".DB")));
            QCOMPARE(db.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0);
        }
    }

    // Text fields take their width in characters (Danish letters count as
    // one), and the table refuses one more.
    void fieldWidths_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        // When this is not empty, each column named here is filled with 'x'.
        QTest::addColumn<QString>("otherColumns"); // keys the row needs besides the field
        // An empty otherColumns means the field alone makes a valid row.
        QTest::newRow("MontLand.Land") << "MontLand"
                                       << "Land" << 60 << "";
        QTest::newRow("MontLand.Enhed1") << "MontLand"
                                         << "Enhed1" << 30 << "Land";
        QTest::newRow("MontLand.Enhed2") << "MontLand"
                                         << "Enhed2" << 30 << "Land";
        QTest::newRow("MontRege.Land") << "MontRege"
                                       << "Land" << 60 << "Regent";
        QTest::newRow("MontRege.Regent") << "MontRege"
                                         << "Regent" << 60 << "Land";
        QTest::newRow("MontLege.Legering") << "MontLege"
                                           << "Legering" << 60 << "";
        QTest::newRow("MontReg.Land") << "MontReg"
                                      << "Land" << 60 << "";
        QTest::newRow("MontReg.Regent") << "MontReg"
                                        << "Regent" << 60 << "";
        QTest::newRow("MontReg.Legering") << "MontReg"
                                          << "Legering" << 60 << "";
        QTest::newRow("MontReg.Jubilaeum") << "MontReg"
                                           << "Jubilaeum" << 3 << "";
        QTest::newRow("MontReg.Paalydende1") << "MontReg"
                                             << "Paalydende1" << 20 << "";
        QTest::newRow("MontReg.Paalydende2") << "MontReg"
                                             << "Paalydende2" << 20 << "";
        QTest::newRow("MontReg.Vaerdi1") << "MontReg"
                                         << "Vaerdi1" << 2 << "";
        QTest::newRow("MontReg.Version") << "MontReg"
                                         << "Version" << 60 << "";
        QTest::newRow("MontReg.Motiv") << "MontReg"
                                       << "Motiv" << 120 << "";
    }

    void fieldWidths()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, width);
        QFETCH(QString, otherColumns);

        TableQueries db(tablePath(madeCollection(), table + QStringLiteral(".DB")));
        // For MontLand.Enhed1 the columns are "Enhed1,Land" and the parameters are "?1, 'x'". The
        // statement becomes INSERT INTO MontLand (Enhed1,Land) VALUES (?1, 'x').
        const QString columns = otherColumns.isEmpty() ? field : field + QLatin1Char(',') + otherColumns;
        const QString params = otherColumns.isEmpty() ? QStringLiteral("?1") : QStringLiteral("?1, 'x'");
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, params);

        // The width the collection code reports for the field must equal the width the table
        // enforces.
        QCOMPARE(orv::collection::textWidth(table, field), width);
        // A full width of 'ø' takes two UTF-8 bytes per character. For width 60 that is 120 bytes,
        // so it can only be accepted if the limit counts characters.
        QVERIFY2(db.exec(insert, {QString(width, QChar(u'ø'))}), qPrintable(db.lastError()));
        // One character more is refused, even in plain ASCII letters.
        QVERIFY(!db.exec(insert, {QString(width + 1, QChar(u'a'))}));
        // The second insert repeats 'x' in the other columns. Requiring CHECK in the message makes
        // sure the refusal comes from the width check and not from another constraint.
        QVERIFY2(db.lastError().contains(QLatin1String("CHECK")), qPrintable(db.lastError()));
    }

    // A collection made by the first table definitions (its files carry no
    // version) opens with today's widths: every row, every byte of it, kept;
    // the indexes back; the version set; a second upgrade changes nothing. A
    // failing upgrade leaves the file as it was.
    void upgradesEarlierCollection()
    {
        // Connection::create is given file paths inside the folder, so the folder has to exist
        // first.
        QVERIFY(QDir().mkpath(m_folder));
        // The definitions as the first version of the program wrote them.
        const QList<std::pair<QString, QString>> earlier = {
            {"Config.DB", "CREATE TABLE Config (H_Main INTEGER, W_Main INTEGER, Sprog INTEGER);"
                          "INSERT INTO Config VALUES (700, 900, 2);"},
            {"MontLand.DB", "CREATE TABLE MontLand (Land VARCHAR(30) CHECK (length(Land) <= 30) PRIMARY KEY, "
                            "Enhed1 VARCHAR(20) CHECK (length(Enhed1) <= 20), Enhed2 VARCHAR(20) CHECK "
                            "(length(Enhed2) <= 20), Notater TEXT);"
                            "CREATE INDEX PrimaryOrder ON MontLand (Land COLLATE DANISH);"
                            "INSERT INTO MontLand VALUES ('Danmark', 'Krone', 'Øre', 'Noter om mønter');"
                            "INSERT INTO MontLand VALUES ('Sydafrikanske Republik 123456', 'Rand', 'Cent', NULL);"},
            {"MontRege.DB", "CREATE TABLE MontRege (Land VARCHAR(30) CHECK (length(Land) <= 30), Regent VARCHAR(40) "
                            "CHECK (length(Regent) <= 40), PRIMARY KEY (Land, Regent));"
                            "CREATE INDEX PrimaryOrder ON MontRege (Land COLLATE DANISH, Regent COLLATE DANISH);"
                            "INSERT INTO MontRege VALUES ('Danmark', 'Christian IX');"},
            {"MontLege.DB", "CREATE TABLE MontLege (Legering VARCHAR(30) CHECK (length(Legering) <= 30) PRIMARY KEY);"
                            "CREATE INDEX PrimaryOrder ON MontLege (Legering COLLATE DANISH);"
                            "INSERT INTO MontLege VALUES ('Sølv');"},
            {"MontReg.DB",
             "CREATE TABLE MontReg (Regnr INTEGER PRIMARY KEY, Land VARCHAR(30) CHECK (length(Land) <= 30), Aarstal "
             "INTEGER, Regent VARCHAR(40) CHECK (length(Regent) <= 40), Legering VARCHAR(30) CHECK (length(Legering) "
             "<= 30), Jubilaeum VARCHAR(3) CHECK (length(Jubilaeum) <= 3), Antal INTEGER, Paalydende1 VARCHAR(10) "
             "CHECK (length(Paalydende1) <= 10), Paalydende2 VARCHAR(10) CHECK (length(Paalydende2) <= 10), Vaerdi1 "
             "VARCHAR(2) CHECK (length(Vaerdi1) <= 2), Version VARCHAR(40) CHECK (length(Version) <= 40), Motiv "
             "VARCHAR(60) CHECK (length(Motiv) <= 60), Notater1 TEXT, Billede BLOB, Billede2 BLOB);"
             "CREATE INDEX IndexLand ON MontReg (Land COLLATE DANISH, Regnr, Jubilaeum);"
             "CREATE INDEX IndexRegent ON MontReg (Regent COLLATE DANISH, Regnr, Jubilaeum);"
             "CREATE INDEX IndexAar ON MontReg (Aarstal, Regnr, Jubilaeum);"
             "CREATE INDEX IndexLeger ON MontReg (Legering COLLATE DANISH, Regnr, Jubilaeum);"
             "CREATE INDEX MontRegLand ON MontReg (Land);"
             "CREATE INDEX MontRegRegent ON MontReg (Regent);"
             "CREATE INDEX MontRegLegering ON MontReg (Legering);"
             "INSERT INTO MontReg VALUES (1, 'Danmark', 1875, 'Christian IX', 'Sølv', 'Nej', 2, '1/2', '50', '1+', "
             "'v1', 'Løve', 'Bemærkning', x'89504e470d0a1a0a00ff', NULL);"
             "INSERT INTO MontReg VALUES (2, 'Danmark', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
             "NULL, NULL, x'ffd8ffe000');"},
        };
        // Lists every value of a file's table in rowid order, each as the hex of its bytes and
        // NULL as the word NULL. A blob such as x'89504e470d0a1a0a00ff' must therefore come back
        // byte for byte.
        auto everything = [this](const QString &file) {
            TableQueries db(tablePath(m_folder, file));
            const QString table = QFileInfo(file).completeBaseName();
            QStringList out;
            for (const QVariantList &row : db.rows(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
                for (const QVariant &value : row)
                    out << (value.isNull() ? QStringLiteral("NULL") : QString::fromLatin1(value.toByteArray().toHex()));
            }
            return out;
        };
        QHash<QString, QStringList> before;
        for (const auto &[file, sql] : earlier) {
            // Each file gets its old definitions and rows, and their listing is recorded before
            // any upgrade runs.
            orv::db::Connection::create(tablePath(m_folder, file))->exec(sql);
            before[file] = everything(file);
        }
        // A failing upgrade: the name the old table steps aside to is taken.
        {
            TableQueries db(tablePath(m_folder, "MontReg.DB"));
            // Taking the name MontReg_earlier makes the upgrade of MontReg.DB fail partway.
            QVERIFY(db.exec("CREATE TABLE MontReg_earlier (x)"));
        }
        QVERIFY_THROWS_EXCEPTION(orv::Error, orv::collection::upgradeCollection(m_folder));
        {
            TableQueries db(tablePath(m_folder, "MontReg.DB"));
            // After the failure the file still has user_version 0 and its old definition, with
            // Motiv at 60. Nothing of the new definitions is left behind.
            QCOMPARE(db.rows("PRAGMA user_version").at(0).at(0).toInt(), 0);
            QVERIFY(db.rows("SELECT sql FROM sqlite_master WHERE name = 'MontReg'")
                        .at(0)
                        .at(0)
                        .toString()
                        .contains("Motiv VARCHAR(60)"));
            // The blocking table is dropped so that the next upgrade can succeed.
            QVERIFY(db.exec("DROP TABLE MontReg_earlier"));
        }
        QCOMPARE(everything("MontReg.DB"), before["MontReg.DB"]);

        // After the real upgrade every file keeps its rows unchanged, carries kSchemaVersion, and
        // passes integrity_check.
        orv::collection::upgradeCollection(m_folder);
        for (const auto &[file, sql] : earlier) {
            Q_UNUSED(sql);
            QCOMPARE(everything(file), before[file]);
            TableQueries db(tablePath(m_folder, file));
            QCOMPARE(db.rows("PRAGMA user_version").at(0).at(0).toInt(), orv::collection::kSchemaVersion);
            QCOMPARE(db.rows("PRAGMA integrity_check").at(0).at(0).toString(), QString("ok"));
        }
        // Today's definitions, indexes included, exactly as a new collection has them.
        QTemporaryDir fresh;
        orv::collection::createCollection(fresh.path());
        for (const QString &file : orv::collection::tableFiles()) {
            // sqlite_master is compared in full, including the text of each definition. Old extra
            // indexes such as MontRegLand must be gone, and every index of a new collection must
            // be present.
            const QString schema = "SELECT type, name, sql FROM sqlite_master ORDER BY type, name";
            QCOMPARE(TableQueries(tablePath(m_folder, file)).rows(schema),
                     TableQueries(tablePath(fresh.path(), file)).rows(schema));
        }
        TableQueries land(tablePath(m_folder, "MontLand.DB"));
        // This 32-character name would break the old limit of 30 for Land. Accepting it shows the
        // new width is in force.
        QVERIFY2(land.exec("INSERT INTO MontLand (Land) VALUES (?1)", {QString("Saint Vincent and the Grenadines")}),
                 qPrintable(land.lastError()));
        // Upgraded once: a second run changes nothing.
        const QStringList upgraded = everything("MontReg.DB");
        // The second upgrade runs on a file that already has the current version. Its rows must
        // not change.
        orv::collection::upgradeCollection(m_folder);
        QCOMPARE(everything("MontReg.DB"), upgraded);
    }

    // --- refusing an existing collection ---------------------------------

    void refusesExistingFile_data()
    {
        QTest::addColumn<QString>("file");
        // One row per table file, so the refusal is checked for each file on its own.
        for (const QString &file : orv::collection::tableFiles())
            QTest::newRow(qPrintable(file)) << file;
    }

    void refusesExistingFile()
    {
        QFETCH(QString, file);

        QVERIFY(QDir().mkpath(m_folder));
        // The content is not a database, so any attempt to open and rewrite the file as a table
        // file would change these bytes.
        const QByteArray original("an older collection's table, not to be touched\n\x01\x02", 50);
        {
            QFile existing(tablePath(m_folder, file));
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write(original);
        }

        // The library call refuses before it writes anything.
        QVERIFY_THROWS_EXCEPTION(orv::Error, orv::collection::createCollection(m_folder));

        // All three ways of running the program, empty, demo and bulk, must refuse with exit code
        // 1. The error must name the file that is already there.
        for (const QStringList &args :
             {QStringList{m_folder}, QStringList{"--demo", m_folder}, QStringList{"--coins", "10", m_folder}}) {
            QString err;
            QCOMPARE(runMkdata(args, nullptr, &err), 1);
            QVERIFY2(err.contains(file) && err.contains(QLatin1String("already exists")), qPrintable(err));
        }

        // The folder must still hold only the planted file, with no other table file created next
        // to it, and that file must keep its bytes.
        QCOMPARE(entries(m_folder), QStringList{file});
        QFile existing(tablePath(m_folder, file));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), original);
    }

    // --- the command line --------------------------------------------------

    void commandLineErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // FOLDER is a placeholder that is swapped for the temporary path before the run.
        QTest::newRow("nothing") << QStringList{} << "no folder given";
        QTest::newRow("only an option") << QStringList{"--demo"} << "no folder given";
        QTest::newRow("count missing") << QStringList{"FOLDER", "--coins"} << "--coins needs a number";
        QTest::newRow("count not a number") << QStringList{"--coins", "many", "FOLDER"} << "--coins needs a number";
        // A negative count is refused with the same message as a count that is not a number.
        QTest::newRow("count negative") << QStringList{"--coins", "-5", "FOLDER"} << "--coins needs a number";
        QTest::newRow("both fills") << QStringList{"--demo", "--coins", "5", "FOLDER"} << "either --demo or --coins";
        QTest::newRow("demo twice") << QStringList{"--demo", "--demo", "FOLDER"} << "either --demo or --coins";
        QTest::newRow("unknown option") << QStringList{"--example", "FOLDER"} << "unknown option --example";
        QTest::newRow("two folders") << QStringList{"FOLDER", "FOLDER2"} << "one folder only";
    }

    void commandLineErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);

        // replaceInStrings replaces substrings, so "FOLDER2" becomes m_folder + "2" and not
        // m_folder.
        args.replaceInStrings(QStringLiteral("FOLDER"), m_folder);
        QString out, err;
        // Usage errors exit with 2, which sets them apart from exit 1, used when a collection is
        // already there.
        QCOMPARE(runMkdata(args, &out, &err), 2);
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("Usage: orvinta-mkdata [--demo | --coins N] FOLDER")), qPrintable(err));
        // A refused command line prints nothing on standard output and creates neither folder.
        QVERIFY(out.isEmpty());
        QVERIFY(!QFileInfo::exists(m_folder));
        QVERIFY(!QFileInfo::exists(m_folder + QLatin1Char('2')));
    }

    void commandLineHelp()
    {
        QString out;
        // Help goes to standard output and exits 0, unlike a usage error.
        QCOMPARE(runMkdata({QStringLiteral("--help")}, &out), 0);
        QVERIFY(out.startsWith(QLatin1String("Usage: orvinta-mkdata [--demo | --coins N] FOLDER")));
    }

    // The check finds what lies between the files as well as what is in
    // them: counts changed by hand, an import cut off before it finished,
    // coins whose country is missing. --repair makes the counts again and
    // settles the import, changing no coin; coins without their country it
    // only reports.
    void checkFindsFaultsAndRepairsWhatItCan_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("cutOffImport");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("repairable");
        // The fault lines are matched as substrings of the check's standard output.
        const QString countsWrong = QStringLiteral("MontReg.DB: the counts kept with the table are wrong");
        const QString cutOff = QStringLiteral("Import.pending: an import was cut off before it finished");
        // The damage is SQL run straight on MontReg.DB, after a first check has found the
        // collection sound.
        QTest::newRow("the total changed by hand")
            << QStringLiteral("UPDATE MontRegTally SET n = n + 5") << false << QStringList{countsWrong} << true;
        QTest::newRow("a country's count changed by hand")
            << QStringLiteral("UPDATE MontRegTally_Land SET n = 1 WHERE value = 'Danmark'") << false
            << QStringList{countsWrong} << true;
        // There is no SQL damage here. Only the note of an unfinished import is written.
        QTest::newRow("an import cut off") << QString() << true << QStringList{cutOff} << true;
        // Coins 1 and 2 name a country that MontLand.DB does not hold, and coin 3 has no country
        // at all. All three count, which gives "3 coins".
        QTest::newRow("coins without their country")
            << QStringLiteral("UPDATE MontReg SET Land = 'Atlantis' WHERE Regnr <= 2; "
                              "UPDATE MontReg SET Land = NULL WHERE Regnr = 3")
            << false << QStringList{QStringLiteral("MontReg.DB: 3 coins without their country in MontLand.DB")}
            << false;
        // An empty Land also counts as a coin without its country. The singular form of the
        // message is used for one coin.
        QTest::newRow("a coin without its country")
            << QStringLiteral("UPDATE MontReg SET Land = '' WHERE Regnr = 4") << false
            << QStringList{QStringLiteral("MontReg.DB: 1 coin without its country in MontLand.DB")} << false;
        // Repair can settle the counts and the import, but the missing country stays. So this row
        // is not repairable.
        QTest::newRow("all at once")
            << QStringLiteral("UPDATE MontRegTally SET n = n - 1; UPDATE MontReg SET Land = 'Atlantis' WHERE Regnr = 5")
            << true
            << QStringList{countsWrong, cutOff, QStringLiteral("MontReg.DB: 1 coin without its country in MontLand.DB")}
            << false;
    }
    void checkFindsFaultsAndRepairsWhatItCan()
    {
        QFETCH(QString, damage);
        QFETCH(bool, cutOffImport);
        QFETCH(QStringList, faults);
        QFETCH(bool, repairable);
        madeCollection();
        {
            // Two countries and six coins are written through plain connections. The connections
            // close at the end of this block, before the program runs.
            orv::db::Connection lands(tablePath(m_folder, QStringLiteral("MontLand.DB")),
                                      orv::db::Connection::Access::ReadWrite);
            lands.exec(QStringLiteral("INSERT INTO MontLand (Land) VALUES ('Danmark'), ('Norge')"));
            orv::db::Connection coins(tablePath(m_folder, QStringLiteral("MontReg.DB")),
                                      orv::db::Connection::Access::ReadWrite);
            coins.exec(QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal) VALUES (1, 'Danmark', 1900), "
                                      "(2, 'Danmark', 1901), (3, 'Norge', 1900), (4, 'Norge', NULL), "
                                      "(5, 'Danmark', 1902), (6, 'Norge', 1903)"));
        }
        QString out, err;
        // The first check must pass, so the inserts alone leave nothing for the check to report.
        // Every fault found later comes from the damage.
        QCOMPARE(runMkdata({QStringLiteral("check"), m_folder}, &out, &err), 0);
        {
            // As another program, or a killed import, would leave them.
            orv::db::Connection coins(tablePath(m_folder, QStringLiteral("MontReg.DB")),
                                      orv::db::Connection::Access::ReadWrite);
            if (!damage.isEmpty())
                coins.exec(damage);
        }
        // A default ImportNote, written as a file in the folder, is enough for the check to see an
        // import that was cut off.
        if (cutOffImport)
            orv::transfer::writeImportNote(m_folder, orv::transfer::ImportNote{});
        // The digest leaves out the count tables. Repairing the counts therefore must not change
        // it, while any change to a coin, country, regent or alloy would.
        const QByteArray coinsBefore = collectionChecksum(m_folder);

        // A damaged collection exits 1. Each expected fault appears on standard output, and "is
        // damaged" appears on standard error.
        QCOMPARE(runMkdata({QStringLiteral("check"), m_folder}, &out, &err), 1);
        for (const QString &fault : faults)
            QVERIFY2(out.contains(fault), qPrintable(out));
        QVERIFY2(err.contains(QLatin1String("is damaged")), qPrintable(err));

        // --repair exits 0 only when nothing it cannot mend remains. In this test that means no
        // coin is missing its country.
        QCOMPARE(runMkdata({QStringLiteral("check"), m_folder, QStringLiteral("--repair")}, &out, &err),
                 repairable ? 0 : 1);
        // In every case, including the rows that cannot be repaired, the import note is gone after
        // repair.
        QVERIFY(!QFileInfo::exists(orv::transfer::importNoteFile(m_folder)));
        QCOMPARE(collectionChecksum(m_folder), coinsBefore);
        // A fresh check afterwards reports neither counts nor import. Only the missing countries
        // remain, and only in the rows that cannot be repaired.
        QCOMPARE(runMkdata({QStringLiteral("check"), m_folder}, &out, &err), repairable ? 0 : 1);
        QVERIFY2(!out.contains(QLatin1String("counts kept with the table are wrong")), qPrintable(out));
        QVERIFY2(!out.contains(QLatin1String("Import.pending")), qPrintable(out));
        QCOMPARE(out.contains(QLatin1String("without")), !repairable);
    }

    void commandLineCreates_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("minCoins");
        QTest::addColumn<int>("maxCoins");
        // minCoins and maxCoins bound the number of coins in MontReg after the run. For the demo
        // the number is only known to lie between 20 and 40.
        QTest::newRow("empty") << QStringList{} << 0 << 0;
        QTest::newRow("coins") << QStringList{"--coins", "75"} << 75 << 75;
        // The option may follow the folder, and a count of 0 is accepted.
        QTest::newRow("coins, option last") << QStringList{"FOLDER", "--coins", "0"} << 0 << 0;
        QTest::newRow("demo") << QStringList{"--demo"} << 20 << 40;
    }

    void commandLineCreates()
    {
        QFETCH(QStringList, options);
        QFETCH(int, minCoins);
        QFETCH(int, maxCoins);

        QStringList args = options;
        // FOLDER is appended when the row does not place it, so in most rows the folder comes
        // last.
        if (!args.contains(QLatin1String("FOLDER")))
            args << QStringLiteral("FOLDER");
        args.replaceInStrings(QStringLiteral("FOLDER"), m_folder);
        QString err;
        QCOMPARE(runMkdata(args, nullptr, &err), 0);

        // Whatever the fill, the folder holds the five table files.
        QCOMPARE(entries(m_folder).size(), 5);
        TableQueries coins(tablePath(m_folder, QStringLiteral("MontReg.DB")));
        const qint64 n = coins.count("SELECT count(*) FROM MontReg");
        QVERIFY2(n >= minCoins && n <= maxCoins, qPrintable(QString::number(n)));
        TableQueries config(tablePath(m_folder, QStringLiteral("Config.DB")));
        QCOMPARE(config.count("SELECT count(*) FROM Config"), 1);
    }

    // --- the generators ------------------------------------------------------

    void demoCollection()
    {
        orv::collection::fillDemo(madeCollection());

        TableQueries lands(tablePath(m_folder, QStringLiteral("MontLand.DB")));
        TableQueries coins(tablePath(m_folder, QStringLiteral("MontReg.DB")));
        // Sorted with the DANISH collation, as the country list is shown.
        const auto countries = lands.rows(QStringLiteral("SELECT Land FROM MontLand ORDER BY Land COLLATE DANISH"));
        // The demo holds six to eight countries.
        QVERIFY(countries.size() >= 6 && countries.size() <= 8);

        // The country list opens on the first country; it has coins to show.
        const QString first = countries.first().first().toString();
        QVERIFY2(coins.count("SELECT count(*) FROM MontReg WHERE Land = ?1", {first}) > 0, qPrintable(first));

        // Danish letters come after Z, so such a country closes the list.
        const QString last = countries.last().first().toString();
        // With Danish order the last country starts with Æ, Ø or Å.
        QVERIFY2(QStringLiteral("ÆØÅ").contains(last.at(0)), qPrintable(last));

        const qint64 n = coins.count("SELECT count(*) FROM MontReg");
        QVERIFY(n >= 25 && n <= 40);
        // With n distinct Regnr values, a minimum of 1 and a maximum of n, the numbers run 1..n
        // without gaps. With n = 30, the values are exactly 1 to 30.
        QCOMPARE(coins.count("SELECT count(DISTINCT Regnr) FROM MontReg"), n);
        QCOMPARE(coins.count("SELECT min(Regnr) FROM MontReg"), 1);
        QCOMPARE(coins.count("SELECT max(Regnr) FROM MontReg"), n);

        // Every country has coins, and every unit and alloy shows somewhere.
        QCOMPARE(coins.count("SELECT count(DISTINCT Land) FROM MontReg"), qint64(countries.size()));
        // A face value containing a slash is a fraction, for example '1/2'.
        QVERIFY(coins.count("SELECT count(*) FROM MontReg WHERE Paalydende1 LIKE '%/%' OR Paalydende2 LIKE '%/%'") > 0);
        QVERIFY(coins.count("SELECT count(*) FROM MontReg WHERE Jubilaeum = 'Ja'") > 0);
        QVERIFY(coins.count("SELECT count(*) FROM MontReg WHERE Notater1 <> ''") > 0);
    }

    void demoPictures()
    {
        orv::collection::fillDemo(madeCollection());

        TableQueries coins(tablePath(m_folder, QStringLiteral("MontReg.DB")));
        const auto rows = coins.rows(QStringLiteral("SELECT Regnr, Billede, Billede2 FROM MontReg ORDER BY Regnr"));
        QVERIFY(!rows.isEmpty());
        for (const QVariantList &row : rows) {
            // Each coin carries two pictures, in Billede and Billede2. They must differ from each
            // other.
            const QByteArray obverseBytes = row.at(1).toByteArray();
            const QByteArray reverseBytes = row.at(2).toByteArray();
            // Both pictures must begin with the PNG signature.
            QVERIFY2(obverseBytes.startsWith("\x89PNG"), qPrintable(row.at(0).toString()));
            QVERIFY2(reverseBytes.startsWith("\x89PNG"), qPrintable(row.at(0).toString()));
            QVERIFY(obverseBytes != reverseBytes);
            for (const QByteArray &bytes : {obverseBytes, reverseBytes}) {
                const QImage image = QImage::fromData(bytes);
                QVERIFY(!image.isNull());
                // Every picture is 200 by 200 pixels.
                QCOMPARE(image.size(), QSize(200, 200));
                // A round coin: solid in the middle, clear in the corners.
                QCOMPARE(qAlpha(image.pixel(100, 100)), 255);
                QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
                QCOMPARE(qAlpha(image.pixel(197, 2)), 0);
            }
        }
    }

    void coinPictureFollowsAlloy_data()
    {
        QTest::addColumn<QString>("alloy");
        // True marks the alloys whose picture should come out warm rather than grey.
        QTest::addColumn<bool>("coloured"); // warm metal rather than grey
        QTest::newRow("gold") << "Guld" << true;
        QTest::newRow("copper") << "Kobber" << true;
        QTest::newRow("bronze") << "Bronze" << true;
        QTest::newRow("silver") << "Sølv" << false;
        QTest::newRow("cupronickel") << "Kobbernikkel" << false;
    }

    void coinPictureFollowsAlloy()
    {
        QFETCH(QString, alloy);
        QFETCH(bool, coloured);

        // Only the alloy changes between rows. The other fields stay the same, so any change of
        // colour comes from the alloy.
        orv::collection::CoinArt art;
        art.country = QStringLiteral("Danmark");
        art.regent = QStringLiteral("Christian X");
        art.alloy = alloy;
        art.year = 1924;
        art.value = QStringLiteral("2");
        art.unit = QStringLiteral("Kroner");
        const QImage image = QImage::fromData(orv::collection::drawCoinPng(art, false));
        QVERIFY(!image.isNull());
        // A point of the plain field between the wreath and the value.
        const QColor field = image.pixelColor(62, 95);
        // Warm means red exceeds blue by more than 40. Red 200 with blue 150 gives 50, which is
        // warm. A grey, where red and blue are about equal, gives nearly 0.
        const bool warm = field.red() - field.blue() > 40;
        QCOMPARE(warm, coloured);
    }

    void bulkCollection()
    {
        const int count = 2500;
        orv::collection::fillCoins(madeCollection(), count);

        TableQueries coins(tablePath(m_folder, QStringLiteral("MontReg.DB")));
        TableQueries lands(tablePath(m_folder, QStringLiteral("MontLand.DB")));
        TableQueries regents(tablePath(m_folder, QStringLiteral("MontRege.DB")));
        // The bulk fill writes exactly the requested number of coins, numbered 1..count without
        // gaps.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg"), count);
        QCOMPARE(coins.count("SELECT count(DISTINCT Regnr) FROM MontReg"), count);
        QCOMPARE(coins.count("SELECT min(Regnr) FROM MontReg"), 1);
        QCOMPARE(coins.count("SELECT max(Regnr) FROM MontReg"), count);
        // Every year lies in 1800..2020, and every quantity is present and at least 1.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE Aarstal NOT BETWEEN 1800 AND 2020"), 0);
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE Aarstal IS NULL OR Antal IS NULL OR Antal < 1"), 0);
        // The bulk generator writes no pictures.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE Billede IS NOT NULL OR Billede2 IS NOT NULL"), 0);
        // The years spread over the whole range.
        QVERIFY(coins.count("SELECT min(Aarstal) FROM MontReg") < 1820);
        QVERIFY(coins.count("SELECT max(Aarstal) FROM MontReg") > 2000);

        const qint64 countries = lands.count("SELECT count(*) FROM MontLand");
        // About sixty countries, from 55 to 65.
        QVERIFY2(countries >= 55 && countries <= 65, qPrintable(QString::number(countries)));
        QCOMPARE(coins.count("SELECT count(DISTINCT Land) FROM MontReg"), countries);
        // GLOB is case-sensitive, so both capital and small Danish letters are listed. At least
        // three country names contain one.
        QVERIFY(lands.count("SELECT count(*) FROM MontLand WHERE Land GLOB '*[ÆØÅæøå]*'") >= 3);
        // Every country has regents, and every country has coins.
        QCOMPARE(regents.count("SELECT count(DISTINCT Land) FROM MontRege"), countries);
        // More than half of the coins carry notes. For 2500 coins that means more than 1250.
        QVERIFY(coins.count("SELECT count(*) FROM MontReg WHERE Notater1 <> ''") > count / 2);
    }

    // The rows of both generators hang together: every coin's country,
    // regent and alloy is in its list, and the coded fields hold their codes.
    void consistentRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("demo") << "demo";
        QTest::newRow("coins") << "coins";
    }

    void consistentRows()
    {
        QFETCH(QString, kind);
        // The fill runs on a newly made collection, so the demo and the bulk rows start from the
        // same empty state.
        fill(kind, madeCollection());

        TableQueries coins(tablePath(m_folder, QStringLiteral("MontReg.DB")));
        for (const char *file : {"MontLand.DB", "MontRege.DB", "MontLege.DB"}) {
            const QString path = tablePath(m_folder, QString::fromLatin1(file));
            // Each file is attached under its name without ".DB", so MontLand.DB becomes the
            // schema MontLand and its table reads as MontLand.MontLand. The attachments stay on
            // this connection for the queries below.
            QVERIFY(coins.exec(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QString::fromLatin1(file).chopped(3)),
                               {path}));
        }
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE Land NOT IN (SELECT Land FROM MontLand.MontLand)"), 0);
        // Every coin's pair of country and regent must appear in MontRege.DB, not only the
        // regent's name somewhere.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg r WHERE NOT EXISTS (SELECT 1 FROM MontRege.MontRege g "
                             "WHERE g.Land = r.Land AND g.Regent = r.Regent)"),
                 0);
        QCOMPARE(
            coins.count("SELECT count(*) FROM MontReg WHERE Legering NOT IN (SELECT Legering FROM MontLege.MontLege)"),
            0);
        // Jubilaeum holds only 'Ja' or 'Nej', never NULL.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE Jubilaeum IS NULL OR Jubilaeum NOT IN ('Ja', 'Nej')"),
                 0);
        // Vaerdi1 holds one of five codes.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE Vaerdi1 NOT IN ('0', '01', '1+', '1', '1-')"), 0);
        // Each coin has a face value in one of its country's two units.
        QCOMPARE(coins.count("SELECT count(*) FROM MontReg WHERE coalesce(Paalydende1, '') = '' "
                             "AND coalesce(Paalydende2, '') = ''"),
                 0);
        // Every country has both units and notes filled in.
        QCOMPARE(coins.count("SELECT count(*) FROM MontLand.MontLand WHERE coalesce(Enhed1, '') = '' "
                             "OR coalesce(Enhed2, '') = '' OR coalesce(Notater, '') = ''"),
                 0);
        QVERIFY(coins.count("SELECT count(*) FROM MontLege.MontLege") >= 5);

        // Integrity is checked on all five files after the fill, including the settings file.
        for (const QString &file : orv::collection::tableFiles()) {
            TableQueries db(tablePath(m_folder, file));
            QCOMPARE(db.value("PRAGMA integrity_check").toString(), QStringLiteral("ok"));
        }
    }

    void bulkIsDeterministic()
    {
        const QString a = QDir(m_tmp->path()).filePath(QStringLiteral("A"));
        const QString b = QDir(m_tmp->path()).filePath(QStringLiteral("B"));
        const QString c = QDir(m_tmp->path()).filePath(QStringLiteral("C"));
        // A and B share seed 7 and C uses seed 8. All three get the same count of 1500.
        for (const QString &folder : {a, b, c})
            orv::collection::createCollection(folder);
        orv::collection::fillCoins(a, 1500, 7);
        orv::collection::fillCoins(b, 1500, 7);
        orv::collection::fillCoins(c, 1500, 8);
        // The same seed gives the same rows and the same digest. Another seed gives a different
        // digest.
        QCOMPARE(collectionChecksum(a), collectionChecksum(b));
        QVERIFY(collectionChecksum(a) != collectionChecksum(c));
    }

    void bulkDefaultSeedIsFixed()
    {
        // The program's --coins uses the default seed, so two runs agree.
        const QString a = QDir(m_tmp->path()).filePath(QStringLiteral("A"));
        const QString b = QDir(m_tmp->path()).filePath(QStringLiteral("B"));
        // The program fills folder A and the library fills folder B without a seed. Matching
        // digests tie --coins to the library's default seed.
        QCOMPARE(runMkdata({QStringLiteral("--coins"), QStringLiteral("300"), a}), 0);
        orv::collection::createCollection(b);
        orv::collection::fillCoins(b, 300);
        QCOMPARE(collectionChecksum(a), collectionChecksum(b));
    }

    // A fill that fails half-way commits nothing.
    void failedFillChangesNothing_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("coins after coins") << "coins";
        QTest::newRow("demo after coins") << "demo";
    }

    void failedFillChangesNothing()
    {
        QFETCH(QString, second);
        // A first bulk fill of 40 coins sets up keys that the second fill collides with.
        orv::collection::fillCoins(madeCollection(), 40);
        const QByteArray before = collectionChecksum(m_folder);
        // The same countries again collide with the first fill's keys.
        QVERIFY_THROWS_EXCEPTION(orv::Error, fill(second, m_folder));
        // The digest covers all four tables. A fill that stopped partway would leave rows in one
        // of them and change it.
        QCOMPARE(collectionChecksum(m_folder), before);
    }

    void negativeCountIsRefused()
    {
        madeCollection();
        // A negative count throws orv::Error. On the command line the same case is refused by
        // argument parsing, as in commandLineErrors.
        QVERIFY_THROWS_EXCEPTION(orv::Error, orv::collection::fillCoins(m_folder, -1));
    }

    // --- the Danish order of the lists -------------------------------------

    // Each pair is in Danish order (letter case ignored, Æ Ø Å after Z). The
    // country list's own index must give that order.
    void danishOrder_data()
    {
        // Each row lists the name that must come first, then the name that must come second.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("Z before Æ") << "Zambia"
                                    << "Ægypten";
        QTest::newRow("Æ before Ø") << "Ægypten"
                                    << "Østrig";
        QTest::newRow("Ø before Å") << "Østrig"
                                    << "Åland";
        QTest::newRow("Å after Z") << "Zimbabwe"
                                   << "Åland";
        QTest::newRow("small æ after Z") << "Zypern"
                                         << "ærø";
        // Case is ignored, so d comes before S.
        QTest::newRow("small letter before capital") << "danmark"
                                                     << "Sverige";
        // The names differ only at k against x. A capital N must not change that.
        QTest::newRow("case ignored") << "daNmark"
                                      << "Danmarx";
        // The names are equal up to the end of the shorter one, so the shorter comes first,
        // whatever the case.
        QTest::newRow("case ignored, Danish letters") << "ærø"
                                                      << "ÆRØBY";
        // É is weighed as E. Ecuador comes before Équateur because c comes before q.
        QTest::newRow("accented near plain, after") << "Ecuador"
                                                    << "Équateur";
        // Équateur comes before Estland because q comes before s, with É counted as E.
        QTest::newRow("accented near plain, before") << "Équateur"
                                                     << "Estland";
        QTest::newRow("small accented letter") << "équateur"
                                               << "Équateurs";
        // ç is weighed as c, so Curaçao is a prefix of Curacaos and comes first.
        QTest::newRow("cedilla") << "Curaçao"
                                 << "Curacaos";
        // Ö is weighed as Ø, which makes Øland a prefix of Ölands.
        QTest::newRow("Ö with Ø") << "Øland"
                                  << "Ölands";
        // Ä is weighed as Æ, in the same way.
        QTest::newRow("Ä with Æ") << "Æble"
                                  << "Äbles";
        // Ü is weighed as Y. Yemen comes before Ürümqi because e comes before r.
        QTest::newRow("Ü with Y") << "Yemen"
                                  << "Ürümqi";
        QTest::newRow("Ü before Z") << "Ürümqi"
                                    << "Zambia";
        QTest::newRow("prefix first") << "Island"
                                      << "Islands";
        // An empty name comes before any other.
        QTest::newRow("blank first") << ""
                                     << "Albanien";
    }

    void danishOrder()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);

        // Inserted in both orders, so that only the index can sort them.
        for (const bool reversed : {false, true}) {
            const QString folder = QDir(m_tmp->path()).filePath(reversed ? QStringLiteral("B") : QStringLiteral("A"));
            orv::collection::createCollection(folder);
            TableQueries db(tablePath(folder, QStringLiteral("MontLand.DB")));
            QVERIFY2(db.exec("INSERT INTO MontLand (Land) VALUES (?1), (?2)",
                             reversed ? QVariantList{second, first} : QVariantList{first, second}),
                     qPrintable(db.lastError()));
            QStringList actual;
            // INDEXED BY makes SQLite fail the query rather than sort without PrimaryOrder. So the
            // order seen is the index's own.
            for (const QVariantList &row : db.rows(
                     QStringLiteral("SELECT Land FROM MontLand INDEXED BY PrimaryOrder ORDER BY Land COLLATE DANISH")))
                actual << row.first().toString();
            // Without this check, a failed query would give an empty list, and only the comparison
            // below would show it.
            QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
            QCOMPARE(actual, QStringList({first, second}));
        }
    }

    // Texts that share their beginning are weighed from where they part; the
    // order must be the one the indexes in the files were built by, also for
    // broken UTF-8 and characters cut at the parting.
    void danishOrderOfTextsThatShareTheirBeginning()
    {
        // The pieces mix whole multi-byte UTF-8 sequences with lead bytes whose continuation is
        // missing, stray continuation bytes, and ASCII. A random join can therefore break a
        // character right where two texts part.
        const QByteArray pieces[] = {"a",        "A",    "z",    "aa",       "\xc3\xa5",     "\xc3\x85",
                                     "\xc3\xa6", "\xc3", "\xa5", "\xe2\x82", "\xe2\x82\xac", "\xf0\x9f",
                                     "\x80",     " ",    "1"};
        // A fixed seed makes every run draw the same 200000 pairs, so a failure can be repeated.
        QRandomGenerator random(1213);
        auto text = [&](int parts) {
            QByteArray t;
            for (int i = 0; i < parts; ++i)
                t += pieces[random.bounded(int(std::size(pieces)))];
            return t;
        };
        for (int i = 0; i < 200000; ++i) {
            // The shared beginning is 0 to 5 pieces and each tail 0 to 3 pieces, so equal texts,
            // prefixes and texts that part at once all occur.
            const QByteArray shared = text(random.bounded(6));
            const QByteArray a = shared + text(random.bounded(4));
            const QByteArray b = shared + text(random.bounded(4));
            const int quick = orv::db::danishCompare(a.constData(), int(a.size()), b.constData(), int(b.size()));
            const int full
                = orv::db::danishCompareFromStart(a.constData(), int(a.size()), b.constData(), int(b.size()));
            // Only the signs are compared: (x > 0) - (x < 0) maps any result to -1, 0 or 1. For
            // example, quick = -7 and full = -1 agree.
            if ((quick > 0) - (quick < 0) != (full > 0) - (full < 0))
                QFAIL(qPrintable(
                    QStringLiteral("%1 | %2").arg(QString::fromLatin1(a.toHex()), QString::fromLatin1(b.toHex()))));
        }
    }

    // The four overview orders on one set of coins, each through its index,
    // with Regnr breaking the ties.
    void overviewOrders_data()
    {
        // Each row expects the Regnr values in the order the named index gives them.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<int>>("regnr");
        // Belgien (4), then Danmark and danmark, which tie with case ignored and so follow Regnr
        // as 1 then 5. Then Norge (3), Østrig (2) and Åland (6).
        QTest::newRow("IndexLand") << "IndexLand"
                                   << "Land" << QList<int>{4, 1, 5, 3, 2, 6};
        // Adam (5) and adam (6) tie and follow Regnr, then Bent, Carl and christian, with Østen
        // last.
        QTest::newRow("IndexRegent") << "IndexRegent"
                                     << "Regent" << QList<int>{5, 6, 3, 2, 4, 1};
        // Years are ordered as numbers: 1850, 1900, 1920, 1930, 1950, 1990.
        QTest::newRow("IndexAar") << "IndexAar"
                                  << "Aarstal" << QList<int>{6, 2, 1, 4, 3, 5};
        // The small b of bronze sorts with case ignored. The two coins of Ærgjern come last, in
        // Regnr order.
        QTest::newRow("IndexLeger") << "IndexLeger"
                                    << "Legering" << QList<int>{2, 4, 1, 3, 5, 6};
    }

    void overviewOrders()
    {
        QFETCH(QString, index);
        QFETCH(QString, field);
        QFETCH(QList<int>, regnr);

        TableQueries db(tablePath(madeCollection(), QStringLiteral("MontReg.DB")));
        QVERIFY2(db.exec(QString::fromUtf8("INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering) VALUES "
                                           "(1, 'Danmark', 1920, 'Østen', 'Sølv'), "
                                           "(2, 'Østrig', 1900, 'Carl', 'bronze'), "
                                           "(3, 'Norge', 1950, 'Bent', 'Zink'), "
                                           "(4, 'Belgien', 1930, 'christian', 'Guld'), "
                                           "(5, 'danmark', 1990, 'Adam', 'Ærgjern'), "
                                           "(6, 'Åland', 1850, 'adam', 'Ærgjern')")),
                 qPrintable(db.lastError()));
        // Aarstal is an integer key built without a collation. The text fields are ordered with
        // DANISH, as their indexes are built.
        const QString collate = field == QLatin1String("Aarstal") ? QString() : QStringLiteral(" COLLATE DANISH");
        QList<int> actual;
        // INDEXED BY forces the named index, and Regnr breaks the ties as the second key of each
        // index does.
        for (const QVariantList &row : db.rows(QStringLiteral("SELECT Regnr FROM MontReg INDEXED BY %1 "
                                                              "ORDER BY %2%3, Regnr")
                                                   .arg(index, field, collate)))
            actual << row.first().toInt();
        // An empty lastError() shows the query ran through the named index and did not fail.
        QVERIFY2(db.lastError().isEmpty(), qPrintable(db.lastError()));
        QCOMPARE(actual, regnr);
    }
};

// Generates the main function that runs every private slot of TestMkdata as a test.
QTEST_MAIN(TestMkdata)
#include "tst_mkdata.moc"
