// Converting a collection kept in Paradox tables: tables written by the
// tests' own Paradox writer in each code page, with memos, pictures of every
// BMP depth, blank fields and long texts, come over field for field; damaged
// tables convert what can be read and say what could not; the data folder is
// converted in place with a backup of the untouched old files, and a
// conversion killed at any moment leaves the old collection or the new one.

#include "collection/paradoxconversion.h"
#include "collection/schema.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "platform/base/error.h"
#include "platform/db/paradox/paradoxtable.h"
#include "platform/db/sqlite.h"
#include "tests/paradoxwriter.h"
#include "tests/testsupport.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>

namespace pw = orv::test::paradox;
using orv::collection::ConversionResult;

namespace {

// The Nordic and German letters a code page can write (437 has no ø and Ø).
QString letters(int codePage)
{
    // Returns 11 letters for code page 437 and 13 for all others. Texts built from l.left(n)
    // therefore differ between 437 and the rest, e.g. l.left(5) is æÆåÅä on 437 but æÆøØå
    // elsewhere.
    return codePage == 437 ? QStringLiteral("æÆåÅäÄöÖüÜé") : QStringLiteral("æÆøØåÅäÄöÖüÜé");
}

// The width of one of our text fields, read from the schema.
int widthOf(const QString &file, const QString &field)
{
    // Builds a throwaway collection only to read the declared type of one field. The table name is
    // the file name without its three-character ".DB" ending, e.g. MontReg.DB gives MontReg.
    QTemporaryDir dir;
    const QString folder = orv::test::makeCollection(dir);
    auto conn = orv::db::Connection::open(QDir(folder).filePath(file));
    orv::db::Statement st(*conn, QStringLiteral("PRAGMA table_info(%1)").arg(file.left(file.size() - 3)));
    while (st.step()) {
        if (st.columnText(1) == field) {
            const QString type = st.columnText(2);
            // Takes the text between the first "(" and the last character, so a declared type
            // whose width is 60 in parentheses gives 60.
            return type.mid(type.indexOf('(') + 1).chopped(1).toInt();
        }
    }
    // Returns 0 when the table has no such field.
    return 0;
}

// One row of MontReg as the test writes it. Empty text in p2, vaerdi1, notater1 and version is
// written as a blank field, not as an empty string.
struct Coin
{
    qint64 regnr;
    QString land;
    QVariant aarstal; // double or blank
    QString regent, legering, jubilaeum;
    QVariant antal; // int or blank
    QString p1, p2, vaerdi1, notater1, version, motiv;
    // Zero means the coin has no picture in that field. Otherwise a BMP of this depth and the
    // matching size is drawn by pw::bmp.
    int bits1 = 0, bits2 = 0; // BMP depth of the pictures, 0 for none
    QSize size1, size2;
};

// The five tables of a collection in `folder`, in one code page.
struct Collection
{
    // The code page every table of this collection is written in, unless a test overwrites a table
    // afterwards.
    int codePage = 1252;
    // Rows for MontLand, MontRege, MontLege and Config in write order. The checks compare
    // converted rows with these by position.
    QList<pw::Row> lande, regenter, legeringer, config;
    QList<Coin> coins;
    // Replaced in build by the real width of our Motiv field, so coin Regnr 8's motif is exactly 6
    // characters too long ("Motiv " plus that many Å).
    int motivWidth = 60;

    void build(int cp)
    {
        codePage = cp;
        const QString l = letters(cp);
        // 437 has no ø and Ø: its texts use ö and Ö there.
        auto fix = [cp](QString t) {
            if (cp == 437)
                t.replace(QChar(u'ø'), QChar(u'ö')).replace(QChar(u'Ø'), QChar(u'Ö'));
            return t;
        };
        // Read from our schema rather than fixed, so the overlong motif stays overlong if the
        // field's width changes.
        motivWidth = widthOf("MontReg.DB", "Motiv");
        // Four countries. Danmark has a memo repeated four times, Færøerne has no second unit,
        // Sverige has no memo, and the last country is named by the letter set with a
        // 3000-character memo.
        lande = {{"Danmark", "Krone", fix("Øre"), fix(QString("Noter om mønterne: %1 ").repeated(4).arg(l))},
                 {fix("Færøerne"), "Krone", {}, QString("Kort: %1").arg(l.left(3))},
                 {"Sverige", "Krona", QString::fromUtf8("Öre"), {}},
                 {l, QString::fromUtf8("Mærke"), {}, QString(3000, QChar(u'å'))}};
        regenter = {{"Danmark", "Christian IX"}, {"Danmark", QString::fromUtf8("Frederik VIII")}, {"Sverige", l}};
        legeringer = {{"Kobber"}, {fix("Sølv")}, {l}};
        config = {{600, 800, 2}};
        // Six BMP depths. The loop below uses each once for Billede (coins 1 to 6) and each once
        // for Billede2 (coins 3 to 8), which gives the 12 pictures counted in everyField.
        const int bits[] = {1, 4, 8, 16, 24, 32};
        for (int i = 0; i < 9; ++i) {
            Coin c;
            // The ninth coin is numbered 1000, leaving a gap after 8.
            c.regnr = i < 8 ? i + 1 : 1000;
            c.land = i % 2 ? "Sverige" : "Danmark";
            // Coin 4 (i 3) has a blank year. The others are whole years stored as doubles, e.g. i
            // 1 gives 1857.0, which must arrive as the integer 1857.
            c.aarstal = i == 3 ? QVariant() : QVariant(1850.0 + i * 7);
            c.regent = i % 3 ? "Christian IX" : l;
            c.legering = i % 2 ? "Kobber" : l.left(5);
            c.jubilaeum = i % 4 ? "Nej" : "Ja";
            c.antal = i == 5 ? QVariant() : QVariant(i * 3);
            c.p1 = i == 2 ? "1/2" : QString::number(i + 1);
            c.p2 = i == 4 ? QString() : "25";
            // Cycles through six value grades. i 5 is blank, and i 6 to 8 start the cycle again.
            c.vaerdi1 = QStringList{"0", "01", "1+", "1", "1-", ""}.at(i % 6);
            // Blank for coin 2; otherwise one to three copies of a remark with the letter set,
            // e.g. i 7 repeats it 7 % 3 + 1 = 2 times.
            c.notater1 = i == 1 ? QString() : QString("Bemærkning %1 %2").arg(i).arg(l).repeated(i % 3 + 1);
            // Coin 7 has no version. Coin 1 gets "Variant " followed by l.left(0), which is not
            // blank.
            c.version = i == 6 ? QString() : QString("Variant %1").arg(l.left(i));
            // Only i 7 (Regnr 8) gets the overlong motif. All others fit the field.
            c.motiv = fix(i == 7 ? QString("Motiv ") + QString(motivWidth, QChar(u'Å')) : QString("Løve og %1").arg(l));
            if (i < 6) {
                c.bits1 = bits[i];
                c.size1 = QSize(37 + i, 23);
            }
            if (i >= 2 && i < 8) {
                // bits[(i + 3) % 6] gives 32, 1, 4, 8, 16, 24 for i 2 to 7, so each depth is used
                // once.
                c.bits2 = bits[(i + 3) % 6];
                // One larger second picture (64 × 48) on coin 5. The others are 13 × 9.
                c.size2 = i == 4 ? QSize(64, 48) : QSize(13, 9);
            }
            coins << c;
        }
    }

