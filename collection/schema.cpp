#include "collection/schema.h"

#include "platform/db/error.h"
#include "platform/db/sqlite.h"

#include <QDir>
#include <QFileInfo>

namespace orv::collection {

// Text widths of every field, in characters. The edit boxes accept no more,
// and the table refuses more.
//   MontLand: Land 30, Enhed1 20, Enhed2 20, Notater memo
//   MontRege: Land 30, Regent 40
//   MontLege: Legering 30
//   MontReg:  Land 30, Regent 40, Legering 30, Jubilaeum 3, Paalydende1 10,
//             Paalydende2 10, Vaerdi1 2, Version 40, Motiv 60, Notater1 memo
// Aarstal, Antal, Regnr, H_Main, W_Main and Sprog are integers; Billede and
// Billede2 hold pictures (PNG).

QStringList tableFiles()
{
    return {QStringLiteral("Config.DB"), QStringLiteral("MontLand.DB"), QStringLiteral("MontRege.DB"),
            QStringLiteral("MontLege.DB"), QStringLiteral("MontReg.DB")};
}

namespace {

QString text(const QString &column, int width)
{
    return QStringLiteral("%1 VARCHAR(%2) CHECK (length(%1) <= %2)").arg(column).arg(width);
}

} // namespace

QString tableSql(const QString &fileName)
{
    if (fileName == QLatin1String("Config.DB"))
        return QStringLiteral("CREATE TABLE Config (H_Main INTEGER, W_Main INTEGER, Sprog INTEGER);");
    if (fileName == QLatin1String("MontLand.DB"))
        return QStringLiteral("CREATE TABLE MontLand (%1 PRIMARY KEY, %2, %3, Notater TEXT);\n"
                              "CREATE INDEX PrimaryOrder ON MontLand (Land COLLATE DANISH);")
            .arg(text(QStringLiteral("Land"), 30), text(QStringLiteral("Enhed1"), 20),
                 text(QStringLiteral("Enhed2"), 20));
    if (fileName == QLatin1String("MontRege.DB"))
        return QStringLiteral("CREATE TABLE MontRege (%1, %2, PRIMARY KEY (Land, Regent));\n"
                              "CREATE INDEX PrimaryOrder ON MontRege (Land COLLATE DANISH, Regent COLLATE DANISH);")
            .arg(text(QStringLiteral("Land"), 30), text(QStringLiteral("Regent"), 40));
    if (fileName == QLatin1String("MontLege.DB"))
        return QStringLiteral("CREATE TABLE MontLege (%1 PRIMARY KEY);\n"
                              "CREATE INDEX PrimaryOrder ON MontLege (Legering COLLATE DANISH);")
            .arg(text(QStringLiteral("Legering"), 30));
    if (fileName == QLatin1String("MontReg.DB"))
        // Pictures and remarks come last, so reading the short fields of a row
        // never walks through a large picture.
        return QStringLiteral(
                   "CREATE TABLE MontReg (Regnr INTEGER PRIMARY KEY, %1, Aarstal INTEGER, %2, %3, %4, Antal INTEGER, "
                   "%5, %6, %7, %8, %9, Notater1 TEXT, Billede BLOB, Billede2 BLOB);\n"
                   // The four orders of the overview. Regnr makes each order total;
                   // the jubilee flag rides along so that the one selection that
                   // keeps most coins is answered from the index alone.
                   "CREATE INDEX IndexLand ON MontReg (Land COLLATE DANISH, Regnr, Jubilaeum);\n"
                   "CREATE INDEX IndexRegent ON MontReg (Regent COLLATE DANISH, Regnr, Jubilaeum);\n"
                   "CREATE INDEX IndexAar ON MontReg (Aarstal, Regnr, Jubilaeum);\n"
                   "CREATE INDEX IndexLeger ON MontReg (Legering COLLATE DANISH, Regnr, Jubilaeum);\n"
                   "CREATE INDEX MontRegLand ON MontReg (Land);\n"
                   "CREATE INDEX MontRegRegent ON MontReg (Regent);\n"
                   "CREATE INDEX MontRegLegering ON MontReg (Legering);")
            .arg(text(QStringLiteral("Land"), 30), text(QStringLiteral("Regent"), 40),
                 text(QStringLiteral("Legering"), 30), text(QStringLiteral("Jubilaeum"), 3),
                 text(QStringLiteral("Paalydende1"), 10), text(QStringLiteral("Paalydende2"), 10),
                 text(QStringLiteral("Vaerdi1"), 2), text(QStringLiteral("Version"), 40),
                 text(QStringLiteral("Motiv"), 60));
    return {};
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
            if (file == QLatin1String("Config.DB"))
                conn->exec(QStringLiteral("INSERT INTO Config (H_Main, W_Main, Sprog) VALUES (768, 1024, -1);"));
            tx.commit();
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot create the table in %1: %2").arg(file, e.message()));
        }
    }
}

} // namespace orv::collection
