// A field added to a copy of the table definition, and nothing else changed:
// the files made from that copy, the generators, the export, the CSV import
// and the OpenNumismat import all carry the field.

#include "collection/generator.h"
#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "opennumismatfixture.h"
#include "platform/base/error.h"
#include "platform/db/sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace orv::collection;
namespace db = orv::db;
namespace transfer = orv::transfer;

namespace {

const QString kMint = QStringLiteral("Mynt");

// The program's definition with a text field "Mynt" of 30 characters added to
// the coins and to the countries, each before the table's remarks: in the
// middle of the fields, so a writer that placed values by position instead of
// by name would shift every field after it.
Schema withMint()
{
    Schema schema = collectionSchema();
    const std::pair<const char *, const char *> places[] = {{"MontReg", "Notater1"}, {"MontLand", "Notater"}};
    for (const auto &[tableName, before] : places) {
        for (TableDefinition &table : schema.tables) {
            if (table.name == QLatin1String(tableName))
                table.fields.insert(table.fieldIndex(QLatin1String(before)), {kMint, FieldType::Text, 30});
        }
    }
    return schema;
}

// Every row of a table, read through the fields of `table` in key order: one
// line per row, a blank as "<null>", a picture as its digest.
QStringList rows(const QString &folder, const TableDefinition &table)
{
    db::Connection file(QDir(folder).filePath(table.fileName()), db::Connection::Access::ReadOnly);
    QStringList fields;
    for (const QString &name : table.fieldNames())
        fields << db::quoteIdentifier(name);
    db::Statement select(file, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(fields.join(QStringLiteral(", ")), table.name,
                                        table.key.isEmpty() ? QStringLiteral("rowid") : table.key.join(u',')));
    QStringList lines;
    while (select.step()) {
        QStringList values;
        for (int c = 0; c < fields.size(); ++c) {
            if (select.columnIsNull(c))
                values << QStringLiteral("<null>");
            else if (select.columnIsBlob(c))
                values << QString::fromLatin1(
                    QCryptographicHash::hash(select.columnBlob(c), QCryptographicHash::Sha1).toHex());
            else
                values << select.columnText(c);
        }
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

QStringList column(const QString &folder, const TableDefinition &table, const QString &field)
{
    TableDefinition one = table;
    one.fields = {*table.field(field)};
    return rows(folder, one);
}

} // namespace

Q_DECLARE_METATYPE(orv::collection::TableRole)

class TestSchema : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_made = 0;

    QString freshFolder() { return QDir(m_dir.path()).filePath(QStringLiteral("c%1").arg(++m_made)); }

    QString madeCollection(const Schema &schema)
    {
        const QString folder = freshFolder();
        createCollection(folder, schema);
        return folder;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void theCopyLeavesTheProgramsDefinitionAlone()
    {
        const Schema schema = withMint();
        const TableDefinition &coins = schema.table(TableRole::Coins);
        QCOMPARE(coins.fieldIndex(kMint) + 1, coins.fieldIndex(QStringLiteral("Notater1")));
        QCOMPARE(coins.fields.size(), collectionSchema().table(TableRole::Coins).fields.size() + 1);
        QCOMPARE(collectionSchema().table(TableRole::Coins).fieldIndex(kMint), -1);
        QCOMPARE(collectionSchema().table(TableRole::Countries).fieldIndex(kMint), -1);
        QVERIFY(!tableSql(collectionSchema().table(TableRole::Coins)).contains(kMint));
    }

    // The SQL made from the definition, and the files made from it.
    void theFilesHaveTheField_data()
    {
        QTest::addColumn<TableRole>("role");
        QTest::newRow("coins") << TableRole::Coins;
        QTest::newRow("countries") << TableRole::Countries;
    }
    void theFilesHaveTheField()
    {
        QFETCH(TableRole, role);
        const Schema schema = withMint();
        const TableDefinition &table = schema.table(role);
        QVERIFY(tableSql(table).contains(QStringLiteral("Mynt VARCHAR(30) CHECK (length(Mynt) <= 30)")));

        const QString folder = madeCollection(schema);
        db::Connection file(QDir(folder).filePath(table.fileName()), db::Connection::Access::ReadOnly);
        db::Statement info(file, QStringLiteral("PRAGMA table_info(%1)").arg(table.name));
        QStringList names;
        while (info.step()) {
            names << info.columnText(1);
            if (names.last() == kMint)
                QCOMPARE(info.columnText(2), QStringLiteral("VARCHAR(30)"));
        }
        QCOMPARE(names, table.fieldNames());

        // The store takes the fields a file must have from its definition.
        const QString plain = madeCollection(collectionSchema());
        QVERIFY_THROWS_EXCEPTION(orv::Error, transfer::CollectionStore(plain, false, schema));
        const transfer::CollectionStore store(folder, false, schema);
        QVERIFY(store.textFields(table.name).contains(kMint));
    }

    // The generators write the same rows as into the program's tables, with
    // the added field blank.
    void theGeneratorsPassTheFieldBlank_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::newRow("sample with pictures") << true;
        QTest::newRow("benchmark coins") << false;
    }
    void theGeneratorsPassTheFieldBlank()
    {
        QFETCH(bool, sample);
        const Schema schema = withMint();
        const QString plain = madeCollection(collectionSchema());
        const QString minted = madeCollection(schema);
        if (sample) {
            fillDemo(plain);
            fillDemo(minted, schema);
        } else {
            fillCoins(plain, 400, 5);
            fillCoins(minted, 400, 5, schema);
        }
        for (const TableDefinition *table : collectionSchema().collectionTables()) {
            const QStringList expected = rows(plain, *table);
            QVERIFY(!expected.isEmpty());
            QCOMPARE(rows(minted, *table), expected);
        }
        for (const TableRole role : {TableRole::Coins, TableRole::Countries}) {
            const QStringList mints = column(minted, schema.table(role), kMint);
            QCOMPARE(mints, QStringList(mints.size(), QStringLiteral("<null>")));
        }
    }

    // What the collector wrote in the added field goes out with the export,
    // in the field's place, and comes back with the import into a new
    // collection of the same definition.
    void theExportWritesItAndTheImportReadsItBack()
    {
        const Schema schema = withMint();
        const QString source = madeCollection(schema);
        fillCoins(source, 500, 11, schema);
        {
            db::Connection coins(QDir(source).filePath(QStringLiteral("MontReg.DB")),
                                 db::Connection::Access::ReadWrite);
            coins.exec(QStringLiteral("UPDATE MontReg SET Mynt = 'Mønt ' || Regnr WHERE Regnr % 4 <> 0; "
                                      "UPDATE MontReg SET Mynt = 'Kongsberg, \"KB\"' WHERE Regnr = 4"));
            db::Connection countries(QDir(source).filePath(QStringLiteral("MontLand.DB")),
                                     db::Connection::Access::ReadWrite);
            countries.exec(QStringLiteral("UPDATE MontLand SET Mynt = 'Mønt i ' || Land WHERE Land < 'M'"));
        }

        const QString out = freshFolder();
        const transfer::ExportReport exported = transfer::exportCollection(source, out, {}, schema);
        QCOMPARE(exported.coins, qint64(500));
        for (const TableDefinition *table : schema.collectionTables()) {
            QStringList fields;
            for (const FieldDefinition &field : table->fields) {
                if (field.type != FieldType::Picture)
                    fields << field.name;
            }
            QFile csv(QDir(out).filePath(table->name + QStringLiteral(".csv")));
            QVERIFY(csv.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(csv.readLine().mid(3)).trimmed(), fields.join(QLatin1Char(',')));
        }

        const QString target = madeCollection(schema);
        const transfer::ImportReport imported = transfer::importFiles(target, {out}, {}, {}, schema);
        QCOMPARE(imported.coins, qint64(500));
        for (const TableDefinition *table : schema.collectionTables())
            QCOMPARE(rows(target, *table), rows(source, *table));
        QVERIFY(column(target, schema.table(TableRole::Coins), kMint).contains(QStringLiteral("Kongsberg, \"KB\"")));
        QVERIFY(column(target, schema.table(TableRole::Countries), kMint).contains(QStringLiteral("Mønt i Danmark")));
    }

    // An OpenNumismat file fills the same fields as in the program's tables,
    // and leaves the added one blank.
    void theOpenNumismatImportPassesTheFieldBlank()
    {
        const QString file = QDir(m_dir.path()).filePath(QStringLiteral("coins.db"));
        {
            db::Connection on(file, db::Connection::Access::Create);
            on.exec(QString::fromLatin1(orv::test::kCoinsTable));
            on.exec(QString::fromLatin1(orv::test::kOtherTables));
            on.exec(QStringLiteral(
                "INSERT INTO coins (id, title, value, unit, country, year, ruler, material, quantity, grade, variety, "
                "subject, note, type) VALUES "
                "(1, '1 Krone 1875', 1, 'Krone', 'Danmark', 1875, 'Christian IX', 'Sølv', 2, 'XF', 'Var. A', "
                "'Kongens portræt', 'Købt i Odense', 'Regular'), "
                "(2, '25 Øre 1924', 25, 'Øre', 'Danmark', 1924, 'Christian X', 'Kobbernikkel', 1, 'VF+', NULL, "
                "NULL, NULL, 'Commemorative'), "
                "(3, '1/2 Krona', 0.5, 'Krona', 'Sverige', 1950, 'Gustaf V', 'Sølv', 3, 'G', NULL, NULL, "
                "'Ren', NULL)"));
        }
        const Schema schema = withMint();
        const QString plain = madeCollection(collectionSchema());
        const QString minted = madeCollection(schema);
        QCOMPARE(transfer::importFiles(plain, {file}).coins, qint64(3));
        QCOMPARE(transfer::importFiles(minted, {file}, {}, {}, schema).coins, qint64(3));
        for (const TableDefinition *table : collectionSchema().collectionTables())
            QCOMPARE(rows(minted, *table), rows(plain, *table));
        QCOMPARE(column(minted, schema.table(TableRole::Coins), kMint), QStringList(3, QStringLiteral("<null>")));
        QCOMPARE(column(minted, schema.table(TableRole::Countries), kMint), QStringList(2, QStringLiteral("<null>")));
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