    void write(const QString &folder) const
    {
        QDir().mkpath(folder);
        const QDir dir(folder);
        // The fourth argument of writeTable is passed only for MontLand and MontReg, the two
        // tables that carry memos or pictures and so get a .MB file.
        pw::writeTable(dir.filePath("MontLand.DB"), pw::montLand(codePage), lande, 2);
        pw::writeTable(dir.filePath("MontRege.DB"), pw::montRege(codePage), regenter);
        pw::writeTable(dir.filePath("MontLege.DB"), pw::montLege(codePage), legeringer);
        pw::writeTable(dir.filePath("Config.DB"), pw::config(), config);
        QList<pw::Row> rows;
        for (const Coin &c : coins) {
            // Field order must match pw::montReg. Empty optional texts become a null QVariant so
            // the Paradox table holds blanks.
            rows << pw::Row{c.regnr,
                            c.land,
                            c.aarstal,
                            c.regent,
                            c.legering,
                            c.jubilaeum,
                            c.antal,
                            c.p1,
                            c.p2.isEmpty() ? QVariant() : QVariant(c.p2),
                            c.vaerdi1.isEmpty() ? QVariant() : QVariant(c.vaerdi1),
                            c.notater1.isEmpty() ? QVariant() : QVariant(c.notater1),
                            c.version.isEmpty() ? QVariant() : QVariant(c.version),
                            c.motiv,
                            c.bits1 ? QVariant(pw::bmp(c.size1.width(), c.size1.height(), c.bits1)) : QVariant(),
                            c.bits2 ? QVariant(pw::bmp(c.size2.width(), c.size2.height(), c.bits2)) : QVariant()};
        }
        // The old Motiv field is declared 20 wider than ours, so the old table holds the overlong
        // motif whole and the conversion must cut it.
        pw::writeTable(dir.filePath("MontReg.DB"), pw::montReg(codePage, motivWidth + 20), rows, 4);
    }
};

// Returns the first column of the first row. If there is no row it returns the text "<no row>", so
// a comparison fails visibly instead of matching a null.
QVariant cell(const QString &folder, const QString &file, const QString &query)
{
    auto conn = orv::db::Connection::open(QDir(folder).filePath(file));
    orv::db::Statement st(*conn, query);
    return st.step() ? st.columnValue(0) : QVariant(QStringLiteral("<no row>"));
}

// Reads every row of a query into lists of values in column order. The tests compare whole tables
// with these lists.
QList<QList<QVariant>> allRows(const QString &folder, const QString &file, const QString &query)
{
    auto conn = orv::db::Connection::open(QDir(folder).filePath(file));
    orv::db::Statement st(*conn, query);
    QList<QList<QVariant>> rows;
    while (st.step()) {
        QList<QVariant> row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.columnValue(i);
        rows << row;
    }
    return rows;
}

// Blank fields and empty texts both become an empty string, so a blank read back compares equal to
// an empty expectation.
QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

// Every pixel of a stored picture against the picture the BMP was drawn from.
bool samePicture(const QByteArray &stored, int bits, QSize size, QString *why)
{
    // The conversion must store pictures as PNG, so anything without the PNG signature fails
    // before decoding.
    if (!stored.startsWith("\x89PNG")) {
        *why = "not stored as PNG";
        return false;
    }
    // Converting to ARGB32 lets each pixel() value be compared directly with pw::pixelOf for the
    // same position and BMP depth.
    const QImage image = QImage::fromData(stored).convertToFormat(QImage::Format_ARGB32);
    if (image.size() != size) {
        *why = "size differs";
        return false;
    }
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Stops at the first differing pixel and reports its position and both values in
            // hexadecimal.
            if (image.pixel(x, y) != pw::pixelOf(x, y, bits)) {
                *why = QString("pixel %1,%2 is %3, not %4")
                           .arg(x)
                           .arg(y)
                           .arg(image.pixel(x, y), 8, 16)
                           .arg(pw::pixelOf(x, y, bits), 8, 16);
                return false;
            }
        }
    }
    return true;
}

