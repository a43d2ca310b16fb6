#include "schema.h"

#include "error.h"
#include "sqlite.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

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

// lower() folds ASCII only; the rest is mapped here. '{', '|' and '}' come
// right after 'z' in code order and stand for Æ, Ø and Å.
const std::pair<const char *, const char *> kDanishFold[] = {
    {"Æ", "{"}, {"æ", "{"}, {"Ä", "{"}, {"ä", "{"}, {"Ø", "|"}, {"ø", "|"}, {"Ö", "|"}, {"ö", "|"},
    {"Å", "}"}, {"å", "}"}, {"É", "e"}, {"é", "e"}, {"È", "e"}, {"è", "e"}, {"Ê", "e"}, {"ê", "e"},
    {"Ë", "e"}, {"ë", "e"}, {"Á", "a"}, {"á", "a"}, {"À", "a"}, {"à", "a"}, {"Â", "a"}, {"â", "a"},
    {"Ã", "a"}, {"ã", "a"}, {"Í", "i"}, {"í", "i"}, {"Ì", "i"}, {"ì", "i"}, {"Î", "i"}, {"î", "i"},
    {"Ï", "i"}, {"ï", "i"}, {"Ó", "o"}, {"ó", "o"}, {"Ò", "o"}, {"ò", "o"}, {"Ô", "o"}, {"ô", "o"},
    {"Õ", "o"}, {"õ", "o"}, {"Ú", "u"}, {"ú", "u"}, {"Ù", "u"}, {"ù", "u"}, {"Û", "u"}, {"û", "u"},
    {"Ü", "y"}, {"ü", "y"}, {"Ý", "y"}, {"ý", "y"}, {"Ç", "c"}, {"ç", "c"}, {"Ñ", "n"}, {"ñ", "n"},
    {"ß", "ss"},
};
// SQLite's parser takes only so many nested calls, so the folding is split
// into stages, each a generated column of its own built on the one before.
constexpr int kStageSize = 20;
constexpr int kStages = (std::size(kDanishFold) + kStageSize - 1) / kStageSize;

QString foldStage(int stage, const QString &input)
{
    QString expr = stage == 0 ? QStringLiteral("lower(coalesce(%1, ''))").arg(input) : input;
    const int end = std::min<int>((stage + 1) * kStageSize, int(std::size(kDanishFold)));
    for (int i = stage * kStageSize; i < end; ++i)
        expr = QStringLiteral("replace(%1, '%2', '%3')")
                   .arg(expr, QString::fromUtf8(kDanishFold[i].first), QString::fromUtf8(kDanishFold[i].second));
    return expr;
}

} // namespace

QString danishSortKeySql(const QString &column)
{
    QString expr = column;
    for (int stage = 0; stage < kStages; ++stage)
        expr = foldStage(stage, expr);
    return expr;
}

namespace {

// The sort key column "<column>Sort", with hidden stage columns before it.
QString sortColumn(const QString &column)
{
    QStringList parts;
    QString input = column;
    for (int stage = 0; stage < kStages; ++stage) {
        const QString name = stage + 1 == kStages ? column + QStringLiteral("Sort")
                                                  : QStringLiteral("%1Fold%2").arg(column).arg(stage + 1);
        parts << QStringLiteral("%1 TEXT GENERATED ALWAYS AS (%2) VIRTUAL").arg(name, foldStage(stage, input));
        input = name;
    }
    return parts.join(QStringLiteral(", "));
}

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
        return QStringLiteral("CREATE TABLE MontLand (%1 PRIMARY KEY, %2, %3, Notater TEXT, %4);\n"
                              "CREATE INDEX PrimaryOrder ON MontLand (LandSort, Land);")
            .arg(text(QStringLiteral("Land"), 30), text(QStringLiteral("Enhed1"), 20),
                 text(QStringLiteral("Enhed2"), 20), sortColumn(QStringLiteral("Land")));
    if (fileName == QLatin1String("MontRege.DB"))
        return QStringLiteral("CREATE TABLE MontRege (%1, %2, %3, %4, PRIMARY KEY (Land, Regent));\n"
                              "CREATE INDEX PrimaryOrder ON MontRege (LandSort, Land, RegentSort, Regent);")
            .arg(text(QStringLiteral("Land"), 30), text(QStringLiteral("Regent"), 40),
                 sortColumn(QStringLiteral("Land")), sortColumn(QStringLiteral("Regent")));
    if (fileName == QLatin1String("MontLege.DB"))
        return QStringLiteral("CREATE TABLE MontLege (%1 PRIMARY KEY, %2);\n"
                              "CREATE INDEX PrimaryOrder ON MontLege (LegeringSort, Legering);")
            .arg(text(QStringLiteral("Legering"), 30), sortColumn(QStringLiteral("Legering")));
    if (fileName == QLatin1String("MontReg.DB"))
        // Pictures and remarks come last, so reading the short fields of a row
        // never walks through a large picture.
        return QStringLiteral(
                   "CREATE TABLE MontReg (Regnr INTEGER PRIMARY KEY, %1, Aarstal INTEGER, %2, %3, %4, Antal INTEGER, "
                   "%5, %6, %7, %8, %9, Notater1 TEXT, Billede BLOB, Billede2 BLOB, %10, %11, %12);\n"
                   "CREATE INDEX IndexLand ON MontReg (LandSort, Regnr);\n"
                   "CREATE INDEX IndexRegent ON MontReg (RegentSort, Regnr);\n"
                   "CREATE INDEX IndexAar ON MontReg (Aarstal, Regnr);\n"
                   "CREATE INDEX IndexLeger ON MontReg (LegeringSort, Regnr);\n"
                   "CREATE INDEX MontRegLand ON MontReg (Land);\n"
                   "CREATE INDEX MontRegRegent ON MontReg (Regent);\n"
                   "CREATE INDEX MontRegLegering ON MontReg (Legering);")
            .arg(text(QStringLiteral("Land"), 30), text(QStringLiteral("Regent"), 40),
                 text(QStringLiteral("Legering"), 30), text(QStringLiteral("Jubilaeum"), 3),
                 text(QStringLiteral("Paalydende1"), 10), text(QStringLiteral("Paalydende2"), 10),
                 text(QStringLiteral("Vaerdi1"), 2), text(QStringLiteral("Version"), 40),
                 text(QStringLiteral("Motiv"), 60))
            .arg(sortColumn(QStringLiteral("Land")), sortColumn(QStringLiteral("Regent")),
                 sortColumn(QStringLiteral("Legering")));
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
