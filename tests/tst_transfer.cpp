// Collections in and out: the import of an OpenNumismat collection with every
// mapped field and its photos, the CSV export and its import back, the online
// backup while another connection saves, the daily backups, the integrity
// check, and every bad input and fault, each leaving the collection as it was.

#include "collection/generator.h"
#include "collection/schema.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/snapshot.h"
#include "collection/transfer/sourcefile.h"
#include "platform/base/error.h"
#include "platform/db/danishcollation.h"
#include "tests/opennumismatfixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace orv::transfer;
namespace db = orv::db;
using orv::test::kCoinsTable;
using orv::test::kOtherTables;

namespace {

QByteArray pictureBytes(const char *format, QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Runs statements on an SQLite file, binding the values in order.
void run(db::Connection &db, const QString &sql, const QVariantList &values = {})
{
    db::Statement s(db, sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    s.step();
}

// The whole content of a collection's four tables and settings as text,
// pictures as digests (or left out), so two states compare as strings.
QString dump(const QString &folder, bool withPictures = true)
{
    // Each row becomes one line "Table:|…". NULL is "|-", an integer is "|#" and the number, text
    // is "|" and the text, and bytes are "|@" and their SHA-1 in hex. An integer 1875 and a text
    // "1875" therefore dump differently. For example, a row (1, 'Danmark', NULL) gives
    // "MontReg:|#1|Danmark|-".
    QString out;
    for (const QString &file : orv::collection::tableFiles()) {
        // The table is named after its file without the extension, e.g. "MontReg.DB" gives
        // MontReg.
        const QString table = QFileInfo(file).completeBaseName();
        db::Connection db(QDir(folder).filePath(file), db::Connection::Access::ReadOnly);
        // A fixed order makes two dumps of the same content equal however the rows were inserted.
        // Config goes by rowid, MontRege by its first two columns, and every other table by its
        // first column.
        const QString order = table == QLatin1String("Config")     ? QStringLiteral("rowid")
                              : table == QLatin1String("MontRege") ? QStringLiteral("1, 2")
                                                                   : QStringLiteral("1");
        db::Statement s(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
        while (s.step()) {
            out += table + QLatin1Char(':');
            for (int c = 0; c < s.columnCount(); ++c) {
                // Picture columns are those whose names start with Billede. Leaving them out lets
                // a collection that came back through CSV, whose files list no picture fields,
                // compare with its source.
                if (!withPictures && s.columnName(c).startsWith(QLatin1String("Billede")))
                    continue;
                if (s.columnIsNull(c))
                    out += QStringLiteral("|-");
                else if (s.columnIsInteger(c))
                    out += QStringLiteral("|#") + QString::number(s.columnInt(c));
                else if (!s.columnIsBlob(c))
                    out += QStringLiteral("|") + s.columnText(c);
                else if (withPictures)
                    out += QStringLiteral("|@")
                           + QString::fromLatin1(
                               QCryptographicHash::hash(s.columnBlob(c), QCryptographicHash::Sha1).toHex());
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// The coin records of a collection by Regnr.
QMap<qint64, QVariantMap> coins(const QString &folder)
{
    // Reads fifteen named columns of every coin into a map keyed by Regnr. The names must stay in
    // the order of the SELECT list, since column c takes the name at position c.
    QMap<qint64, QVariantMap> result;
    db::Connection db(QDir(folder).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadOnly);
    db::Statement s(db, QStringLiteral("SELECT Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, "
                                       "Paalydende1, Paalydende2, Vaerdi1, Notater1, Version, Motiv, Billede, "
                                       "Billede2 FROM MontReg"));
    const QStringList names
        = {"Regnr",       "Land",    "Aarstal",  "Regent",  "Legering", "Jubilaeum", "Antal",   "Paalydende1",
           "Paalydende2", "Vaerdi1", "Notater1", "Version", "Motiv",    "Billede",   "Billede2"};
    while (s.step()) {
        QVariantMap row;
        for (int c = 0; c < names.size(); ++c) {
            // NULL becomes an invalid QVariant and an integer a number. Columns 13 and 14
            // (Billede, Billede2) become raw bytes, and any other value becomes text, so a value
            // stored as "0,5" arrives as that text.
            if (s.columnIsNull(c))
                row.insert(names.at(c), QVariant());
            else if (s.columnIsInteger(c))
                row.insert(names.at(c), s.columnInt(c));
            else if (c >= 13)
                row.insert(names.at(c), s.columnBlob(c));
            else
                row.insert(names.at(c), s.columnText(c));
        }
        // Column 0 is Regnr, so a later row with the same number would replace an earlier one in
        // the map.
        result.insert(s.columnInt(0), row);
    }
    return result;
}

// Returns the first column of every row of a query as text, e.g. one "Land/Enhed1/Enhed2" string
// per country when the query joins them with ||.
QStringList column(const QString &folder, const QString &file, const QString &sql)
{
    QStringList result;
    db::Connection db(QDir(folder).filePath(file), db::Connection::Access::ReadOnly);
    db::Statement s(db, sql);
    while (s.step())
        result << s.columnText(0);
    return result;
}

// Creates or truncates the file and writes the bytes as given; the file closes when f leaves
// scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The exact first line of MontReg.csv after its byte-order mark: thirteen field names in export
// order, ended by CRLF, with no picture fields.
const QByteArray kCoinHeader = "Regnr,Land,Aarstal,Regent,Legering,Jubilaeum,Antal,Paalydende1,Paalydende2,Vaerdi1,"
                               "Version,Motiv,Notater1\r\n";
const QByteArray kGoodCoin = "1,Danmark,1875,Christian IX,Sølv,Nej,1,1,,1,,,\r\n";

// SHA-256 of every file in a folder, by name: a file that came, went or
// changed shows.
QMap<QString, QByteArray> fileDigests(const QString &folder)
{
    // Hidden and system files are listed too, so a journal or lock file that appears is caught. A
    // file that cannot be read is still recorded, with the marker "unreadable" in place of a
    // digest.
    QMap<QString, QByteArray> digests;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(info.filePath());
        if (f.open(QIODevice::ReadOnly))
            digests.insert(info.fileName(), QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        else
            digests.insert(info.fileName(), "unreadable");
    }
    return digests;
}

// SQL run on an SQLite file as another program runs it: through SQLite's
// own connection, closed at the end. With `keepLog` the close leaves the
// write-ahead log as it is, as a program that stopped without closing does.
bool runAsAnotherProgram(const QString &file, const QString &sql, bool keepLog = false)
{
    // A raw SQLite handle is used, so none of the program's own connection settings apply. SQLite
    // can hand back a handle even when opening fails, which is why it is closed on that path too.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    // Normally the last connection to close a write-ahead-log database checkpoints the log into
    // the file and removes it. This option skips that, so the -wal file stays with its content.
    if (keepLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // sqlite3_exec runs the statements of the text in order and stops at the first error. That
    // error is logged and the function returns false.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        qWarning("%s", sqlite3_errmsg(db));
    sqlite3_close_v2(db);
    return rc == SQLITE_OK;
}

// A missing or unreadable file reads as an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The years of a collection's coins, in the order of their numbers.
QList<qint64> coinYears(const QString &folder)
{
    // Years are read in Regnr order, so the list shows both which coins came in and the order the
    // import numbered them in.
    QList<qint64> years;
    db::Connection db(QDir(folder).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadOnly);
    db::Statement s(db, QStringLiteral("SELECT Aarstal FROM MontReg ORDER BY Regnr"));
    while (s.step())
        years << s.columnInt(0);
    return years;
}

} // namespace

// Each private slot is one test case. A slot ending in _data fills the rows its namesake then runs
// once per row. The helpers above and the members below are shared by all of them.
class TestTransfer : public QObject
{
    Q_OBJECT

private:
    // The root of every file the tests make; QTemporaryDir deletes it, with everything in it, when
    // the test object goes.
    QTemporaryDir m_dir;
    // The two photo encodings, made once by initTestCase and reused by every fixture that needs
    // pictures.
    QByteArray m_png;
    QByteArray m_jpeg;
    // Incremented whenever a folder or file needs a name no earlier test or data row used. Some
    // tests reuse the value just taken by freshCollection for names of their own.
    int m_serial = 0;

    // Builds a path inside the temporary root.
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // Makes a new, empty collection in a folder Data<n>, with n taken from the running serial.
    QString freshCollection()
    {
        const QString folder = path(QStringLiteral("Data%1").arg(++m_serial));
        orv::collection::createCollection(folder);
        return folder;
    }

    // A small OpenNumismat collection: five coins of Denmark and Sweden with
    // every column we map, values that do not fit, and two photos.
    QString makeOpenNumismat(const QString &name)
    {
        // The file is created from the fixture's table definitions. Photo 1 is the PNG and photo 2
        // the JPEG, and coin 1 points to both through obverseimg and reverseimg.
        const QString file = path(name);
        db::Connection db(file, db::Connection::Access::Create);
        db.exec(QString::fromLatin1(kCoinsTable));
        db.exec(QString::fromLatin1(kOtherTables));
        run(db, QStringLiteral("INSERT INTO photos (id, title, image) VALUES (1, 'obv', ?), (2, 'rev', ?)"),
            {m_png, m_jpeg});
        const QString insert = QStringLiteral(
            "INSERT INTO coins (id, title, value, unit, country, year, ruler, material, quantity, grade, variety, "
            "mintmark, subject, subjectshort, note, type, catalognum1, status, obverseimg, reverseimg) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // A default QVariant, passed for every column a coin leaves empty.
        const QVariant null;
        // Twenty values per row, in the order of the twenty columns named in insert.
        run(db, insert,
            {1,        "1 Krone 1875", 1,        "Krone", "Danmark",         1875, "Christian IX",  "Sølv",
             2,        "XF",           "Var. A", "CS",    "Kongens portræt", null, "Købt i Odense", "Regular",
             "KM 797", "owned",        1,        2});
        run(db, insert,
            {2,     "25 Øre 1924", 25,    "Øre", "Danmark",           1924, "Christian X",   "Kobbernikkel", 1,
             "VF+", null,          "HCN", null,  "Krone og monogram", null, "Commemorative", null,           "wish",
             null,  null});
        // Coin 3 carries the year "ND", which is no number, and a ruler 70 characters long.
        run(db, insert, {3,      "2 Kroner", 2,       "Krone", "Danmark", "ND", QString(70, QLatin1Char('R')),
                         "Sølv", null,       "MS-63", null,    null,      null, null,
                         null,   null,       null,    "owned", null,      null});
        // Coin 4 has the fractional value 0.5 in Swedish units.
        run(db, insert, {4,    "1/2 Krona", 0.5,  "Krona", "Sverige", 1950, "Gustaf V", "Sølv",  3,    "G",
                         null, null,        null, null,    null,      null, null,       "owned", null, null});
        // Coin 5's unit Skilling and its grade "Superb" are the values the importer cannot map.
        run(db, insert,
            {5,    "4 Skilling", 4,    "Skilling", "Danmark", 1800, "Christian VII", "Sølv", 1,   "Superb", null,
             null, null,         null, null,       null,      null, "owned",         null,   null});
        return file;
    }

    // An OpenNumismat collection another program left unfinished, alone in
    // a folder of its own. "log": in write-ahead-log mode, the coin of 1875 in
    // the file and the coin of 1924 only in its log (-wal, with its index
    // -shm); "log without index": the same without the -shm; "hot journal":
    // the coin of 1875 saved, then a save that deleted it and added photos
    // stopped half written, the file holding some of it and its journal the
    // pages as they were before.
    QString makeUnfinishedOpenNumismat(const QString &kind)
    {
        // Every setup step that fails returns an empty string, which the callers check. Each kind
        // gets a folder of its own, so fileDigests sees only this collection and its companion
        // files.
        const QString folder = path(QStringLiteral("unfinished%1").arg(++m_serial));
        if (!QDir().mkpath(folder))
            return {};
        const QString file = QDir(folder).filePath(QStringLiteral("samling.db"));
        const QString tables = QString::fromLatin1(kCoinsTable) + QString::fromLatin1(kOtherTables);
        // The first run creates the tables in log mode, saves the 1875 coin and checkpoints with
        // truncation, so that coin is in the file itself. The second run saves the 1924 coin and
        // keeps the log, so that coin lives only in -wal, which must not be empty.
        if (kind.startsWith(QLatin1String("log"))) {
            if (!runAsAnotherProgram(file,
                                     QStringLiteral("PRAGMA journal_mode=WAL;") + tables + openNumismatCoin(1, 1875)
                                         + QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"),
                                     true)
                || !runAsAnotherProgram(file, openNumismatCoin(2, 1924), true)
                || QFileInfo(file + QStringLiteral("-wal")).size() == 0)
                return {};
            // Without -shm, a reader has to rebuild the log's index from the log itself.
            if (kind == QLatin1String("log without index") && !QFile::remove(file + QStringLiteral("-shm")))
                return {};
            return file;
        }
        // The save is stopped by copying the file and its journal while it
        // runs, with too little room in memory to hold it there.
        const QString work = path(QStringLiteral("unfinished-work%1.db").arg(m_serial));
        // The work file is saved with the 1875 coin and closed, so the bytes read next are the
        // committed state.
        if (!runAsAnotherProgram(work, tables + openNumismatCoin(1, 1875)))
            return {};
        const QByteArray saved = fileBytes(work);
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(work).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // With a cache of 10 pages, deleting the coins and inserting three photos of 200000 bytes
        // each pushes changed pages into the file before any commit. The old pages go to -journal,
        // and both files are copied while that transaction is still open.
        const bool written = sqlite3_exec(db,
                                          "PRAGMA cache_size=10; BEGIN; DELETE FROM coins; "
                                          "INSERT INTO photos (image) VALUES (zeroblob(200000)), (zeroblob(200000)), "
                                          "(zeroblob(200000));",
                                          nullptr, nullptr, nullptr)
                                 == SQLITE_OK
                             && QFile::copy(work, file)
                             && QFile::copy(work + QStringLiteral("-journal"), file + QStringLiteral("-journal"));
        // Rolling back leaves the work file as committed, while the copies keep the half-written
        // state. No connection holds the copies, so their journal is one a reader must roll back.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        // Unless the file holds some of the save, there is nothing to roll back.
        if (!written || fileBytes(file) == saved || QFileInfo(file + QStringLiteral("-journal")).size() == 0)
            return {};
        return file;
    }

    // SQL for one minimal coin with the given id and year; each call into the same file needs a
    // new id.
    static QString openNumismatCoin(int id, int year)
    {
        return QStringLiteral("INSERT INTO coins (id, title, value, unit, country, year) VALUES (%1, 'Mønt', 1, "
                              "'Krone', 'Danmark', %2);")
            .arg(id)
            .arg(year);
    }

private slots:
    // Runs once, before any test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_png = pictureBytes("PNG", Qt::red);
        m_jpeg = pictureBytes("JPEG", Qt::blue);
        // Both encodings must have produced bytes, or every fixture would store empty photos.
        QVERIFY(!m_png.isEmpty() && !m_jpeg.isEmpty());
    }

    // The collection already holds Sverige with its units and coin 7. The imported coins are
    // therefore numbered from 8, and only Danmark counts as a new country.
    void openNumismatImportMapsEveryField()
    {
        const QString data = freshCollection();
        {
            db::Connection land(QDir(data).filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadWrite);
            run(land, QStringLiteral("INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES ('Sverige', 'Krona', 'Öre')"));
            db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            run(reg, QStringLiteral("INSERT INTO MontReg (Regnr, Land, Jubilaeum) VALUES (7, 'Sverige', 'Nej')"));
        }
        const QString source = makeOpenNumismat(QStringLiteral("fixture.db"));
        QCOMPARE(sourceKind(source), SourceKind::OpenNumismat);

        const ImportReport report = importFiles(data, {source});
        QCOMPARE(report.coins, 5);
        QCOMPARE(report.firstRegnr, 8); // after the highest number there
        // Five coins from 8 give 8 to 12, in the order of the source ids 1 to 5. The lookups below
        // rely on that: source coin 1 is Regnr 8 and source coin 5 is Regnr 12.
        QCOMPARE(report.lastRegnr, 12);
        QCOMPARE(report.pictures, 2);
        QCOMPARE(report.countries, 1); // Danmark; Sverige was there

        const auto all = coins(data);
        QCOMPARE(all.size(), 6);
        const QVariantMap c1 = all.value(8);
        QCOMPARE(c1.value("Land").toString(), QStringLiteral("Danmark"));
        QCOMPARE(c1.value("Aarstal").toLongLong(), 1875);
        QCOMPARE(c1.value("Regent").toString(), QStringLiteral("Christian IX"));
        QCOMPARE(c1.value("Legering").toString(), QStringLiteral("Sølv"));
        QCOMPARE(c1.value("Antal").toLongLong(), 2);
        QCOMPARE(c1.value("Paalydende1").toString(), QStringLiteral("1"));
        QVERIFY(c1.value("Paalydende2").isNull());
        // The grade XF maps to 01, as in the grade table.
        QCOMPARE(c1.value("Vaerdi1").toString(), QStringLiteral("01"));
        // Variety and mint mark share Version, joined by a comma and a blank.
        QCOMPARE(c1.value("Version").toString(), QStringLiteral("Var. A, CS"));
        QCOMPARE(c1.value("Motiv").toString(), QStringLiteral("Kongens portræt"));
        QCOMPARE(c1.value("Jubilaeum").toString(), QStringLiteral("Nej"));
        const QString remarks1 = c1.value("Notater1").toString();
        QVERIFY2(remarks1.startsWith(QStringLiteral("Købt i Odense")), qPrintable(remarks1));
        // Fields without a place of their own go into the remarks under a label, after the
        // source's own note.
        QVERIFY(remarks1.contains(QStringLiteral("Katalognr. 1: KM 797")));
        QVERIFY(remarks1.contains(QStringLiteral("Titel: 1 Krone 1875")));
        QVERIFY(!remarks1.contains(QStringLiteral("Status"))); // owned is the normal case
        QCOMPARE(c1.value("Billede").toByteArray(), m_png); // the photos' bytes as they were
        QCOMPARE(c1.value("Billede2").toByteArray(), m_jpeg);

        const QVariantMap c2 = all.value(9);
        QCOMPARE(c2.value("Paalydende2").toString(), QStringLiteral("25")); // Øre is Denmark's second unit
        QVERIFY(c2.value("Paalydende1").isNull());
        // VF+ maps to 1+.
        QCOMPARE(c2.value("Vaerdi1").toString(), QStringLiteral("1+"));
        QCOMPARE(c2.value("Version").toString(), QStringLiteral("HCN"));
        QCOMPARE(c2.value("Motiv").toString(), QStringLiteral("Krone og monogram"));
        QCOMPARE(c2.value("Jubilaeum").toString(), QStringLiteral("Ja"));
        QVERIFY(c2.value("Notater1").toString().contains(QStringLiteral("Status: wish")));
        QVERIFY(c2.value("Billede").isNull());

        const QVariantMap c3 = all.value(10);
        // The text year "ND" leaves Aarstal empty and goes to the remarks instead.
        QVERIFY(c3.value("Aarstal").isNull());
        QVERIFY(c3.value("Notater1").toString().contains(QStringLiteral("Årstal: ND")));
        QCOMPARE(c3.value("Regent").toString(), QString(60, QLatin1Char('R'))); // cut to the field's 60
        // MS-63 maps to 0, and no quantity in the source leaves Antal empty.
        QCOMPARE(c3.value("Vaerdi1").toString(), QStringLiteral("0"));
        QVERIFY(c3.value("Antal").isNull());

        const QVariantMap c4 = all.value(11);
        QCOMPARE(c4.value("Land").toString(), QStringLiteral("Sverige"));
        // The value 0.5 is written with a decimal comma, and G maps to 1-.
        QCOMPARE(c4.value("Paalydende1").toString(), QStringLiteral("0,5"));
        QCOMPARE(c4.value("Vaerdi1").toString(), QStringLiteral("1-"));

        const QVariantMap c5 = all.value(12);
        // Skilling is neither of Denmark's two units, so neither value field is filled and the
        // value goes into the remarks, next to the unmatched grade.
        QVERIFY(c5.value("Paalydende1").isNull() && c5.value("Paalydende2").isNull());
        QVERIFY(c5.value("Notater1").toString().contains(QStringLiteral("Pålydende: 4 Skilling")));
        QVERIFY(c5.value("Vaerdi1").isNull());
        QVERIFY(c5.value("Notater1").toString().contains(QStringLiteral("Kvalitet: Superb")));

        // The countries with their units, the regents and alloys
        QCOMPARE(column(data, "MontLand.DB", "SELECT Land || '/' || Enhed1 || '/' || Enhed2 FROM MontLand ORDER BY 1"),
                 QStringList({"Danmark/Krone/Øre", "Sverige/Krona/Öre"}));
        // Each new regent is stored with its country, the 70-character one cut to 60 as in the
        // coin.
        QCOMPARE(column(data, "MontRege.DB", "SELECT Land || '/' || Regent FROM MontRege ORDER BY 1"),
                 QStringList({"Danmark/Christian IX", "Danmark/Christian VII", "Danmark/Christian X",
                              "Danmark/" + QString(60, QLatin1Char('R')), "Sverige/Gustaf V"}));
        QCOMPARE(column(data, "MontLege.DB", "SELECT Legering FROM MontLege ORDER BY 1"),
                 QStringList({"Kobbernikkel", "Sølv"}));

        // Every value that did not fit is in the report
        const QString notes = report.noteTexts().join(QLatin1Char('\n'));
        for (const char *expected :
             {"coin 3 \"2 Kroner\": the year \"ND\" is no number", "coin 3 \"2 Kroner\": Regent is 70 characters long",
              "coin 5 \"4 Skilling\": the unit \"Skilling\" is not one of the two units",
              "the grade \"Superb\" has no match", "has more than two units (Krone, Øre, Skilling)",
              "the grade \"Superb\" has no match among 0, 01, 1+, 1, 1-: 1 coin, kept in its remarks"})
            QVERIFY2(notes.contains(QString::fromUtf8(expected)), qPrintable(notes));

        // The collection must pass the integrity check after the import.
        QVERIFY(checkCollection(data).ok);

        // The same file again is refused, the collection untouched; asked for, it comes in twice.
        const QString before = dump(data);
        try {
            importFiles(data, {source});
            QFAIL("a second import of the same file was not refused");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("was imported into this collection before")),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(data), before);
        // The forced second import continues after the highest number, 12, so it starts at 13, and
        // the collection grows from 6 to 11 coins.
        QCOMPARE(importFiles(data, {source}, ImportOptions{true}).firstRegnr, 13);
        QCOMPARE(coins(data).size(), 11);
    }

    void gradeTable_data()
    {
        // grade is the source's text and ours the expected grade in the collection; an empty ours
        // means no match.
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("ours");
        const std::pair<const char *, const char *> rows[]
            = {{"UNC", "0"},    {"BU", "0"},  {"Proof", "0"}, {"MS-65", "0"}, {"PF70", "0"}, {"AU", "01"},
               {"AU-55", "01"}, {"XF", "01"}, {"EF+", "01"},  {"XF45", "01"}, {"VF", "1+"},  {"VF-30", "1+"},
               {"VF+", "1+"},   {"F", "1"},   {"F-12", "1"},  {"VG", "1-"},   {"G-4", "1-"}, {"AG", "1-"},
               {"PO", "1-"},    {"", ""},     {"Superb", ""}, {"0", ""},      {"MS-99", ""}, {"ss+", "1+"},
               {"s-", "1"},     {"BC+", "1"}, {"BC", "1-"},   {"SC", "0"},    {"SC-", "01"}};
        // A row needs a name, so the empty grade is called "blank".
        for (const auto &[grade, ours] : rows)
            QTest::newRow(grade[0] ? grade : "blank") << QString::fromLatin1(grade) << QString::fromLatin1(ours);

        // Every grade of OpenNumismat's reference files, in every language:
        // position 1 is uncirculated, 2 about uncirculated, 3 extremely fine,
        // 4 very fine, 5 fine, 6 very good.
        const QStringList byPosition = {"0", "01", "01", "1+", "1", "1-"};
        // ORV_GRADES_FILE is a path the build passes in. A line "[name]" sets the language for the
        // rows after it. A line "n|grade" adds a row expecting byPosition at n − 1, e.g. "3|XF"
        // expects 01.
        QFile list(QStringLiteral(ORV_GRADES_FILE));
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        QString language;
        int grades = 0;
        for (const QString &line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1Char('[')))
                language = line.mid(1, line.size() - 2);
            const QStringList parts = line.split(QLatin1Char('|'));
            if (line.startsWith(QLatin1Char('#')) || parts.size() < 2)
                continue;
            const int position = parts.at(0).trimmed().toInt();
            QVERIFY2(position >= 1 && position <= 6, qPrintable(line));
            const QString grade = parts.at(1).trimmed();
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(language, grade)))
                << grade << byPosition.at(position - 1);
            ++grades;
        }
        // The count is fixed at 19 × 6 = 114 rows, so a line added to or lost from the file fails
        // here.
        QCOMPARE(grades, 19 * 6);

        // The long English names, and the Sheldon numbers as collectors write them.
        const std::pair<const char *, const char *> written[] = {
            {"Uncirculated", "0"},
            {"About Uncirculated", "01"},
            {"Extremely Fine", "01"},
            {"Very Fine", "1+"},
            {"Fine", "1"},
            {"Very Good", "1-"},
            {"Good", "1-"},
            {"About Good", "1-"},
            {"Fair", "1-"},
            {"Poor", "1-"},
        };
        for (const auto &[grade, ours] : written)
            QTest::newRow(grade) << QString::fromLatin1(grade) << QString::fromLatin1(ours);
        // Each entry gives a letter prefix, an inclusive range of numbers and the expected grade.
        // Every number is written both with a hyphen and with a blank, so VF 20 to 35 gives 16
        // numbers and 32 rows, from "VF-20" to "VF 35".
        const std::tuple<const char *, int, int, const char *> sheldon[] = {
            {"MS", 60, 70, "0"}, {"AU", 50, 58, "01"}, {"XF", 40, 45, "01"}, {"VF", 20, 35, "1+"}, {"F", 12, 15, "1"},
            {"VG", 8, 10, "1-"}, {"G", 4, 6, "1-"},    {"AG", 3, 3, "1-"},   {"FR", 2, 2, "1-"},   {"PO", 1, 1, "1-"},
        };
        for (const auto &[letters, from, to, ours] : sheldon) {
            for (int n = from; n <= to; ++n) {
                for (const QString &form : {QStringLiteral("%1-%2"), QStringLiteral("%1 %2")}) {
                    const QString grade = form.arg(QString::fromLatin1(letters)).arg(n);
                    QTest::newRow(qPrintable(QStringLiteral("Sheldon ") + grade)) << grade << QString::fromLatin1(ours);
                }
            }
        }
    }
    void gradeTable()
    {
        QFETCH(QString, grade);
        QFETCH(QString, ours);
        // Each row's grade must map to exactly its expected text.
        QCOMPARE(gradeFromOpenNumismat(grade), ours);
    }

    void csvRoundTripGivesTheSameCollection()
    {
        // The demo content gives a realistic set of records of every table to export.
        const QString data = path(QStringLiteral("Demo"));
        orv::collection::createCollection(data);
        orv::collection::fillDemo(data);
        // Texts that need quoting: commas, quotes, line breaks, blanks at the ends.
        {
            db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            // Coin 1's remarks hold CRLF and LF breaks, quotes, a comma and Danish letters, and
            // its motif has blanks at both ends. Each of these needs quotes to survive.
            run(reg, QStringLiteral("UPDATE MontReg SET Notater1 = ?, Motiv = ? WHERE Regnr = 1"),
                {QStringLiteral("Linje 1\r\nLinje \"2\", med komma\nog æøå ÆØÅ"), QStringLiteral("  blanke  ")});
        }
        const QString out = path(QStringLiteral("Export"));
        const ExportReport exported = exportCollection(data, out);
        // One file per exported table.
        QCOMPARE(exported.files.size(), 4);
        QVERIFY(exported.coins > 20);

        QFile coinsFile(QDir(out).filePath(QStringLiteral("MontReg.csv")));
        QVERIFY(coinsFile.open(QIODevice::ReadOnly));
        // Reads exactly the three bytes of the mark plus the header line.
        const QByteArray head = coinsFile.read(3 + kCoinHeader.size());
        QVERIFY(head.startsWith("\xEF\xBB\xBF")); // byte-order mark
        QCOMPARE(head.mid(3), kCoinHeader);

        const QString copy = freshCollection();
        // Importing the export folder brings all four files in at once.
        const ImportReport report = importFiles(copy, {out});
        QCOMPARE(report.coins, exported.coins);
        QVERIFY2(report.notes.isEmpty(), qPrintable(report.noteTexts().join('\n')));
        // Compared without pictures, since the CSV files carry none.
        QCOMPARE(dump(copy, false), dump(data, false));

        // Into a collection with coins, the records are numbered after its highest.
        const ImportReport again
            = importFiles(copy, {QDir(out).filePath(QStringLiteral("MontReg.csv"))}, ImportOptions{true});
        // A single file path is taken as well as a folder. The option allowing a repeat import is
        // set because this file already came in with the folder.
        QCOMPARE(again.firstRegnr, exported.coins + 1);
    }

    // A text a spreadsheet would run as a formula is written with a leading
    // apostrophe inside the quotes, and exactly that apostrophe goes on the way
    // back, so the round trip gives every text back as it was, also texts that
    // really begin with apostrophes.
    void formulaTextsAreGuardedAndComeBack_data()
    {
        // text is the stored value, and written is the exact bytes the export must give for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        // Quotes inside a quoted field are doubled, on top of the guarding apostrophe.
        QTest::newRow("=") << "=HYPERLINK(\"http://x\",\"y\")"
                           << QByteArray("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"");
        QTest::newRow("+") << "+45 1234" << QByteArray("\"'+45 1234\"");
        QTest::newRow("-") << "-5 kr" << QByteArray("\"'-5 kr\"");
        QTest::newRow("@") << "@SUM(A1)" << QByteArray("\"'@SUM(A1)\"");
        // A text whose leading apostrophes come before a formula character gets one more
        // apostrophe, and on the way back exactly one is taken off.
        QTest::newRow("apostrophe, =") << "'=1" << QByteArray("\"''=1\"");
        QTest::newRow("two apostrophes, +") << "''+2" << QByteArray("\"'''+2\"");
        // An apostrophe not followed by a formula start is left as it is and unquoted, so the
        // reader must not strip it either.
        QTest::newRow("apostrophe alone") << "'" << QByteArray("'");
        QTest::newRow("apostrophe, word") << "'abc" << QByteArray("'abc");
        QTest::newRow("= inside") << "a=b" << QByteArray("a=b");
        // A leading blank is no formula start; the quotes are there to keep the blank.
        QTest::newRow("blank then =") << " =1" << QByteArray("\" =1\"");
        // A leading tab or carriage return is guarded whatever follows it, as "\tabc" shows.
        QTest::newRow("tab, =") << "\t=1+2" << QByteArray("\"'\t=1+2\"");
        QTest::newRow("carriage return, =") << "\r=1" << QByteArray("\"'\r=1\"");
        QTest::newRow("tab, word") << "\tabc" << QByteArray("\"'\tabc\"");
        QTest::newRow("apostrophe, tab") << "'\t=1" << QByteArray("\"''\t=1\"");
        // A leading line feed is not guarded; the field is quoted only because it holds a line
        // break.
        QTest::newRow("line feed, =") << "\n=1" << QByteArray("\"\n=1\"");
        // Only the start of the text counts; a tab or = further in changes nothing.
        QTest::newRow("tab inside") << "a\t=1" << QByteArray("a\t=1");
    }
    void formulaTextsAreGuardedAndComeBack()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        // First the two functions alone must undo each other for this text.
        QCOMPARE(formulaUnguarded(formulaGuarded(text)), text);

        const QString data = freshCollection();
        {
            db::Connection land(QDir(data).filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadWrite);
            // The text goes into a country's first unit and into a coin's motif and remarks, so
            // two files carry it.
            run(land, QStringLiteral("INSERT INTO MontLand (Land, Enhed1) VALUES ('Danmark', ?)"), {text});
            db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            // The year -500 checks that a negative number is written bare and not taken for a
            // formula.
            run(reg,
                QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Motiv, Notater1) VALUES (1, 'Danmark', "
                               "-500, ?, ?)"),
                {text, text});
        }
        const QString out = path(QStringLiteral("FormulaExport%1").arg(m_serial));
        exportCollection(data, out);
        QFile file(QDir(out).filePath(QStringLiteral("MontReg.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        // The year is a number, written as one.
        QVERIFY2(csv.contains("\r\n1,Danmark,-500,"), csv.constData());
        // Motiv is the next-to-last column and Notater1 the last. The written form must therefore
        // appear between two commas, and again just before the final line end.
        QVERIFY2(csv.contains("," + written + ",") && csv.endsWith("," + written + "\r\n"), csv.constData());

        const QString copy = freshCollection();
        importFiles(copy, {out});
        // The full dump, pictures included, must match, so every copy of the text came back
        // unchanged.
        QCOMPARE(dump(copy), dump(data));
    }

    // Bytes another program stored in a field of text or numbers: bytes of a
    // text the field takes are written as that text and come back as it (a
    // number as a number, a formula guarded); any other bytes stop the
    // export, naming the record and the field, and nothing is written.
    void bytesInAFieldOfTextOrNumbers_data()
    {
        // table and field say where the bytes go, back is the value read after the round trip, and
        // refusal is the expected error, empty when the export must succeed.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariant>("back"); // after the round trip; none when refused
        QTest::addColumn<QString>("refusal");
        // Digits stored as bytes in an integer field come back as the number 1875.
        QTest::newRow("year as digits") << "MontReg"
                                        << "Aarstal" << QByteArray("1875") << QVariant(qint64(1875)) << QString();
        QTest::newRow("motif") << "MontReg"
                               << "Motiv" << QByteArray("Kongens portræt")
                               << QVariant(QStringLiteral("Kongens portræt")) << QString();
        QTest::newRow("formula") << "MontReg"
                                 << "Motiv" << QByteArray("=1+2") << QVariant(QStringLiteral("=1+2")) << QString();
        QTest::newRow("unit of a country")
            << "MontLand"
            << "Enhed1" << QByteArray("Øre") << QVariant(QStringLiteral("Øre")) << QString();
        // A NUL byte is no text; the message lists the bytes in hex.
        QTest::newRow("year NUL") << "MontReg"
                                  << "Aarstal" << QByteArray("\0", 1) << QVariant()
                                  << "Regnr 1: the field Aarstal holds the bytes 00, which are no text";
        // "99999" is digits, but beyond the year range -3000 … 3000.
        QTest::newRow("year outside")
            << "MontReg"
            << "Aarstal" << QByteArray("99999") << QVariant()
            << "Regnr 1: the field Aarstal holds the bytes of \"99999\", outside -3000 … 3000";
        // Bytes that are not UTF-8 text are refused, with every byte listed in hex.
        QTest::newRow("motif not UTF-8")
            << "MontReg"
            << "Motiv" << QByteArray("\xff\xfeM\xf8nt") << QVariant()
            << "Regnr 1: the field Motiv holds the bytes ff fe 4d f8 6e 74, which are no text";
        QTest::newRow("remarks with a control character")
            << "MontReg"
            << "Notater1"
            << QByteArray("K\x01"
                          "bt")
            << QVariant() << "Regnr 1: the field Notater1 holds the bytes 4b 01 62 74, which are no text";
        // With 20 zero bytes, the message lists the first 16 and then an ellipsis. A row of
        // MontLand is named by its country rather than by a number.
        QTest::newRow("unit NUL") << "MontLand"
                                  << "Enhed1" << QByteArray(20, '\0') << QVariant()
                                  << "Land Danmark: the field Enhed1 holds the bytes 00 00 00 00 00 00 00 00 00 00 00 "
                                     "00 00 00 00 00 …, which are no text";
    }
    void bytesInAFieldOfTextOrNumbers()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, back);
        QFETCH(QString, refusal);
        // Each row gets a fresh collection with one country and one coin.
        const QString data = freshCollection();
        const QString file = QDir(data).filePath(table + QStringLiteral(".DB"));
        {
            db::Connection land(QDir(data).filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadWrite);
            run(land, QStringLiteral("INSERT INTO MontLand (Land, Enhed1) VALUES ('Danmark', 'Krone')"));
            db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            run(reg, QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Jubilaeum) VALUES (1, 'Danmark', 1900, "
                                    "'Nej')"));
            db::Connection other(file, db::Connection::Access::ReadWrite);
            // Binding a QByteArray stores a blob whatever the field's declared type, on every row
            // of the table (one here). The check below confirms typeof gives blob.
            run(other, QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, field), {bytes});
        }
        QCOMPARE(
            column(data, table + QStringLiteral(".DB"), QStringLiteral("SELECT typeof(%1) FROM %2").arg(field, table)),
            QStringList{QStringLiteral("blob")});

        const QString out = path(QStringLiteral("BytesExport%1").arg(m_serial));
        // A refused export must leave neither the destination nor anything named after it, hidden
        // names starting with a dot included.
        if (!refusal.isEmpty()) {
            try {
                exportCollection(data, out);
                QFAIL("bytes that do not import were exported");
            } catch (const orv::Error &e) {
                QVERIFY2(e.message().contains(refusal) && e.message().endsWith(QLatin1String("nothing was written")),
                         qPrintable(e.message()));
            }
            QVERIFY(!QFileInfo::exists(out));
            QCOMPARE(QDir(QFileInfo(out).path())
                         .entryList({QFileInfo(out).fileName() + QLatin1Char('*'),
                                     QLatin1Char('.') + QFileInfo(out).fileName() + '*'},
                                    QDir::AllEntries | QDir::Hidden),
                     QStringList());
            return;
        }
        // An accepted export is imported into a new collection, and the field is read back with
        // the type it got there.
        exportCollection(data, out);
        const QString copy = freshCollection();
        const ImportReport report = importFiles(copy, {out});
        QVERIFY2(report.notes.isEmpty(), qPrintable(report.noteTexts().join('\n')));
        db::Connection imported(QDir(copy).filePath(table + QStringLiteral(".DB")), db::Connection::Access::ReadOnly);
        db::Statement value(imported, QStringLiteral("SELECT %1 FROM %2").arg(field, table));
        QVERIFY(value.step());
        QCOMPARE(value.columnValue(0), back);
    }

    // The overview's coins are written as the export writes them: bytes of
    // a text as the text, other bytes refused naming the line and the field.
    void overviewRowsWithBytes()
    {
        // A row value given as bytes of UTF-8 text is written as that text, and the formula guard
        // applies to it as to any text.
        const QString good = path(QStringLiteral("overview%1.csv").arg(++m_serial));
        {
            CsvFileWriter writer(good);
            writer.writeHeader({QStringLiteral("Land"), QStringLiteral("Motiv")});
            writer.writeRow({QStringLiteral("Danmark"), QByteArray("=Krone")});
            writer.commit();
        }
        // The whole file: mark, header and one row, with the motif quoted behind the guarding
        // apostrophe.
        QCOMPARE(fileBytes(good), QByteArray("\xEF\xBB\xBFLand,Motiv\r\nDanmark,\"'=Krone\"\r\n"));

        const QString bad = path(QStringLiteral("overview%1.csv").arg(++m_serial));
        try {
            CsvFileWriter writer(bad);
            writer.writeHeader({QStringLiteral("Land"), QStringLiteral("Motiv")});
            writer.writeRow({QStringLiteral("Danmark"), QStringLiteral("Krone")});
            writer.writeRow({QStringLiteral("Danmark"), QByteArray("Kr\0ne", 5)});
            writer.commit();
            QFAIL("bytes that are no text were written");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral(", line 3: the field Motiv holds the bytes 4b 72 00 6e 65, "
                                                         "which are no text")),
                     qPrintable(e.message()));
        }
        QVERIFY(!QFileInfo::exists(bad));
    }

    // What the collection holds, its export gives back: texts of four-byte
    // characters as wide as the field (counted in characters, as the table
    // counts them), and a year already stored as text by an older conversion,
    // which goes into the remarks with a note instead of stopping the import.
    void fourByteCharactersAndTextYearsComeBack()
    {
        // One character outside the Basic Multilingual Plane: two UTF-16 units in a QString and
        // four bytes in UTF-8. Any count in units or bytes would differ from the count in
        // characters.
        const QString coin = QString::fromUtf8("🪙");
        const QString data = freshCollection();
        {
            db::Connection land(QDir(data).filePath(QStringLiteral("MontLand.DB")), db::Connection::Access::ReadWrite);
            // Sixty coins for the country and thirty for the first unit, each filling its field
            // exactly when counted in characters.
            run(land, QStringLiteral("INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES (?, ?, ?)"),
                {coin.repeated(60), coin.repeated(30), QStringLiteral("Øre")});
            db::Connection reg(QDir(data).filePath(QStringLiteral("MontReg.DB")), db::Connection::Access::ReadWrite);
            // 120 characters fill Motiv, whose width the import's messages give as 120.
            run(reg,
                QStringLiteral("INSERT INTO MontReg (Regnr, Land, Aarstal, Motiv, Vaerdi1) VALUES (1, ?, 1875, ?, ?)"),
                {coin.repeated(60), coin.repeated(120), coin.repeated(2)});
            // The year 'ca. 1900' is stored as text in an integer field.
            run(reg,
                QStringLiteral(
                    "INSERT INTO MontReg (Regnr, Land, Aarstal, Notater1) VALUES (2, ?, 'ca. 1900', 'Købt')"),
                {coin.repeated(60)});
        }
        // Thirty characters count as 30, not as 60 UTF-16 units, and cutting 31 to 30 keeps whole
        // characters.
        QCOMPARE(orv::collection::textLength(coin.repeated(30)), 30);
        QCOMPARE(orv::collection::leftCharacters(coin.repeated(31), 30), coin.repeated(30));
        const QString out = path(QStringLiteral("FourByteExport"));
        exportCollection(data, out);
        const QString copy = freshCollection();
        const ImportReport report = importFiles(copy, {out});
        QCOMPARE(report.coins, 2);
        QCOMPARE(report.noteTexts(),
                 QStringList({QDir::toNativeSeparators(QDir(out).filePath(QStringLiteral("MontReg.csv")))
                              + QStringLiteral(", line 3, column Aarstal: \"ca. 1900\" is not a whole number; the "
                                               "field is left blank and the text is added to Notater1")}));
        const QMap<qint64, QVariantMap> before = coins(data);
        QMap<qint64, QVariantMap> after = coins(copy);
        QCOMPARE(after.value(1), before.value(1));
        QVERIFY(after.value(2).value("Aarstal").isNull());
        // The text is added on a line of its own after the existing remarks, each line ending in a
        // line break.
        QCOMPARE(after.value(2).value("Notater1").toString(),
                 QStringLiteral("Købt\nAarstal (ikke et helt tal): ca. 1900\n"));
        // The unit comes back whole, all thirty characters.
        QCOMPARE(column(copy, "MontLand.DB", "SELECT Enhed1 FROM MontLand"), QStringList({coin.repeated(30)}));
    }

    // Every table and field of the definition reaches the files made, the
    // structure the program requires and the export, each in its place: a
    // field added to the definition is a field of all of them.
    void theTableDefinitionMakesFilesStructureAndExport()
    {
        using orv::collection::FieldType;
        // A fresh collection is enough, since its files and export are checked against the
        // definitions, not against content.
        const QString data = freshCollection();
        const QString out = path(QStringLiteral("DefinitionExport"));
        exportCollection(data, out);
        // There is one file per definition, and tableDefinition must return the very object in the
        // list, compared by address.
        QCOMPARE(orv::collection::tableFiles().size(), orv::collection::tableDefinitions().size());
        for (const orv::collection::TableDefinition &table : orv::collection::tableDefinitions()) {
            QVERIFY(orv::collection::tableFiles().contains(table.fileName()));
            QCOMPARE(orv::collection::tableDefinition(table.fileName()), &table);
            db::Connection file(QDir(data).filePath(table.fileName()), db::Connection::Access::ReadOnly);
            QStringList names;
            QStringList types;
            QStringList key(table.key.size());
            db::Statement info(file, QStringLiteral("PRAGMA table_info(%1)").arg(table.name));
            while (info.step()) {
                names << info.columnText(1);
                types << info.columnText(2);
                if (const qint64 position = info.columnInt(5); position > 0 && position <= key.size())
                    key[position - 1] = info.columnText(1);
            }
            QCOMPARE(names, table.fieldNames());
            QCOMPARE(key, table.key);
            QStringList textFields;
            for (int i = 0; i < table.fields.size(); ++i) {
                const orv::collection::FieldDefinition &field = table.fields.at(i);
                // Integer fields are INTEGER, memos TEXT, pictures BLOB, and any other type
                // VARCHAR with its width, e.g. a width of 60 gives VARCHAR(60).
                const QString expected = field.type == FieldType::Integer ? QStringLiteral("INTEGER")
                                         : field.type == FieldType::Memo  ? QStringLiteral("TEXT")
                                         : field.type == FieldType::Picture
                                             ? QStringLiteral("BLOB")
                                             : QStringLiteral("VARCHAR(%1)").arg(field.width);
                QCOMPARE(types.at(i), expected);
                // textWidth gives the width only for text fields, and 0 for any other type.
                QCOMPARE(orv::collection::textWidth(table.name, field.name),
                         field.type == FieldType::Text ? field.width : 0);
                if (field.type != FieldType::Picture)
                    textFields << field.name;
            }
            QStringList indexes;
            // index_list gives each index's name in column 1, and every index of the definition
            // must be among them.
            db::Statement list(file, QStringLiteral("PRAGMA index_list(%1)").arg(table.name));
            while (list.step())
                indexes << list.columnText(1);
            for (const orv::collection::IndexDefinition &index : table.indexes)
                QVERIFY2(indexes.contains(index.name), qPrintable(table.name + ' ' + index.name));

            // Config has a file, but no export and no place in the store.
            if (table.name == QLatin1String("Config"))
                continue;
            QVERIFY(CollectionStore::tables().contains(table.name));
            QCOMPARE(requiredFields(table.name), table.fieldNames());
            QFile csv(QDir(out).filePath(table.name + QStringLiteral(".csv")));
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // The first line of each CSV, after the three-byte mark, lists every field except
            // pictures, in definition order.
            QCOMPARE(QString::fromUtf8(csv.readLine().mid(3)).trimmed(), textFields.join(QLatin1Char(',')));
        }
        // The store knows every table but Config.
        QCOMPARE(CollectionStore::tables().size(), orv::collection::tableDefinitions().size() - 1);
    }

    void csvReaderReadsQuotedFields()
    {
        // One input covering the mark, quoted commas, doubled quotes, a line break inside quotes,
        // an empty field and a bare LF line end. It also has an empty line and a last record
        // without a line end whose fields are quoted empty texts.
        QByteArray bytes = "\xEF\xBB\xBF"
                           "a,\"b,c\",\"d\"\"e\"\r\n"
                           "\"multi\r\nline\",,x\n"
                           "\r\n"
                           "last,\"\",\"\"";
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(&buffer, QStringLiteral("t.csv"));
        QStringList r;
        QVERIFY(reader.readRecord(r));
        QCOMPARE(r, QStringList({"a", "b,c", "d\"e"}));
        QVERIFY(reader.readRecord(r));
        QCOMPARE(r, QStringList({"multi\r\nline", "", "x"}));
        QVERIFY(reader.readRecord(r));
        QCOMPARE(reader.recordLine(), 5);
        QCOMPARE(r, QStringList({"last", "", ""}));
        // The empty line gave no record, so after three records the reader reports the end.
        QVERIFY(!reader.readRecord(r));
    }

    void csvReaderKeepsAByteOrderMarkInsideAField()
    {
        // Only the file's own mark is dropped; the same character at the
        // start of a field is text and must come back when written again.
        QByteArray bytes = "\xEF\xBB\xBF\xEF\xBB\xBF"
                           "a,\xEF\xBB\xBF\xEF\xBB\xBF,\"\xEF\xBB\xBFq\"\r\n";
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(&buffer, QStringLiteral("t.csv"));
        QStringList r;
        QVERIFY(reader.readRecord(r));
        const QString mark(QChar(0xFEFF));
        QCOMPARE(r, QStringList({mark + "a", mark + mark, mark + "q"}));
    }

    void badInputLeavesTheCollectionUnchanged_data()
    {
        // name is the file name the input is written under, content its bytes, and message a
        // fragment the error must contain.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray good = kCoinHeader + kGoodCoin;
        // A binary file is neither kind of source.
        QTest::newRow("not csv (binary)") << "x.dat" << QByteArray("\x01\x02\0\0garbage", 11)
                                          << "is neither an OpenNumismat collection nor a CSV file";
        QTest::newRow("csv of something else")
            << "x.csv" << QByteArray("Name,Street\r\nA,B\r\n") << "names no field of the collection";
        QTest::newRow("empty csv") << "x.csv" << QByteArray() << "is empty";
        QTest::newRow("missing column")
            << "x.csv"
            << QByteArray("Regnr,Land,Aarstal,Regent,Legering,Jubilaeum,Antal,Paalydende1,Paalydende2,"
                          "Vaerdi1,Version,Notater1\r\n1,Danmark,1875,,,Nej,1,1,,1,,\r\n")
            << "the column Motiv of the table MontReg is missing";
        // The extra column Pris is added to both the header and the record, so their counts still
        // agree.
        QTest::newRow("extra column") << "x.csv"
                                      << QByteArray(kCoinHeader.chopped(2) + ",Pris\r\n" + kGoodCoin.chopped(2)
                                                    + ",5\r\n")
                                      << "the column \"Pris\" is no field of the table MontReg";
        QTest::newRow("broken quote") << "x.csv" << QByteArray(good + "2,\"Danmark,1875,,,Nej,1,1,,1,,,\r\n")
                                      << "a quoted field is not closed";
        QTest::newRow("stray quote") << "x.csv" << QByteArray(good + "2,Dan\"mark,1875,,,Nej,1,1,,1,,,\r\n")
                                     << "line 3: a quote in the middle of a field";
        QTest::newRow("latin-1") << "x.csv" << QByteArray(good + "2,Danmark,1875,,S\xf8lv,Nej,1,1,,1,,,\r\n")
                                 << "line 3: the text is not UTF-8";
        QTest::newRow("running number not a number")
            << "x.csv" << QByteArray(good + "x2,Danmark,1904,,,Nej,1,1,,1,,,\r\n")
            << "line 3, column Regnr: \"x2\" is not a whole number";

        // Regnr, Land and year only: three fields where the header names thirteen.
        QTest::newRow("too few fields") << "x.csv" << QByteArray(good + "2,Danmark,1904\r\n")
                                        << "line 3: 3 fields where the first line names 13";
        QTest::newRow("too long") << "x.csv"
                                  << QByteArray(good + "2,Danmark,1904,,,Nej,1,1,,1,," + QByteArray(121, 'M') + ",\r\n")
                                  << "line 3, column Motiv: the text is 121 characters long; the field holds 120";
        // Hostile values: numbers beyond a sane range, control characters, a coin without a country.
        const auto coin = [&](const QByteArray &regnr, const QByteArray &land, const QByteArray &year,
                              const QByteArray &count, const QByteArray &notes) {
            // The good file plus one more record. Only Regnr, Land, Aarstal, Antal and Notater1
            // vary; the other eight fields stay fixed, giving thirteen.
            return QByteArray(good + regnr + ',' + land + ',' + year + ",,,Nej," + count + ",1,,1,,," + notes + "\r\n");
        };
        // Regnr may be at most 2^53 = 9007199254740992, so one more is refused.
        QTest::newRow("regnr above 2^53") << "x.csv" << coin("9007199254740993", "Danmark", "1904", "1", "")
                                          << "column Regnr: \"9007199254740993\" is outside 1 … 9007199254740992";
        QTest::newRow("regnr at the top of 64 bits")
            << "x.csv" << coin("9223372036854775807", "Danmark", "1904", "1", "")
            << "column Regnr: \"9223372036854775807\" is outside";
        QTest::newRow("regnr 0") << "x.csv" << coin("0", "Danmark", "1904", "1", "")
                                 << "column Regnr: \"0\" is outside";
        QTest::newRow("year 3001") << "x.csv" << coin("2", "Danmark", "3001", "1", "")
                                   << "column Aarstal: \"3001\" is outside -3000 … 3000";
        QTest::newRow("year -3001") << "x.csv" << coin("2", "Danmark", "-3001", "1", "")
                                    << "column Aarstal: \"-3001\" is outside -3000 … 3000";
        QTest::newRow("count -1") << "x.csv" << coin("2", "Danmark", "1904", "-1", "")
                                  << "column Antal: \"-1\" is outside 0 … 1000000000";
        QTest::newRow("count 10^9 + 1") << "x.csv" << coin("2", "Danmark", "1904", "1000000001", "")
                                        << "column Antal: \"1000000001\" is outside 0 … 1000000000";
        // 5000 letters and then a NUL, so the control character is character 5001, counted from 1.
        QTest::newRow("NUL after the first 4 KB")
            << "x.csv" << coin("2", "Danmark", "1904", "1", QByteArray(5000, 'x') + QByteArray("\0mark", 5))
            << "column Notater1: the text holds the control character U+0000 (character 5001)";
        QTest::newRow("control character in a country") << "x.csv" << coin("2", "Dan\x01mark", "1904", "1", "")
                                                        << "column Land: the text holds the control character U+0001";
        QTest::newRow("escape in a year") << "x.csv" << coin("2", "Danmark", "19\x1b", "1", "")
                                          << "column Aarstal: the text holds the control character U+001b";
        QTest::newRow("no country") << "x.csv" << coin("2", "", "1904", "1", "") << "line 3, column Land: no country";
        // A quoted country of blanks only counts as no country.
        QTest::newRow("blank country") << "x.csv" << coin("2", "\"  \"", "1904", "1", "") << "column Land: no country";
        QTest::newRow("country without a name")
            << "MontLand.csv" << QByteArray("Land,Enhed1,Enhed2,Notater\r\n,Krone,Øre,\r\n")
            << "line 2, column Land: no country";
        // 65537 characters, one over the remarks field's 65536.
        QTest::newRow("remarks over 64 Ki characters")
            << "x.csv" << coin("2", "Danmark", "1904", "1", QByteArray(65537, 'x'))
            << "column Notater1: the text is 65537 characters long; the field holds 65536";
        QTest::newRow("number twice") << "x.csv" << QByteArray(good + kGoodCoin)
                                      << "the running number 1 is there twice";
        // This file is never written, so its path names nothing.
        QTest::newRow("no such file") << "missing.csv" << QByteArray() << "does not exist";
    }
    void badInputLeavesTheCollectionUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString data = freshCollection();
        // The serial keeps each row's file apart, and the file name ends with the row's name, e.g.
        // MontLand.csv.
        const QString file = path(QStringLiteral("in%1-%2").arg(m_serial).arg(name));
        if (name != QLatin1String("missing.csv"))
            writeFile(file, content);
        const QString before = dump(data);
        try {
            importFiles(data, {file});
            QFAIL("the import did not fail");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // Every refusal is a single line.
            QVERIFY(!e.message().contains(QLatin1Char('\n')));
        }
        QCOMPARE(dump(data), before);
        // A refused import writes no import log either.
        QVERIFY(!QFile::exists(importLogFile(data)));
    }

    void notAnOpenNumismatCollection_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // An SQLite file without a table named coins.
        QTest::newRow("no coins") << "CREATE TABLE other (a);"
                                  << "it has no table of coins";
        // A coins table without the columns of a collection, country among them.
        QTest::newRow("coins of another kind") << "CREATE TABLE coins (id INTEGER PRIMARY KEY, name TEXT);"
                                               << "its coins have no column \"country\"";
    }
    void notAnOpenNumismatCollection()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        const QString data = freshCollection();
        const QString file = path(QStringLiteral("other%1.db").arg(m_serial));
        {
            db::Connection db(file, db::Connection::Access::Create);
            db.exec(sql);
        }
        const QString before = dump(data);
        try {
            importFiles(data, {file});
            QFAIL("the import did not fail");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(dump(data), before);
    }

    // An OpenNumismat file with values beyond a sane range keeps them in the
    // remarks and says so; a control character in any text refuses the file.
    void openNumismatHostileValues()
    {
        // Coin 1's year is above range and its quantity below, and coin 2's are the other way
        // round. Coin 3's country, made by SQLite's printf as 70 X's, is ten over Land's 60.
        const QString file = path(QStringLiteral("hostile%1.db").arg(++m_serial));
        {
            db::Connection db(file, db::Connection::Access::Create);
            db.exec(QString::fromLatin1(kCoinsTable));
            run(db, QStringLiteral("INSERT INTO coins (id, title, value, unit, country, year, quantity) VALUES "
                                   "(1, 'Big', 1, 'Krone', 'Danmark', 99999, -3), "
                                   "(2, 'Old', 1, 'Krone', 'Danmark', -3001, 1000000001), "
                                   "(3, 'Far', 1, 'Krone', printf('%.70c', 'X'), 1900, 1)"));
        }
        const QString data = freshCollection();
        const ImportReport report = importFiles(data, {file});
        const QString notes = report.noteTexts().join(QLatin1Char('\n'));
        for (const char *expected :
             {"coin 1 \"Big\": the year \"99999\" is outside -3000 … 3000; it is in the remarks",
              "coin 1 \"Big\": the quantity \"-3\" is outside 0 … 1000000000",
              "coin 2 \"Old\": the year \"-3001\" is outside", "coin 2 \"Old\": the quantity \"1000000001\" is outside",
              "coin 3 \"Far\": the country is 70 characters long, the field Land holds 60"})
            QVERIFY2(notes.contains(QString::fromUtf8(expected)), qPrintable(notes));
        const QMap<qint64, QVariantMap> imported = coins(data);
        QCOMPARE(imported.size(), 3);
        // The first entry has the lowest Regnr, the coin "Big". Its out-of-range year and quantity
        // leave both fields empty.
        QVERIFY(imported.first().value("Aarstal").isNull());
        QVERIFY(imported.first().value("Antal").isNull());
        QVERIFY(imported.first().value("Notater1").toString().contains(QStringLiteral("Årstal: 99999")));

        {
            // The same file gets a note holding a NUL inside the text.
            db::Connection db(file, db::Connection::Access::ReadWrite);
            run(db, QStringLiteral("UPDATE coins SET note = ? WHERE id = 2"),
                {QString(QStringLiteral("Dan")) + QChar(0) + QStringLiteral("mark")});
        }
        // The refused import goes into a second fresh collection, which must stay as it was.
        const QString other = freshCollection();
        const QString before = dump(other);
        try {
            importFiles(other, {file});
            QFAIL("a NUL in a note was taken");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("coin 2 \"Old\": the column note holds the control "
                                                         "character U+0000")),
                     qPrintable(e.message()));
        }
        QCOMPARE(dump(other), before);
    }

    // A file another program left unfinished is read as that program would
    // read it next (the coins in its log, the save in its journal undone)
    // and never written: it and its log, index or journal keep every byte
    // through a cancelled import, an import, and one refused as imported
    // before.
    void unfinishedOpenNumismatFilesAreReadAndNeverWritten_data()
    {
        // kind picks the unfinished state, and years are the coins the import must find, in number
        // order.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<qint64>>("years");
        QTest::newRow("log") << "log" << QList<qint64>{1875, 1924};
        QTest::newRow("log without index") << "log without index" << QList<qint64>{1875, 1924};
        // Rolling back the journal undoes the deletion, so only the 1875 coin is read.
        QTest::newRow("hot journal") << "hot journal" << QList<qint64>{1875};
    }
    void unfinishedOpenNumismatFilesAreReadAndNeverWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QList<qint64>, years);
        const QString source = makeUnfinishedOpenNumismat(kind);
        QVERIFY(!source.isEmpty());
        const QString folder = QFileInfo(source).path();
        const QMap<QString, QByteArray> before = fileDigests(folder);
        // At least the file and one companion (log, index or journal) must be there to be watched.
        QVERIFY2(before.size() >= 2, qPrintable(before.keys().join(' ')));

        const QString data = freshCollection();
        const QString empty = dump(data);
        // A progress callback returning false cancels at once. Nothing may change, either in the
        // source folder or in the collection.
        QVERIFY_THROWS_EXCEPTION(Cancelled, importFiles(data, {source}, {}, [](qint64, qint64) { return false; }));
        QCOMPARE(fileDigests(folder), before);
        QCOMPARE(dump(data), empty);

        const ImportReport report = importFiles(data, {source});
        // The import sees the state another program would see next: both coins for the log kinds,
        // one coin for the journal.
        QCOMPARE(report.coins, years.size());
        QCOMPARE(coinYears(data), years);
        QCOMPARE(fileDigests(folder), before);

        // The second import is refused as a repeat, still touching nothing.
        QVERIFY_THROWS_EXCEPTION(AlreadyImported, importFiles(data, {source}));
        QCOMPARE(fileDigests(folder), before);
        QCOMPARE(coinYears(data), years);
    }

    // What refuses a second import covers the log: a coin saved into the log
    // since, the file itself unchanged, comes in with the rest.
    void aCoinSavedIntoTheLogSinceIsNoSecondImport()
    {
        const QString source = makeUnfinishedOpenNumismat(QStringLiteral("log"));
        QVERIFY(!source.isEmpty());
        const QString data = freshCollection();
        // The first import brings in both coins of the log.
        QCOMPARE(importFiles(data, {source}).coins, 2);
        const QByteArray file = fileBytes(source);
        // Keeping the log puts the 1950 coin into -wal only, so the main file's bytes stay the
        // same, as checked next.
        QVERIFY(runAsAnotherProgram(source, openNumismatCoin(3, 1950), true));
        QCOMPARE(fileBytes(source), file);
        // The import is not refused and takes the whole current state again, so the years read
        // 1875 and 1924 twice and then 1950.
        QCOMPARE(importFiles(data, {source}).coins, 3);
        QCOMPARE(coinYears(data), (QList<qint64>{1875, 1924, 1875, 1924, 1950}));
    }

    // A file another program saves into while it is copied is refused, and
    // the copy goes with the refusal as it goes after an import.
    void aFileSavedIntoWhileCopiedIsRefused()
    {
        const QString source = makeUnfinishedOpenNumismat(QStringLiteral("log"));
        QVERIFY(!source.isEmpty());
        // TMPDIR points at an empty folder of this test's own, so any copy the import leaves in it
        // shows.
        const QString temporary = path(QStringLiteral("temporary%1").arg(m_serial));
        QVERIFY(QDir().mkpath(temporary));
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        int saves = 0;
        int nextCoin = 3;
        // Called after each copy is made. On the first copy of source it saves a new coin into the
        // log, making the copy stale. A successful save counts 1 and a failed one 100, so the
        // QCOMPARE below tells the two apart.
        setAfterCollectionCopied([&](const QString &copied) {
            if (copied == source && saves == 0)
                saves += runAsAnotherProgram(source, openNumismatCoin(nextCoin++, 1950), true) ? 1 : 100;
        });
        QString refusal;
        try {
            // Constructing a CollectionCopy makes the copy, and its exception is the refusal.
            CollectionCopy copy(source);
        } catch (const orv::Error &e) {
            refusal = e.message();
        }
        // Exactly one save ran, and it succeeded.
        QCOMPARE(saves, 1);
        QVERIFY2(refusal.contains(QStringLiteral("samling.db changed while it was imported")), qPrintable(refusal));
        // The refused copy leaves nothing in the temporary folder.
        QCOMPARE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());

        // Saved into again while the import copies it: nothing comes in.
        saves = 0;
        const QString data = freshCollection();
        const QString before = dump(data);
        try {
            // With saves back at 0, the hook fires again during this import and saves coin 4.
            importFiles(data, {source});
            QFAIL("a file saved into while copied was imported");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("samling.db changed while it was imported"))
                         && e.message().endsWith(QStringLiteral("nothing was imported")),
                     qPrintable(e.message()));
        }
        // With the hook gone, nothing saves during the next copy.
        setAfterCollectionCopied({});
        QCOMPARE(dump(data), before);
        QVERIFY(!QFileInfo::exists(importLogFile(data)));
        // Four coins now: the 1875 and 1924 coins, plus coins 3 and 4 saved by the hook.
        QCOMPARE(importFiles(data, {source}).coins, 4);
        QCOMPARE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
        qputenv("TMPDIR", oldTemporary);
    }

    // A copy left behind by an import that was stopped (a killed program)
    // goes at the next import; the copy of an import still running stays,
    // and so does a folder made a moment ago, which may not be locked yet.
    void copiesLeftByStoppedImportsGo()
    {
        const QString source = makeUnfinishedOpenNumismat(QStringLiteral("log"));
        QVERIFY(!source.isEmpty());
        const QString temporary = path(QStringLiteral("temporary%1").arg(m_serial));
        // Copy folders are recognised by this prefix, so the fakes below use it.
        const QString prefix = CollectionCopy::folderPrefix();
        // Makes a fake copy folder holding the source as collection.db. Old ones get their access
        // and change times set an hour back, so they do not pass for folders made a moment ago.
        const auto copyFolder = [&](const QString &name, bool old) {
            const QString folder = QDir(temporary).filePath(prefix + name);
            QDir().mkpath(folder);
            writeFile(QDir(folder).filePath(QStringLiteral("collection.db")), fileBytes(source));
            if (old) {
                const struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0);
            }
            return folder;
        };
        copyFolder(QStringLiteral("left"), true);
        const QString running = copyFolder(QStringLiteral("running"), true);
        copyFolder(QStringLiteral("young"), false);
        // An exclusive flock on the "running" folder's descriptor plays the part of an import
        // still holding its copy.
        const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        const QString data = freshCollection();
        // The import clears old copies while making and using its own.
        QCOMPARE(importFiles(data, {source}).coins, 2);
        qputenv("TMPDIR", oldTemporary);
        ::close(lock);
        // Only "left", old and unlocked, is gone, and the import's own copy went after the import.
        // The two kept folders are listed in name order.
        QCOMPARE(QDir(temporary).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList({prefix + QStringLiteral("running"), prefix + QStringLiteral("young")}));
    }

    // The log or journal beside a collection is read as the collection is:
    // one that is no ordinary file is refused at once, never waited on.
    void aLogThatIsNoOrdinaryFileIsRefused()
    {
        const QString source = makeUnfinishedOpenNumismat(QStringLiteral("log"));
        QVERIFY(!source.isEmpty());
        // The log is swapped for a named pipe. Opening a pipe for reading waits for a writer, so a
        // reader that did not check the type first would hang.
        const QString log = source + QStringLiteral("-wal");
        QVERIFY(QFile::remove(log));
        QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        const QString data = freshCollection();
        try {
            importFiles(data, {source});
            QFAIL("a named pipe for a log was read");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(log) + QStringLiteral(" is not an ordinary file")),
                     qPrintable(e.message()));
        }
        // The pipe stays where it was, neither removed nor replaced.
        QVERIFY(QFileInfo(log).exists() && !QFileInfo(log).isFile());
    }

    void cancelLeavesTheCollectionUnchanged()
    {
        const QString data = freshCollection();
        const QString source = makeOpenNumismat(QStringLiteral("cancel.db"));
        const QString before = dump(data);
        int calls = 0;
        // The callback lets the import go on while done is below 3 and cancels it from then on; it
        // must have been asked at least once.
        QVERIFY_THROWS_EXCEPTION(Cancelled, importFiles(data, {source}, {}, [&](qint64 done, qint64) {
                                     ++calls;
                                     return done < 3;
                                 }));
        QVERIFY(calls > 0);
        QCOMPARE(dump(data), before);
    }

    void destinationErrors_data()
    {
        // backup chooses backupCollection over exportCollection, and dest is a path or a
        // placeholder replaced in the test.
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("dest");
        QTest::addColumn<QString>("message");
        QTest::newRow("export, exists") << false << "EXISTS"
                                        << "exists already";
        QTest::newRow("backup, exists") << true << "EXISTS"
                                        << "exists already";
        // A path under /proc, where the folder cannot be made.
        QTest::newRow("export, cannot write") << false << "/proc/orvinta-export"
                                              << "Cannot write in the folder";
        QTest::newRow("backup, cannot write") << true << "/proc/orvinta-backup"
                                              << "Cannot write in the folder";
        QTest::newRow("export, no parent") << false << "NOPARENT"
                                           << "does not exist";
    }
    void destinationErrors()
    {
        QFETCH(bool, backup);
        QFETCH(QString, dest);
        QFETCH(QString, message);
        const QString data = freshCollection();
        // EXISTS becomes an existing empty folder, and NOPARENT a path two levels below a folder
        // that does not exist.
        if (dest == QLatin1String("EXISTS")) {
            dest = path(QStringLiteral("exists%1").arg(m_serial));
            QVERIFY(QDir().mkpath(dest));
        } else if (dest == QLatin1String("NOPARENT")) {
            dest = path(QStringLiteral("nowhere/deeper"));
        }
        // The parent's listing before the call. For NOPARENT the parent is missing, so both
        // listings are empty and a created parent would show.
        const QStringList before = QDir(QFileInfo(dest).path()).entryList(QDir::AllEntries | QDir::Hidden);
        try {
            if (backup)
                backupCollection(data, dest);
            else
                exportCollection(data, dest);
            QFAIL("no error");
        } catch (const orv::Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        if (!dest.startsWith(QLatin1String("/proc/"))) // whose listing changes by itself
            QCOMPARE(QDir(QFileInfo(dest).path()).entryList(QDir::AllEntries | QDir::Hidden), before);
        QVERIFY(!QFileInfo::exists(dest) || QDir(dest).isEmpty()); // an existing folder stays as it was
    }

    // Another connection keeps saving coin records, each with its country in
    // the same transaction, while the backup runs: the copy passes the
    // integrity check, holds every record saved before it began, and no coin
    // is without its country.
    void backupWhileAnotherConnectionSaves()
    {
        const QString data = freshCollection();
        // committed holds the Regnr of the last saved record. The writer sets failed and stops at
        // its first error.
        std::atomic<int> committed{0};
        std::atomic<bool> stop{false};
        std::atomic<bool> failed{false};
        std::thread writer([&] {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QDir(data).filePath("MontReg.DB").toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                            nullptr);
            // The raw connection gets the program's Danish collation as well.
            orv::db::registerDanishCollation(db);
            // Waits up to 10 s for a lock the backup holds, instead of failing at once.
            sqlite3_busy_timeout(db, 10000);
            sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
            // Attaching the countries file lets one transaction write both files, so a coin and
            // its country are saved together or not at all.
            const QByteArray attach = "ATTACH '" + QDir(data).filePath("MontLand.DB").toUtf8() + "' AS land";
            sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA land.synchronous=OFF", nullptr, nullptr, nullptr);
            for (int i = 1; !stop && i < 100000; ++i) {
                // BEGIN IMMEDIATE takes the write lock at the start. Record i is Regnr i with
                // country "Land i" and 2000 bytes of remarks, so the files grow fast.
                const QByteArray sql = "BEGIN IMMEDIATE; INSERT INTO land.MontLand (Land) VALUES ('Land "
                                       + QByteArray::number(i) + "'); INSERT INTO MontReg (Regnr, Land, Notater1) "
                                       + "VALUES (" + QByteArray::number(i) + ", 'Land " + QByteArray::number(i)
                                       + "', '" + QByteArray(2000, 'x') + "'); COMMIT;";
                if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                    failed = true;
                    break;
                }
                committed = i;
            }
            sqlite3_close(db);
        });
        // The backup starts only after 200 records, so it has something to copy.
        while (committed < 200 && !failed)
            QThread::msleep(5);
        const int before = committed;
        const QString copy = path(QStringLiteral("Live%1").arg(m_serial));
        try {
            backupCollection(data, copy);
        } catch (const orv::Error &e) {
            // On a failed backup the writer is stopped and joined before the test fails, so no
            // thread outlives the test.
            stop = true;
            writer.join();
            QFAIL(qPrintable(e.message()));
        }
        // A short wait lets the writer save more after the backup.
        QThread::msleep(50);
        stop = true;
        writer.join();
        QVERIFY(!failed);
        QVERIFY(committed > before); // the writer went on during the backup

        const CheckResult check = checkCollection(copy);
        QVERIFY2(check.ok, qPrintable(check.lines.join('\n')));
        // count(*) and max(Regnr) in one text, split at '/' below.
        const QStringList numbers = column(copy, "MontReg.DB", "SELECT count(*) || '/' || max(Regnr) FROM MontReg");
        const QStringList parts = numbers.value(0).split('/');
        QVERIFY(parts.value(0).toInt() >= before);
        QCOMPARE(parts.value(0), parts.value(1)); // no gap: every saved record up to the last
        // The countries file was copied at the same moment as the coins file.
        QCOMPARE(column(copy, "MontLand.DB", "SELECT count(*) FROM MontLand").value(0), parts.value(0));
    }

    void dailyBackupKeepsFourteen()
    {
        // Home holds the collection folder Data, with the folder Backup beside it.
        const QString home = path(QStringLiteral("Home"));
        const QString data = QDir(home).filePath(QStringLiteral("Data"));
        orv::collection::createCollection(data);
        // mine is a folder in Backup whose name is no date, and it must survive the pruning.
        QVERIFY(QDir().mkpath(QDir(home).filePath(QStringLiteral("Backup/mine"))));
        const QDate first(2026, 1, 1);
        // Sixteen days in a row each make a backup, each returning its path.
        for (int d = 0; d < 16; ++d)
            QVERIFY(!dailyBackup(data, first.addDays(d)).isEmpty());
        QCOMPARE(dailyBackup(data, first.addDays(15)), QString()); // today's is there
        // Name order of the dated folders is date order. Sixteen made, fourteen kept plus mine
        // gives 15, and the first two days' folders are gone.
        const QStringList kept = QDir(QDir(home).filePath(QStringLiteral("Backup")))
                                     .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(kept.size(), 15);
        QCOMPARE(kept.first(), QStringLiteral("2026-01-03"));
        QVERIFY(kept.contains(QStringLiteral("mine")));
        // The last backup is a whole collection that passes the check.
        QVERIFY(checkCollection(QDir(home).filePath(QStringLiteral("Backup/2026-01-16"))).ok);
    }

    void checkFindsDamage()
    {
        const QString data = freshCollection();
        QVERIFY(checkCollection(data).ok);
        // Overwriting the alloys file with 4096 bytes of 'z' leaves a file that is no database.
        writeFile(QDir(data).filePath(QStringLiteral("MontLege.DB")), QByteArray(4096, 'z'));
        const CheckResult result = checkCollection(data);
        QVERIFY(!result.ok);
        QVERIFY2(result.lines.join('\n').contains(QStringLiteral("MontLege.DB: ")),
                 qPrintable(result.lines.join('\n')));

        // Counts kept with the coins that are not theirs (written around the
        // triggers) are damage too.
        orv::db::Connection::open(QDir(data).filePath(QStringLiteral("MontReg.DB")))
            ->exec(QStringLiteral("INSERT INTO MontReg (Regnr, Land) VALUES (1, 'Danmark'); "
                                  "UPDATE MontRegTally_Land SET n = 2;"));
        // The tally was set to 2 with one coin in MontReg, so the check must name the tally table.
        const QString lines = checkCollection(data).lines.join('\n');
        QVERIFY2(
            lines.contains(QStringLiteral("MontReg.DB: the counts kept with the table are wrong: MontRegTally_Land")),
            qPrintable(lines));
    }

    // --- The command-line tool ---------------------------------------------

    void commandLineFailuresGiveOneLine_data()
    {
        // args hold placeholders, then come the exit code and a fragment of standard error. 2
        // marks a wrong command line and 1 a failed command.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("import without file") << QStringList{"import", "DATA"} << 2 << "needs the data folder";
        QTest::newRow("unknown option") << QStringList{"import", "DATA", "x.db", "--fast"} << 2 << "unknown option";
        QTest::newRow("export, no data") << QStringList{"export", "NOWHERE", "OUT"} << 1 << "does not exist";
        QTest::newRow("backup, one argument") << QStringList{"backup", "DATA"} << 2 << "backup needs";
        QTest::newRow("check, no data") << QStringList{"check", "NOWHERE"} << 1 << "does not exist";
        QTest::newRow("import garbage") << QStringList{"import", "DATA", "GARBAGE"} << 1 << "neither an OpenNumismat";
    }
    void commandLineFailuresGiveOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString data = freshCollection();
        const QString garbage = path(QStringLiteral("garbage.bin"));
        // Four bytes that are neither kind of source, standing in for GARBAGE.
        writeFile(garbage, QByteArray("\0\0\0\x01", 4));
        // Placeholders become real paths: DATA the fresh collection, NOWHERE a folder that does
        // not exist, OUT a new export folder, and GARBAGE the junk file.
        for (QString &a : args) {
            if (a == QLatin1String("DATA"))
                a = data;
            else if (a == QLatin1String("NOWHERE"))
                a = path(QStringLiteral("nowhere"));
            else if (a == QLatin1String("OUT"))
                a = path(QStringLiteral("out%1").arg(m_serial));
            else if (a == QLatin1String("GARBAGE"))
                a = garbage;
        }
        QProcess p;
        p.start(QStringLiteral(ORV_MKDATA_EXE), args);
        // One minute to finish, or the test fails.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Every failure starts with the program's name and a colon.
        QVERIFY2(err.startsWith(QStringLiteral("orvinta-mkdata: ")) && err.contains(message), qPrintable(err));
        // A failed command gives exactly one line; a usage error may give more.
        if (exitCode == 1)
            QCOMPARE(err.count(QLatin1Char('\n')), 1);
        // Standard output stays empty unless the command line itself was wrong.
        QVERIFY(p.readAllStandardOutput().isEmpty() || exitCode == 2);
    }

    void commandLineRoundTripAndBackup()
    {
        const QString data = freshCollection();
        // 500 coins, matched by the count in the output below.
        orv::collection::fillCoins(data, 500);
        const QString exe = QStringLiteral(ORV_MKDATA_EXE);
        const QString out = path(QStringLiteral("cli-export"));
        // QProcess::execute returns the exit code, 0 on success.
        QCOMPARE(QProcess::execute(exe, {QStringLiteral("export"), data, out}), 0);
        const QString copy = freshCollection();
        QProcess p;
        p.start(exe, {QStringLiteral("import"), copy, out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardError().isEmpty()); // no progress line when not on a terminal
        QVERIFY(p.readAllStandardOutput().contains("Imported 500 coin records"));
        QCOMPARE(dump(copy, false), dump(data, false));
        const QString saved = path(QStringLiteral("cli-backup"));
        QCOMPARE(QProcess::execute(exe, {QStringLiteral("backup"), copy, saved}), 0);
        QCOMPARE(QProcess::execute(exe, {QStringLiteral("check"), saved}), 0);
        // The backup is compared with pictures, so it must hold every byte of the collection.
        QCOMPARE(dump(saved), dump(copy));
    }

    // A file size limit stands in for a full disk: every write beyond it fails.
    void fullDiskLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("export") << "export";
        QTest::newRow("backup") << "backup";
        QTest::newRow("import") << "import";
    }
    void fullDiskLeavesNothingBehind()
    {
        QFETCH(QString, command);
        const QString data = freshCollection();
        // 3000 coins give the commands plenty to write.
        orv::collection::fillCoins(data, 3000);
        QString source;
        if (command == QLatin1String("import")) {
            // Photos make the import grow the coin file past the limit.
            source = path(QStringLiteral("big%1.db").arg(m_serial));
            db::Connection db(source, db::Connection::Access::Create);
            db.exec(QString::fromLatin1(kCoinsTable));
            db.exec(QString::fromLatin1(kOtherTables));
            QByteArray big = m_png;
            big.append(QByteArray(200000, 'p')); // a PNG with trailing bytes still reads as a PNG
            run(db, QStringLiteral("INSERT INTO photos (id, image) VALUES (1, ?)"), {big});
            // Each coin points to photo 1 on both sides, so every coin record takes the photo's
            // bytes into its picture fields.
            for (int i = 1; i <= 50; ++i)
                run(db,
                    QStringLiteral("INSERT INTO coins (id, country, value, unit, year, obverseimg, reverseimg) "
                                   "VALUES (?, 'Danmark', 1, 'Krone', 1900, 1, 1)"),
                    {i});
        }
        const QString before = dump(data);
        // The coin file's size sets the import's limit.
        const qint64 coinFile = QFileInfo(QDir(data).filePath(QStringLiteral("MontReg.DB"))).size();
        const QString dest = path(QStringLiteral("full-%1").arg(m_serial));
        // The parent's listing shows any destination or temporary file left after the failure.
        const QStringList parentBefore = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

        QProcess p;
        // Room for the collection as it is, not for what the command adds.
        const rlim_t limit = command == QLatin1String("import") ? rlim_t(coinFile + 100000) : rlim_t(60000);
        // Runs in the child before the program starts. With SIGXFSZ ignored, a write past the
        // limit fails with an error instead of killing the process; soft and hard limits are both
        // set.
        p.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit l{limit, limit};
            setrlimit(RLIMIT_FSIZE, &l);
        });
        QStringList args{command, data};
        args << (command == QLatin1String("import") ? source : dest);
        p.start(QStringLiteral(ORV_MKDATA_EXE), args);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        // The failure is one line that says nothing was written or imported and gives a real
        // reason.
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.contains(QStringLiteral("nothing was")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Unknown error")), qPrintable(err));
        // The collection must be unchanged and intact, with nothing new beside it.
        QCOMPARE(dump(data), before);
        QVERIFY(checkCollection(data).ok);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden), parentBefore);
    }

    // The program killed in the middle of an import: the collection is as it
    // was before, once it is next opened.
    void killedImportLeavesTheCollectionAsBefore()
    {
        const QString data = freshCollection();
        // 200 coins in the collection for the dump to compare.
        orv::collection::fillCoins(data, 200);
        const QString source = path(QStringLiteral("many.db"));
        {
            db::Connection db(source, db::Connection::Access::Create);
            db.exec(QString::fromLatin1(kCoinsTable));
            db.exec(QString::fromLatin1(kOtherTables));
            // One transaction and one prepared statement, rebound and reset for each of the 200000
            // rows, keep the source quick to make.
            db.exec(QStringLiteral("BEGIN"));
            db::Statement ins(db, QStringLiteral("INSERT INTO coins (id, country, value, unit, year, ruler, "
                                                 "material, note) VALUES (?, ?, 1, 'Krone', 1900, ?, 'Sølv', ?)"));
            for (int i = 1; i <= 200000; ++i) {
                ins.bindInt(1, i);
                // 50 countries, 300 regents and 200 letters of remarks per coin make the import
                // run long enough to be killed.
                ins.bindText(2, QStringLiteral("Land %1").arg(i % 50));
                ins.bindText(3, QStringLiteral("Regent %1").arg(i % 300));
                ins.bindText(4, QString(200, QLatin1Char('n')));
                ins.step();
                ins.reset();
            }
            db.exec(QStringLiteral("COMMIT"));
        }
        const QString before = dump(data);
        QProcess p;
        p.start(QStringLiteral(ORV_MKDATA_EXE), {QStringLiteral("import"), data, source});
        QVERIFY(p.waitForStarted());
        const QString journal = QDir(data).filePath(QStringLiteral("MontReg.DB-journal"));
        QElapsedTimer clock;
        clock.start();
        // Polls every 200 µs, for at most 30 s, for the coin file's journal, the sign that the
        // import has begun writing.
        while (!QFile::exists(journal) && p.state() == QProcess::Running && clock.elapsed() < 30000)
            QThread::usleep(200);
        if (p.state() != QProcess::Running)
            QSKIP("the import ended before it could be killed");
        // A further 100 ms so the import is well into its writes when killed.
        QThread::msleep(100);
        // QProcess::kill sends SIGKILL on Unix, so the program gets no chance to clean up, and the
        // exit counts as a crash.
        p.kill();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // Opening the files for writing rolls the interrupted transaction back.
        for (const QString &file : orv::collection::tableFiles()) {
            db::Connection db(QDir(data).filePath(file), db::Connection::Access::ReadWrite);
            // A read is needed besides the open, since SQLite deals with a left journal at the
            // first access to the file.
            db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        QVERIFY(checkCollection(data).ok);
        QCOMPARE(dump(data), before);
    }
};

// Creates the application object and runs the private slots in order. The moc file included below
// supplies the meta-object code for this Q_OBJECT class, which is defined in a .cpp file.
QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