// SHA-1 over the name and contents of each plain file, in name order. Subfolders are not included.
// Any changed, added, removed or renamed file in the folder itself changes the result.
QByteArray hashOfFolder(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        hash.addData(name.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result().toHex();
}

bool isSqlite(const QString &path)
{
    QFile f(path);
    // A SQLite database starts with this 16-byte header, so the check recognises a converted file
    // by its content and not its name.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

class TestParadoxConversion : public QObject
{
    Q_OBJECT

private slots:
    // Every field of every row of the five tables, in each code page.
    void everyField_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::newRow("Windows-1252 (ANSIINTL)") << 1252;
        QTest::newRow("865 (nordan)") << 865;
        QTest::newRow("850 (intl850)") << 850;
        QTest::newRow("437 (intl)") << 437;
    }
    void everyField()
    {
        QFETCH(int, codePage);
        QTemporaryDir dir;
        Collection c;
        c.build(codePage);
        const QString old = dir.filePath("Old");
        c.write(old);
        // All five tables are found before converting. Otherwise a missing table could pass
        // unnoticed in the row counts.
        QCOMPARE(orv::collection::paradoxTables(old).size(), 5);

        QList<orv::collection::ConversionProgress> seen;
        orv::collection::ConversionOptions options;
        // Records every progress report so the last one can be checked against the final totals.
        options.progress = [&](const orv::collection::ConversionProgress &p) { seen << p; };
        const QString folder = dir.filePath("New");
        const ConversionResult result = orv::collection::convertParadoxCollection(old, folder, options);
        QVERIFY2(result.complete(), qPrintable(result.problems.join('\n')));
        // 4 countries, 3 regents, 3 alloys, 1 config row and 9 coins make 20 rows.
        QCOMPARE(result.rows, qint64(4 + 3 + 3 + 1 + 9));
        QCOMPARE(result.pictures, qint64(6 + 6));
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().rows, result.rows);
        QCOMPARE(seen.last().totalRows, result.rows);
        QCOMPARE(seen.last().pictures, result.pictures);
        QVERIFY(QFileInfo(result.reportFile).isFile());
        // The staging folder beside the target (folder plus ".paradox-new") must be gone after a
        // complete conversion.
        QVERIFY(!QFileInfo::exists(folder + ".paradox-new"));

        // Countries, regents, alloys: every field, in our Danish order.
        const auto lande = allRows(folder, "MontLand.DB", "SELECT Land, Enhed1, Enhed2, Notater FROM MontLand");
        QCOMPARE(lande.size(), c.lande.size());
        for (int i = 0; i < lande.size(); ++i) {
            for (int f = 0; f < 4; ++f)
                QCOMPARE(text(lande[i][f]), text(c.lande[i].value(f)));
        }
        // On 437 the country is written with ö, so it must arrive as Færöerne; on the other code
        // pages with ø.
        QCOMPARE(text(lande[1][0]), codePage == 437 ? QString("Færöerne") : QString("Færøerne"));
        const auto regenter = allRows(folder, "MontRege.DB", "SELECT Land, Regent FROM MontRege ORDER BY rowid");
        QCOMPARE(regenter.size(), c.regenter.size());
        for (int i = 0; i < regenter.size(); ++i)
            QCOMPARE(regenter[i], (QList<QVariant>{text(c.regenter[i][0]), text(c.regenter[i][1])}));
        const auto legeringer = allRows(folder, "MontLege.DB", "SELECT Legering FROM MontLege ORDER BY rowid");
        QCOMPARE(legeringer.size(), 3);
        QCOMPARE(text(legeringer[2][0]), letters(codePage));
        QCOMPARE(allRows(folder, "Config.DB", "SELECT H_Main, W_Main, Sprog FROM Config"),
                 (QList<QList<QVariant>>{{600, 800, 2}}));

        // Coin records, with their pictures pixel for pixel.
        const auto rows = allRows(folder, "MontReg.DB",
                                  "SELECT Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, Paalydende1, "
                                  "Paalydende2, Vaerdi1, Notater1, Version, Motiv, Billede, Billede2 FROM MontReg "
                                  "ORDER BY Regnr");
        QCOMPARE(rows.size(), c.coins.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Coin &coin = c.coins[i];
            const auto &r = rows[i];
            QCOMPARE(r[0].toLongLong(), coin.regnr);
            QCOMPARE(text(r[1]), coin.land);
            QCOMPARE(r[2].isNull(), coin.aarstal.isNull());
            if (!coin.aarstal.isNull()) {
                // The year must arrive as an integer, not a double. A whole year like 1857.0
                // becomes 1857.
                QCOMPARE(r[2].typeId(), QMetaType::LongLong);
                QCOMPARE(r[2].toLongLong(), qint64(coin.aarstal.toDouble()));
            }
            QCOMPARE(text(r[3]), coin.regent);
            QCOMPARE(text(r[4]), coin.legering);
            QCOMPARE(text(r[5]), coin.jubilaeum);
            QCOMPARE(r[6].isNull(), coin.antal.isNull());
            // A blank Antal gives 0 on both sides. The null check above tells a blank from a
            // stored 0.
            QCOMPARE(r[6].toLongLong(), coin.antal.toLongLong());
            QCOMPARE(text(r[7]), coin.p1);
            QCOMPARE(text(r[8]), coin.p2);
            QCOMPARE(text(r[9]), coin.vaerdi1);
            QCOMPARE(text(r[11]), coin.version);
            // Only Regnr 8's motif is longer than our field. It is the only row with a cut motif
            // and an extended remark, and the one note of the conversion names it.
            if (coin.motiv.size() > c.motivWidth) {
                // Cut to the field, whole in the remarks, and said so.
                QCOMPARE(text(r[12]), coin.motiv.left(c.motivWidth));
                // The full motif follows the old remarks after a newline, with a Danish label and
                // a trailing newline.
                QCOMPARE(text(r[10]), coin.notater1 + "\nMotiv (hele teksten): " + coin.motiv + "\n");
                QCOMPARE(result.notes.size(), 1);
                QVERIFY(result.notes[0].contains("Regnr \"8\""));
                QVERIFY(result.notes[0].contains(coin.motiv));
            } else {
                QCOMPARE(text(r[12]), coin.motiv);
                QCOMPARE(text(r[10]), coin.notater1);
            }
            QString why;
            QCOMPARE(r[13].isNull(), coin.bits1 == 0);
            if (coin.bits1)
                QVERIFY2(
                    samePicture(r[13].toByteArray(), coin.bits1, coin.size1, &why),
                    qPrintable(QString("Regnr %1 Billede (%2 bits): %3").arg(coin.regnr).arg(coin.bits1).arg(why)));
            QCOMPARE(r[14].isNull(), coin.bits2 == 0);
            if (coin.bits2)
                QVERIFY2(
                    samePicture(r[14].toByteArray(), coin.bits2, coin.size2, &why),
                    qPrintable(QString("Regnr %1 Billede2 (%2 bits): %3").arg(coin.regnr).arg(coin.bits2).arg(why)));
        }
        // The overview's orders work on the converted rows.
        QCOMPARE(text(cell(folder, "MontReg.DB",
                           "SELECT Legering FROM MontReg INDEXED BY IndexLeger ORDER BY "
                           "Legering COLLATE DANISH DESC, Regnr DESC LIMIT 1")),
                 letters(codePage).left(5));
    }

    // The reader on its own: field types, blanks and the code page it found.
    void readerFieldTypes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("T.DB");
        // Six fields of different Paradox types, written in code page 865 with the language driver
        // named "nordan".
        pw::TableDef t{
            {{"A", 0x01, 10}, {"S", 0x03, 2}, {"I", 0x04, 4}, {"N", 0x06, 8}, {"L", 0x09, 1}, {"B", 0x0D, 12}},
            865,
            "nordan"};
        // The first row holds negative numbers and a short blob; the second holds zeros, false and
        // blanks; the third holds the largest signed 16- and 32-bit values, 1e300, a blank logical
        // and a 5000-byte blob.
        pw::writeTable(path, t,
                       {{"ø", -5, -70000, -2.5, true, QByteArray("\x00\x01\x02", 3)},
                        {{}, 0, 0, 0.0, false, {}},
                        {"Å", 32767, 2147483647, 1e300, {}, QByteArray(5000, 'x')}});
        orv::db::paradox::Table table;
        QString error;
        QVERIFY2(table.open(path, &error), qPrintable(error));
        QCOMPARE(table.codePage(), 865);
        QCOMPARE(table.languageDriver(), QString("nordan"));
        // The row count comes from the table header, read before any row.
        QCOMPARE(table.declaredRowCount(), 3);
        using K = orv::db::paradox::Value::Kind;
        QVERIFY(table.next());
        QCOMPARE(table.value(0).text, QString::fromUtf8("ø"));
        QCOMPARE(table.value(1).integer, -5);
        QCOMPARE(table.value(2).integer, -70000);
        QCOMPARE(table.value(3).number, -2.5);
        QCOMPARE(table.value(4).logical, true);
        QCOMPARE(table.value(5).bytes, QByteArray("\x00\x01\x02", 3));
        QVERIFY(table.next());
        QCOMPARE(table.value(0).kind, K::Null);
        QCOMPARE(table.value(1).kind, K::Integer); // a stored 0 is no blank
        QCOMPARE(table.value(1).integer, 0);
        QCOMPARE(table.value(3).kind, K::Number);
        // A stored false is a Logical value, just as a stored 0 is an Integer value. Only a field
        // that was never filled reads as Null.
        QCOMPARE(table.value(4).kind, K::Logical);
        QCOMPARE(table.value(4).logical, false);
        QCOMPARE(table.value(5).kind, K::Null);
        QVERIFY(table.next());
        QCOMPARE(table.value(1).integer, 32767);
        QCOMPARE(table.value(2).integer, 2147483647);
        QCOMPARE(table.value(3).number, 1e300);
        QCOMPARE(table.value(4).kind, K::Null);
        QCOMPARE(table.value(5).bytes, QByteArray(5000, 'x'));
        // After the three declared rows the reader reports no more, without any problem.
        QVERIFY(!table.next());
        QVERIFY(table.problems().isEmpty());
    }

    // Damaged tables: what can be read comes over, every loss is listed in
    // the result and the report, nothing crashes.
    void damaged_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("coinsLeft");
        QTest::addColumn<QString>("expected"); // in a problem line
        // The third column must occur in at least one problem line. coinsLeft is the number of
        // coins the converted MontReg must still hold.
        QTest::newRow("blob file missing") << "no-mb" << 9 << "MontReg.DB, row 1 (Regnr \"1\"), Billede";
        QTest::newRow("table cut off in a block") << "truncate" << 4 << "MontReg.DB, row 5: data block 2 is cut off";
        QTest::newRow("block header damaged") << "block" << 5 << "data block 2 is damaged";
        QTest::newRow("block chain in a circle") << "cycle" << 8 << "runs back to block 1";
        QTest::newRow("graphic header wrong") << "graphic" << 9 << "Billede: the picture lacks the graphic header";
        QTest::newRow("blob pointer outside the file") << "pointer" << 9 << "points outside the blob file";
        QTest::newRow("header damaged") << "header" << 0 << "MontReg.DB: the table cannot be read";
        QTest::newRow("table missing") << "missing" << 0 << "MontReg.DB: the table is missing";
        QTest::newRow("picture not a picture") << "notapicture" << 9 << "cannot be read as a picture";
    }
    void damaged()
    {
        QFETCH(QString, damage);
        QFETCH(int, coinsLeft);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Collection c;
        c.build(1252);
        // This coin's Billede is left empty here; the damage step then rewrites MontReg.DB with a
        // 100-byte non-picture in that field.
        if (damage == "notapicture")
            c.coins[0].bits1 = 0;
        const QString old = dir.filePath("Data");
        c.write(old);
        const QString db = QDir(old).filePath("MontReg.DB");
        const QString mb = QDir(old).filePath("MontReg.MB");
        // Overwrites bytes in place at the given offset without changing the file's length.
        auto patch = [](const QString &path, qint64 at, const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(at);
            f.write(bytes);
        };
        // Reads a little-endian 16-bit value at offset 2 of the table. The damage steps below use
        // it as the offset of data block 1, with block n starting blockSize bytes later per block.
        auto headerSize = [&] {
            QFile f(db);
            f.open(QIODevice::ReadOnly);
            const QByteArray h = f.read(4);
            return qFromLittleEndian<quint16>(h.constData() + 2);
        };
        const int blockSize = 2048;
        if (damage == "no-mb") {
            QVERIFY(QFile::remove(mb));
        } else if (damage == "truncate") {
            QFile f(db);
            // Keeps block 1 whole and only the first six bytes of block 2, so the rows of block 2
            // onwards are lost.
            QVERIFY(f.resize(headerSize() + blockSize + 6 + 0));
        } else if (damage == "block") {
            // Two bytes inside block 2's own header are overwritten, leaving block 1 readable.
            patch(db, headerSize() + blockSize + 4, QByteArray("\x33\x7f", 2));
        } else if (damage == "cycle") {
            patch(db, headerSize() + blockSize, QByteArray("\x01\x00", 2)); // block 2 leads back to 1
        } else if (damage == "graphic") {
            // The first picture's graphic header: its blob starts after the shared block's slot table.
            QFile f(mb);
            f.open(QIODevice::ReadOnly);
            const QByteArray all = f.readAll();
            const qsizetype at = all.indexOf(QByteArray("\x01\x00\x00\x01", 4));
            QVERIFY(at > 0);
            f.close();
            // Only the first byte of the found pattern is changed, so the picture's blob is still
            // found but its header no longer matches.
            patch(mb, at, QByteArray("\x02", 1));
        } else if (damage == "pointer") {
            // Regnr 1's Billede pointer, in the first record of block 1.
            QFile f(db);
            f.open(QIODevice::ReadOnly);
            int offset = 0;
            // The offset of Billede within a record is the sum of the sizes of the fields before
            // it, with Motiv declared at the same width as when the table was written.
            for (const pw::FieldDef &fd : pw::montReg(1252, c.motivWidth + 20).fields) {
                if (fd.name == "Billede")
                    break;
                offset += fd.size;
            }
            f.close();
            // Regnr 1's record follows the first six bytes of block 1. Its Billede pointer is
            // overwritten with a large offset.
            patch(db, headerSize() + 6 + offset, QByteArray("\x00\x00\x00\x7f", 4));
        } else if (damage == "header") {
            patch(db, 0x21, QByteArray("\x70\x00", 2)); // more fields than the record holds
        } else if (damage == "missing") {
            QVERIFY(QFile::remove(db));
            QVERIFY(QFile::remove(mb));
        } else if (damage == "notapicture") {
            // A graphic field holding bytes that are no picture: write the table again with one.
            QList<pw::Row> rows;
            // Only the first coin has a picture field, and it holds 100 bytes that no picture
            // format starts with. The other eight coins keep no pictures, so nine coins still come
            // over.
            rows << pw::Row{1, "Danmark", 1900.0, "X", "Y", "Nej", 1, "1", {}, {}, {}, {}, "M", QByteArray(100, 'z'),
                            {}};
            for (int i = 1; i < 9; ++i)
                rows << pw::Row{i + 1, "Danmark", {}, "X", "Y", "Nej", {}, {}, {}, {}, {}, {}, "M", {}, {}};
            pw::writeTable(db, pw::montReg(1252, c.motivWidth + 20), rows, 4);
        }

        const QString folder = dir.filePath("New");
        ConversionResult result;
        // Damage must be reported in the result, so an exception counts as a failure, with its
        // message shown.
        try {
            result = orv::collection::convertParadoxCollection(old, folder);
        } catch (const orv::Error &e) {
            QFAIL(qPrintable("the conversion gave up: " + e.message()));
        }
        QVERIFY(!result.complete());
        bool found = false;
        for (const QString &p : result.problems)
            found = found || p.contains(expected);
        QVERIFY2(found, qPrintable(result.problems.join('\n')));
        // The coins that could be read are kept. E.g. "truncate" leaves 4 and "header" leaves
        // none.
        QCOMPARE(orv::test::sqlInt(folder, "MontReg.DB", "SELECT count(*) FROM MontReg"), qint64(coinsLeft));
        // The other tables are whole.
        QCOMPARE(orv::test::sqlInt(folder, "MontLand.DB", "SELECT count(*) FROM MontLand"), qint64(4));
        QFile report(result.reportFile);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString reportText = QString::fromUtf8(report.readAll());
        // Every problem in the result must also appear in the report file.
        for (const QString &p : result.problems)
            QVERIFY(reportText.contains(p));
    }

    // A year field that held text ("ca. 1900") or a number that is not whole
    // comes over blank, its text in the remarks and the report; the converted
    // collection's export then imports back into the same collection.
    void textYearGoesToTheRemarksAndTheExportImportsBack()
    {
        QTemporaryDir dir;
        Collection c;
        c.build(1252);
        const QString old = dir.filePath("Old");
        c.write(old);
        // Starts from the standard MontReg layout and swaps only Aarstal for a 12-character text
        // field.
        pw::TableDef def = pw::montReg(1252);
        for (pw::FieldDef &f : def.fields) {
            if (f.name == QLatin1String("Aarstal"))
                f = {QStringLiteral("Aarstal"), 0x01, 12}; // an old table with a text year
        }
        QList<pw::Row> rows;
        // A text that is no number, a text holding a whole number, and a blank year.
        const QVariant years[] = {QStringLiteral("ca. 1900"), QStringLiteral("1875"), QVariant()};
        for (int i = 0; i < 3; ++i)
            rows << pw::Row{i + 1,
                            "Danmark",
                            years[i],
                            "R",
                            "L",
                            "Nej",
                            1,
                            "1",
                            {},
                            {},
                            i == 0 ? QVariant(QStringLiteral("Købt 1990")) : QVariant(),
                            {},
                            "M",
                            {},
                            {}};
        pw::writeTable(QDir(old).filePath("MontReg.DB"), def, rows);
        const QString folder = dir.filePath("New");
        const ConversionResult result = orv::collection::convertParadoxCollection(old, folder);
        QVERIFY2(result.complete(), qPrintable(result.problems.join('\n')));
        // Coin 1's year text is appended to its existing remark on a new line. Coin 2's "1875"
        // arrives as the integer 1875, and coin 3 stays blank in both fields.
        QCOMPARE(allRows(folder, "MontReg.DB", "SELECT Regnr, Aarstal, Notater1 FROM MontReg ORDER BY Regnr"),
                 (QList<QList<QVariant>>{{1, QVariant(), "Købt 1990\nAarstal (ikke et helt tal): ca. 1900\n"},
                                         {2, 1875, QVariant()},
                                         {3, QVariant(), QVariant()}}));
        QVERIFY2(result.notes.join('\n').contains("Aarstal: \"ca. 1900\" is no whole number; the field is left "
                                                  "blank, the text is added to Notater1"),
                 qPrintable(result.notes.join('\n')));

        // Export and import into an empty collection: the same coins.
        const QString out = dir.filePath("Export");
        // Exports the converted collection and imports it into a new empty one. The import must
        // note nothing, and every coin field but the pictures must match.
        orv::transfer::exportCollection(folder, out);
        const QString copy = dir.filePath("Copy");
        orv::collection::createCollection(copy);
        const orv::transfer::ImportReport report = orv::transfer::importFiles(copy, {out});
        QVERIFY2(report.notes.isEmpty(), qPrintable(report.noteTexts().join('\n')));
        const QString query = QStringLiteral("SELECT Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, "
                                             "Paalydende1, Paalydende2, Vaerdi1, Notater1, Version, Motiv FROM "
                                             "MontReg ORDER BY Regnr");
        // The query leaves out Billede and Billede2, so pictures are not compared here.
        QCOMPARE(allRows(copy, "MontReg.DB", query), allRows(folder, "MontReg.DB", query));
        // The countries are compared in full, including their memos.
        QCOMPARE(allRows(copy, "MontLand.DB", "SELECT * FROM MontLand ORDER BY Land"),
                 allRows(folder, "MontLand.DB", "SELECT * FROM MontLand ORDER BY Land"));
    }

    // Cyrillic tables, in the DOS and the Windows code page: the texts and
    // the memos come over letter for letter.
    void cyrillicCodePages_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("driver");
        QTest::newRow("866 (cyrr)") << 866 << QByteArray("cyrr");
        QTest::newRow("1251 (ancyrr)") << 1251 << QByteArray("ancyrr");
        QTest::newRow("866, no driver named") << 866 << QByteArray();
    }
    void cyrillicCodePages()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, driver);
        QTemporaryDir dir;
        Collection c;
        // The other tables stay in 1252, so the folder mixes code pages and each table must be
        // decoded by its own.
        c.build(1252);
        const QString old = dir.filePath("Old");
        c.write(old);
        const QString russia = QString::fromUtf8("Россия");
        const QString memo = QString::fromUtf8("Монеты Российской империи, ЖЗЙЪЫЬЭЮЯ жзйъыьэюя. ").repeated(5);
        pw::TableDef land = pw::montLand(codePage);
        // An empty driver name leaves the reader only the code page in the header, as in the third
        // data row.
        land.languageDriver = driver;
        pw::writeTable(QDir(old).filePath("MontLand.DB"), land,
                       {{russia, QString::fromUtf8("Рубль"), QString::fromUtf8("Копейка"), memo}});
        pw::TableDef rege = pw::montRege(codePage);
        rege.languageDriver = driver;
        pw::writeTable(QDir(old).filePath("MontRege.DB"), rege, {{russia, QString::fromUtf8("Николай II")}});

        orv::db::paradox::Table table;
        QVERIFY(table.open(QDir(old).filePath("MontLand.DB")));
        QCOMPARE(table.codePage(), codePage);
        // The reader can decode texts in this code page before any conversion is tried.
        QVERIFY(table.textsReadable());

        const QString folder = dir.filePath("New");
        const ConversionResult result = orv::collection::convertParadoxCollection(old, folder);
        QVERIFY2(result.complete(), qPrintable(result.problems.join('\n')));
        // The memo is checked letter for letter, together with the short texts.
        QCOMPARE(allRows(folder, "MontLand.DB", "SELECT Land, Enhed1, Enhed2, Notater FROM MontLand"),
                 (QList<QList<QVariant>>{{russia, QString::fromUtf8("Рубль"), QString::fromUtf8("Копейка"), memo}}));
        QCOMPARE(allRows(folder, "MontRege.DB", "SELECT Land, Regent FROM MontRege"),
                 (QList<QList<QVariant>>{{russia, QString::fromUtf8("Николай II")}}));
    }

    // A table in a code page the reader does not convert: the conversion
    // names the table and the code page and stops before anything changes.
    void unknownCodePage_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("driver");
        QTest::addColumn<QString>("named");
        QTest::newRow("Japanese (two bytes a letter)")
            << 932 << QByteArray("japan") << QString("code page 932 (language driver \"japan\")");
        QTest::newRow("a driver we do not know")
            << 866 << QByteArray("zzdriver") << QString("code page 866 (language driver \"zzdriver\")");
        QTest::newRow("no driver, no code page") << 0 << QByteArray() << QString("an unknown code page");
        QTest::newRow("no driver, a code page that is none") << 12345 << QByteArray() << QString("code page 12345");
    }
    void unknownCodePage()
    {
        QFETCH(int, codePage);
        QFETCH(QByteArray, driver);
        QFETCH(QString, named);
        QTemporaryDir dir;
        Collection c;
        c.build(1252);
        const QString data = dir.filePath("Data");
        c.write(data);
        pw::TableDef rege = pw::montRege(1252);
        // Only MontRege gets the unknown code page. The conversion must still refuse the whole
        // collection.
        rege.codePage = codePage;
        rege.languageDriver = driver;
        pw::writeTable(QDir(data).filePath("MontRege.DB"), rege, {{"Danmark", QString::fromUtf8("Christian IX")}});
        // The hash taken here shows below that the refused conversion changed no file in the data
        // folder.
        const QByteArray before = hashOfFolder(data);

        orv::db::paradox::Table table;
        QVERIFY(table.open(QDir(data).filePath("MontRege.DB")));
        // Opening succeeds, but the texts are marked unreadable, with one problem naming the code
        // page as in the third column.
        QVERIFY(!table.textsReadable());
        QCOMPARE(table.codePageName(), named);
        QCOMPARE(table.problems().size(), 1);
        QVERIFY(table.problems().first().message.contains(named));

        QString message;
        try {
            // If nothing is thrown, message stays empty and the check below fails.
            orv::collection::convertParadoxDataFolder(data);
        } catch (const orv::Error &e) {
            message = e.message();
        }
        QVERIFY2(message.contains("MontRege.DB in " + named), qPrintable(message));
        QVERIFY(message.contains("nothing was converted"));
        QCOMPARE(hashOfFolder(data), before);
        // Nothing is left beside Data: neither a staging folder nor a backup.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Data"});
        // Converting to another folder is refused too, and the target folder is never created.
        QVERIFY_THROWS_EXCEPTION(orv::Error, orv::collection::convertParadoxCollection(data, dir.filePath("New")));
        QVERIFY(!QFileInfo::exists(dir.filePath("New")));
    }

    // Running numbers taken twice or missing: every coin comes over, with the
    // next free number, and the change is noted.
    void runningNumbers()
    {
        QTemporaryDir dir;
        Collection c;
        c.build(1252);
        const QString old = dir.filePath("Old");
        c.write(old);
        QList<pw::Row> rows;
        // Two rows numbered 5, one with no number and one numbered 2. Each motif is set to its own
        // number's text so each row can be traced after renumbering.
        for (const QVariant &regnr : {QVariant(5), QVariant(5), QVariant(), QVariant(2)})
            rows << pw::Row{regnr, "Danmark", 1900.0,           "R", "L", "Nej", 1, "1", {}, {},
                            {},    {},        regnr.toString(), {},  {}};
        pw::writeTable(QDir(old).filePath("MontReg.DB"), pw::montReg(1252), rows);
        const ConversionResult result = orv::collection::convertParadoxCollection(old, dir.filePath("New"));
        QVERIFY2(result.complete(), qPrintable(result.problems.join('\n')));
        // The rows keep 2 and the first 5. The second 5 gets 6 and the unnumbered row gets 7. A
        // blank motif is read as "" through ifnull.
        QCOMPARE(
            allRows(dir.filePath("New"), "MontReg.DB", "SELECT Regnr, ifnull(Motiv, '') FROM MontReg ORDER BY Regnr"),
            (QList<QList<QVariant>>{{2, "2"}, {5, "5"}, {6, "5"}, {7, ""}}));
        // One note per renumbered row, in the order the rows were read.
        QCOMPARE(result.notes.size(), 2);
        QVERIFY(result.notes[0].contains("running number 5 is taken"));
        QVERIFY(result.notes[1].contains("has no running number"));
    }

    // Random damage anywhere in a table and its blob file: never a crash or
    // a hang, and the conversion either completes or lists a problem.
    void randomDamage()
    {
        QTemporaryDir dir;
        Collection c;
        c.build(865);
        const QString clean = dir.filePath("Clean");
        c.write(clean);
        QFile dbFile(QDir(clean).filePath("MontReg.DB"));
        QVERIFY(dbFile.open(QIODevice::ReadOnly));
        const QByteArray db = dbFile.readAll();
        QFile mbFile(QDir(clean).filePath("MontReg.MB"));
        QVERIFY(mbFile.open(QIODevice::ReadOnly));
        const QByteArray mb = mbFile.readAll();
        // A fixed seed gives the same damage on every run, so a failure can be repeated.
        QRandomGenerator random(16);
        for (int round = 0; round < 60; ++round) {
            QByteArray d = db, m = mb;
            // Odd rounds damage the blob file and even rounds the table.
            QByteArray &target = round % 2 ? m : d;
            // One to eight random bytes are overwritten with random values.
            const int flips = 1 + random.bounded(8);
            for (int k = 0; k < flips; ++k)
                target[random.bounded(int(target.size()))] = char(random.bounded(256));
            // Rounds 0, 7, 14 and so on also cut the damaged file to a random length, possibly to
            // nothing.
            if (round % 7 == 0)
                target.truncate(random.bounded(int(target.size())));
            const QString old = dir.filePath(QString("Old%1").arg(round));
            QVERIFY(QDir().mkpath(old));
            for (const char *name : {"MontLand.DB", "MontLand.MB", "MontRege.DB", "MontLege.DB", "Config.DB"})
                QFile::copy(QDir(clean).filePath(QString(name)), QDir(old).filePath(QString(name)));
            QFile out(QDir(old).filePath("MontReg.DB"));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(d);
            out.close();
            QFile outMb(QDir(old).filePath("MontReg.MB"));
            QVERIFY(outMb.open(QIODevice::WriteOnly));
            outMb.write(m);
            outMb.close();
            try {
                const ConversionResult r
                    = orv::collection::convertParadoxCollection(old, dir.filePath(QString("New%1").arg(round)));
                // The four undamaged tables give 4 + 3 + 3 + 1 = 11 rows, whatever happens to
                // MontReg.
                QVERIFY(r.rows >= 11); // the undamaged tables at least
            } catch (const orv::Error &e) {
                // Only the header of the damaged table can make it unrecognisable.
                QVERIFY2(e.message().contains("no Paradox tables") || e.message().contains("Cannot write"),
                         qPrintable(e.message()));
            }
        }
    }

    // Recognising a Paradox table by its header, not its name.
    void recognition()
    {
        QTemporaryDir dir;
        // A collection of our own, in SQLite, must not be taken for Paradox.
        const QString sqlite = orv::test::makeCollection(dir, "Ours");
        QVERIFY(!orv::collection::holdsParadoxTables(sqlite));
        // A folder that does not exist holds no Paradox tables, and no exception is expected.
        QVERIFY(!orv::collection::holdsParadoxTables(dir.filePath("Nowhere")));
        const QString px = dir.filePath("Px");
        QDir().mkpath(px);
        // An empty table with an upper-case name is recognised by its header alone.
        pw::writeTable(QDir(px).filePath("MONTLAND.DB"), pw::montLand(1252), {});
        QVERIFY(orv::collection::holdsParadoxTables(px));
        QFile junk(QDir(px).filePath("Other.DB"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // A .DB file of 200 identical bytes has the right name but no Paradox header.
        junk.write(QByteArray(200, '\x07'));
        junk.close();
        QVERIFY(!orv::db::paradox::Table::isParadoxTable(junk.fileName()));
        QVERIFY(!orv::db::paradox::Table::isParadoxTable(QDir(sqlite).filePath("MontReg.DB")));
        // Converting a SQLite collection is refused, and no target folder is created.
        QVERIFY_THROWS_EXCEPTION(orv::Error, orv::collection::convertParadoxCollection(sqlite, dir.filePath("X")));
        QVERIFY(!QFileInfo::exists(dir.filePath("X")));
    }

    // In place: the data folder becomes our collection, the old files lie
    // untouched in Paradox-<date>/, the report beside them.
    void inPlace()
    {
        QTemporaryDir dir;
        Collection c;
        c.build(1252);
        const QString data = dir.filePath("Data");
        c.write(data);
        // A file that is not a table must move into the backup too. It is included in the hash
        // compared below.
        QFile other(QDir(data).filePath("PDOXUSRS.NET"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("net");
        other.close();
        const QByteArray before = hashOfFolder(data);

        orv::collection::ConversionOptions options;
        // A fixed date makes the backup and report names known in advance.
        options.today = QDate(2026, 12, 12);
        const ConversionResult result = orv::collection::convertParadoxDataFolder(data, options);
        QVERIFY2(result.complete(), qPrintable(result.problems.join('\n')));
        const QString backup = QDir(data).filePath("Paradox-2026-12-12");
        QCOMPARE(result.backupFolder, backup);
        // The backup holds every file the data folder held before, byte for byte.
        QCOMPARE(hashOfFolder(backup), before);
        QCOMPARE(result.reportFile, QDir(data).filePath("Paradox-2026-12-12-rapport.txt"));
        QVERIFY(QFileInfo(result.reportFile).isFile());
        for (const QString &file : orv::collection::paradoxTables(backup))
            QVERIFY(orv::db::paradox::Table::isParadoxTable(file));
        for (const char *file : {"MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB", "Config.DB"})
            QVERIFY2(isSqlite(QDir(data).filePath(file)), qPrintable(file));
        // After the conversion the data folder itself holds no Paradox tables any more.
        QVERIFY(!orv::collection::holdsParadoxTables(data));
        QCOMPARE(orv::test::sqlInt(data, "MontReg.DB", "SELECT count(*) FROM MontReg"), qint64(9));
        // The parent holds only Data, so neither staging nor an old copy is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Data"});
        QVERIFY(!QFileInfo::exists(QDir(data).filePath(".paradox-complete")));
        // A second conversion has nothing to do.
        QVERIFY_THROWS_EXCEPTION(orv::Error, orv::collection::convertParadoxDataFolder(data, options));
    }

    // What an interrupted conversion leaves is tidied at the next start.
    void interrupted_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("new folder not finished") << "staging";
        QTest::newRow("new folder complete, data folder renamed away") << "renamed";
        QTest::newRow("old folder left beside the new one") << "old";
    }
    void interrupted()
    {
        QFETCH(QString, state);
        QTemporaryDir dir;
        Collection c;
        c.build(1252);
        const QString data = dir.filePath("Data");
        c.write(data);
        const QByteArray paradox = hashOfFolder(data);
        orv::collection::ConversionOptions options;
        options.today = QDate(2026, 12, 12);
        if (state == "staging") {
            // Simulates a kill before the new folder was finished: a staging folder with a backup
            // folder and a half-built collection, while Data is still untouched.
            QDir().mkpath(data + ".paradox-new/Paradox-2026-12-12");
            orv::test::makeCollection(dir, "Data.paradox-new/half");
            orv::collection::finishInterruptedConversion(data);
            QCOMPARE(hashOfFolder(data), paradox);
            QVERIFY(!QFileInfo::exists(data + ".paradox-new"));
            // After tidying, the untouched Data converts normally.
            QVERIFY(orv::collection::convertParadoxDataFolder(data, options).complete());
        } else if (state == "renamed") {
            // Converts first, then recreates the moment after the finished new folder was marked
            // and the data folder renamed away. Data is absent and only the marked staging folder
            // exists.
            orv::collection::convertParadoxDataFolder(data, options);
            const QByteArray converted = hashOfFolder(data);
            QFile marker(QDir(data).filePath(".paradox-complete"));
            QVERIFY(marker.open(QIODevice::WriteOnly));
            marker.close();
            QVERIFY(QDir().rename(data, data + ".paradox-new"));
            orv::collection::finishInterruptedConversion(data);
            // The hash was taken before the marker was written, and the marker must be removed, so
            // equal hashes mean the finished collection was restored as Data unchanged.
            QCOMPARE(hashOfFolder(data), converted);
            QVERIFY(!QFileInfo::exists(QDir(data).filePath(".paradox-complete")));
        } else {
            // Moves the Paradox data aside, creates a collection in its place, then leaves the
            // Paradox copy as an unmarked staging folder beside it.
            QVERIFY(QDir().rename(data, data + ".keep"));
            orv::test::makeCollection(dir);
            QVERIFY(QDir().rename(data + ".keep", data + ".paradox-new"));
            orv::collection::finishInterruptedConversion(data);
            QVERIFY(!QFileInfo::exists(data + ".paradox-new"));
            // The unmarked staging folder is removed and the collection in Data is kept.
            QVERIFY(isSqlite(QDir(data).filePath("MontReg.DB")));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Data"});
    }

    // The data tool converts in place in a child process that is killed at
    // random moments: the data folder is always the old collection, byte for
    // byte, or the new one whole; the next run finishes the work.
    void killedAtRandom()
    {
        QTemporaryDir dir;
        Collection c;
        c.build(865);
        // More coins, so that the conversion takes a while.
        for (int i = 0; i < 200; ++i) {
            Coin coin = c.coins[i % 9];
            coin.regnr = 2000 + i;
            coin.bits1 = 24;
            coin.size1 = QSize(120, 90);
            c.coins << coin;
        }
        const QString source = dir.filePath("Source");
        c.write(source);
        const QByteArray paradox = hashOfFolder(source);

        // Runs the data tool in place on data. A negative delay means no kill; otherwise SIGKILL
        // is sent after that many microseconds. Returns the exit code, -1 after a crash or kill,
        // and -2 if the process never started.
        auto run = [&](const QString &data, int killAfterUs) {
            QProcess p;
            p.start(ORV_MKDATA_EXE, {"--from-paradox", data, data});
            if (!p.waitForStarted())
                return -2;
            if (killAfterUs >= 0) {
                QThread::usleep(ulong(killAfterUs));
                ::kill(pid_t(p.processId()), SIGKILL);
            }
            // The wait is capped at two minutes.
            p.waitForFinished(120000);
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        // One full run for its duration.
        const QString first = dir.filePath("Full/Data");
        QDir().mkpath(first);
        for (const QString &name : QDir(source).entryList(QDir::Files))
            QFile::copy(QDir(source).filePath(name), QDir(first).filePath(name));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(run(first, -1), 0);
        // The full run's time in microseconds sets the range of kill times below.
        const qint64 fullUs = timer.nsecsElapsed() / 1000;

        // A fixed seed gives the same kill times on every run on the same machine.
        QRandomGenerator random(7);
        constexpr int kRounds = 16;
        int sawOld = 0, sawNew = 0;
        for (int round = 0; round < kRounds; ++round) {
            const QString data = dir.filePath(QString("Run%1/Data").arg(round));
            QDir().mkpath(data);
            for (const QString &name : QDir(source).entryList(QDir::Files))
                QFile::copy(QDir(source).filePath(name), QDir(data).filePath(name));
            // Anywhere in the run, and every other time close to its end, where the folders change places.
            const qint64 from = round % 2 ? fullUs * 8 / 10 : 0;
            // The delay is drawn from the start of the window up to 110 % of the full run, e.g.
            // 800,000 to 1,100,000 µs on odd rounds when the full run took 1,000,000 µs. A kill
            // past the end may find the process already finished.
            run(data, int(from + random.bounded(quint32(fullUs * 11 / 10 - from + 1))));
            // A folder still holding Paradox tables must be byte for byte the source.
            if (orv::collection::holdsParadoxTables(data)) {
                // The old collection, untouched.
                QCOMPARE(hashOfFolder(data), paradox);
                ++sawOld;
            } else {
                // The new collection, whole.
                for (const char *file : {"MontLand.DB", "MontRege.DB", "MontLege.DB", "MontReg.DB", "Config.DB"})
                    QVERIFY2(isSqlite(QDir(data).filePath(file)), qPrintable(file));
                // A folder that changed must hold all five SQLite files and all 209 coins, with
                // exactly one backup equal to the source.
                QCOMPARE(orv::test::sqlInt(data, "MontReg.DB", "SELECT count(*) FROM MontReg"), qint64(209));
                const QStringList backups = QDir(data).entryList({"Paradox-*"}, QDir::Dirs);
                QCOMPARE(backups.size(), 1);
                QCOMPARE(hashOfFolder(QDir(data).filePath(backups[0])), paradox);
                ++sawNew;
            }
            // The next start finishes: a new collection and nothing beside it.
            if (orv::collection::holdsParadoxTables(data))
                QCOMPARE(run(data, -1), 0);
            else
                orv::collection::finishInterruptedConversion(data);
            QCOMPARE(orv::test::sqlInt(data, "MontReg.DB", "SELECT count(*) FROM MontReg"), qint64(209));
            // Whichever side the kill fell on, only Data is left in the round's folder.
            QCOMPARE(QDir(data + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"Data"});
        }
        qInfo("killed %d times: old collection %d, new collection %d", kRounds, sawOld, sawNew);
        // Where the kills fall depends on the machine's speed; every round above
        // has checked that the folder was whole either way.
        if (sawOld == 0 || sawNew == 0)
            qWarning("every kill fell on one side of the swap");
    }
};

QTEST_GUILESS_MAIN(TestParadoxConversion)
#include "tst_paradoxconversion.moc"
