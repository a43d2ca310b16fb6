#include "collection/schema.h"

#include "platform/db/error.h"
#include "platform/db/sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace orv::collection {

// Text widths of every field, in characters: the one place they are given.
// The edit boxes and the grid columns take them from here (through the
// column definitions), and the table refuses more. Wide enough for real
// catalogue data: "Saint Vincent and the Grenadines" (32), alloys such as
// "Outer copper-nickel/inner three layered" (39), subjects of 60 and more.
//   MontLand: Land 60, Enhed1 30, Enhed2 30, Notater memo
//   MontRege: Land 60, Regent 60
//   MontLege: Legering 60
//   MontReg:  Land 60, Regent 60, Legering 60, Jubilaeum 3, Paalydende1 20,
//             Paalydende2 20, Vaerdi1 2, Version 60, Motiv 120, Notater1 memo
// Aarstal, Antal, Regnr, H_Main, W_Main and Sprog are integers; Billede and
// Billede2 hold pictures (platform/picture/storedpicture.h).
//
// Version 1 (the first files, user_version 0) had: Land 30, Enhed1 20,
// Enhed2 20, Regent 40, Legering 30, Paalydende1 10, Paalydende2 10,
// Version 40, Motiv 60.

QStringList tableFiles()
{
    return {QStringLiteral("Config.DB"), QStringLiteral("MontLand.DB"), QStringLiteral("MontRege.DB"),
            QStringLiteral("MontLege.DB"), QStringLiteral("MontReg.DB")};
}

int textWidth(const QString &table, const QString &field)
{
    static const QHash<QString, int> widths = {
        {QStringLiteral("MontLand.Land"), 60},       {QStringLiteral("MontLand.Enhed1"), 30},
        {QStringLiteral("MontLand.Enhed2"), 30},     {QStringLiteral("MontRege.Land"), 60},
        {QStringLiteral("MontRege.Regent"), 60},     {QStringLiteral("MontLege.Legering"), 60},
        {QStringLiteral("MontReg.Land"), 60},        {QStringLiteral("MontReg.Regent"), 60},
        {QStringLiteral("MontReg.Legering"), 60},    {QStringLiteral("MontReg.Jubilaeum"), 3},
        {QStringLiteral("MontReg.Paalydende1"), 20}, {QStringLiteral("MontReg.Paalydende2"), 20},
        {QStringLiteral("MontReg.Vaerdi1"), 2},      {QStringLiteral("MontReg.Version"), 60},
        {QStringLiteral("MontReg.Motiv"), 120},
    };
    return widths.value(table + QLatin1Char('.') + field, 0);
}

namespace {

QString text(const QString &table, const QString &column)
{
    const int width = textWidth(table, column);
    return QStringLiteral("%1 VARCHAR(%2) CHECK (length(%1) <= %2)").arg(column).arg(width);
}

// The CREATE TABLE statement of a table file, for a table of the given name.
QString tableDefinition(const QString &fileName, const QString &name)
{
    if (fileName == QLatin1String("Config.DB"))
        return QStringLiteral("CREATE TABLE %1 (H_Main INTEGER, W_Main INTEGER, Sprog INTEGER);").arg(name);
    if (fileName == QLatin1String("MontLand.DB")) {
        const QString t = QStringLiteral("MontLand");
        return QStringLiteral("CREATE TABLE %1 (%2 PRIMARY KEY, %3, %4, Notater TEXT);")
            .arg(name, text(t, QStringLiteral("Land")), text(t, QStringLiteral("Enhed1")),
                 text(t, QStringLiteral("Enhed2")));
    }
    if (fileName == QLatin1String("MontRege.DB")) {
        const QString t = QStringLiteral("MontRege");
        return QStringLiteral("CREATE TABLE %1 (%2, %3, PRIMARY KEY (Land, Regent));")
            .arg(name, text(t, QStringLiteral("Land")), text(t, QStringLiteral("Regent")));
    }
    if (fileName == QLatin1String("MontLege.DB"))
        return QStringLiteral("CREATE TABLE %1 (%2 PRIMARY KEY);")
            .arg(name, text(QStringLiteral("MontLege"), QStringLiteral("Legering")));
    if (fileName == QLatin1String("MontReg.DB")) {
        const QString t = QStringLiteral("MontReg");
        // Pictures and remarks come last, so reading the short fields of a row
        // never walks through a large picture.
        return QStringLiteral(
                   "CREATE TABLE %1 (Regnr INTEGER PRIMARY KEY, %2, Aarstal INTEGER, %3, %4, %5, Antal INTEGER, "
                   "%6, %7, %8, %9, %10, Notater1 TEXT, Billede BLOB, Billede2 BLOB);")
            .arg(name, text(t, QStringLiteral("Land")), text(t, QStringLiteral("Regent")),
                 text(t, QStringLiteral("Legering")), text(t, QStringLiteral("Jubilaeum")),
                 text(t, QStringLiteral("Paalydende1")), text(t, QStringLiteral("Paalydende2")),
                 text(t, QStringLiteral("Vaerdi1")), text(t, QStringLiteral("Version")),
                 text(t, QStringLiteral("Motiv")));
    }
    return {};
}

QString indexSql(const QString &fileName)
{
    if (fileName == QLatin1String("MontLand.DB"))
        return QStringLiteral("CREATE INDEX PrimaryOrder ON MontLand (Land COLLATE DANISH);");
    if (fileName == QLatin1String("MontRege.DB"))
        return QStringLiteral("CREATE INDEX PrimaryOrder ON MontRege (Land COLLATE DANISH, Regent COLLATE DANISH);");
    if (fileName == QLatin1String("MontLege.DB"))
        return QStringLiteral("CREATE INDEX PrimaryOrder ON MontLege (Legering COLLATE DANISH);");
    if (fileName == QLatin1String("MontReg.DB"))
        return QStringLiteral(
            // The four orders of the overview. Regnr makes each order total;
            // the jubilee flag rides along so that the one selection that
            // keeps most coins is answered from the index alone.
            "CREATE INDEX IndexLand ON MontReg (Land COLLATE DANISH, Regnr, Jubilaeum);\n"
            "CREATE INDEX IndexRegent ON MontReg (Regent COLLATE DANISH, Regnr, Jubilaeum);\n"
            "CREATE INDEX IndexAar ON MontReg (Aarstal, Regnr, Jubilaeum);\n"
            "CREATE INDEX IndexLeger ON MontReg (Legering COLLATE DANISH, Regnr, Jubilaeum);\n"
            "CREATE INDEX MontRegLand ON MontReg (Land);\n"
            "CREATE INDEX MontRegRegent ON MontReg (Regent);\n"
            "CREATE INDEX MontRegLegering ON MontReg (Legering);");
    return {};
}

QString tableName(const QString &fileName)
{
    return QFileInfo(fileName).completeBaseName();
}

qint64 queryInt(const db::Connection &conn, const QString &sql)
{
    db::Statement stmt(conn, sql);
    return stmt.step() ? stmt.columnInt(0) : 0;
}

} // namespace

QString tableSql(const QString &fileName)
{
    const QString definition = tableDefinition(fileName, tableName(fileName));
    const QString indexes = indexSql(fileName);
    return indexes.isEmpty() ? definition : definition + QLatin1Char('\n') + indexes;
}

void upgradeCollection(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &file : tableFiles()) {
        const QString path = dir.filePath(file);
        const QFileInfo info(path);
        if (!info.isFile() || !info.isWritable() || !QFileInfo(folder).isWritable())
            continue;
        std::shared_ptr<db::Connection> conn;
        QStringList columns;
        try {
            conn = db::Connection::open(path);
            if (queryInt(*conn, QStringLiteral("PRAGMA user_version")) >= kSchemaVersion)
                continue;
            db::Statement info(*conn, QStringLiteral("PRAGMA table_info(%1)").arg(tableName(file)));
            while (info.step())
                columns << info.columnText(1);
        } catch (const std::exception &) {
            continue; // not a table file of ours: the cursor says so when it opens
        }
        if (columns.isEmpty())
            continue;
        const QString table = tableName(file);
        const QString earlier = table + QStringLiteral("_earlier");
        try {
            db::Transaction tx(*conn);
            if (file != QLatin1String("Config.DB")) {
                // The old table steps aside, its indexes go, and the table is
                // made again as a new collection has it, with every row.
                conn->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(table, earlier));
                QStringList indexes;
                {
                    db::Statement list(*conn, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                             "AND tbl_name = '%1' AND sql IS NOT NULL")
                                                  .arg(earlier));
                    while (list.step())
                        indexes << list.columnText(0);
                }
                for (const QString &index : std::as_const(indexes))
                    conn->exec(QStringLiteral("DROP INDEX \"%1\";").arg(index));
                const QString list = columns.join(QStringLiteral(", "));
                conn->exec(tableDefinition(file, table));
                conn->exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3;").arg(table, list, earlier));
                conn->exec(QStringLiteral("DROP TABLE %1;").arg(earlier));
                conn->exec(indexSql(file));
            }
            conn->exec(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
            tx.commit();
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot upgrade the table in %1: %2").arg(file, e.message()));
        }
    }
}

void createCollection(const QString &folder)
{
    QDir dir(folder);
    for (const QString &file : tableFiles()) {
        if (QFileInfo::exists(dir.filePath(file)))
            throw Error(QStringLiteral("The table file %1 already exists; nothing was changed")
                            .arg(QDir::toNativeSeparators(dir.filePath(file))));
    }
    if (!dir.exists() && !QDir().mkpath(folder))
        throw Error(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));

    for (const QString &file : tableFiles()) {
        auto conn = db::Connection::create(dir.filePath(file));
        try {
            db::Transaction tx(*conn);
            conn->exec(tableSql(file));
            conn->exec(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
            if (file == QLatin1String("Config.DB"))
                conn->exec(QStringLiteral("INSERT INTO Config (H_Main, W_Main, Sprog) VALUES (768, 1024, -1);"));
            tx.commit();
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot create the table in %1: %2").arg(file, e.message()));
        }
    }
}

} // namespace orv::collection
