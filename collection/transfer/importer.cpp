#include "collection/transfer/importer.h"

#include "collection/schema.h"
#include "collection/transfer/collectionstore.h"
#include "collection/transfer/csv.h"
#include "collection/transfer/snapshot.h"
#include "platform/base/error.h"
#include "platform/picture/storedpicture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

namespace orv::transfer {

namespace {

const QString kCancelled = QStringLiteral("The import was cancelled; the collection is unchanged");

// ---------------------------------------------------------------------------
// Text that must fit a field

QString cut(const QString &text, int width)
{
    if (width <= 0 || text.size() <= width)
        return text;
    QString result = text.left(width);
    if (result.back().isHighSurrogate())
        result.chop(1);
    return result;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// ---------------------------------------------------------------------------
// The import log: one line per imported file, "sha256 <tab> time <tab> name".

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return hash.result().toHex();
}

QHash<QByteArray, QString> readImportLog(const QString &dataFolder)
{
    QHash<QByteArray, QString> seen;
    QFile log(importLogFile(dataFolder));
    if (!log.open(QIODevice::ReadOnly))
        return seen;
    while (!log.atEnd()) {
        const QList<QByteArray> parts = log.readLine(4096).trimmed().split('\t');
        if (parts.size() >= 3)
            seen.insert(parts.at(0),
                        QString::fromUtf8(parts.at(1)) + QLatin1Char(' ') + QString::fromUtf8(parts.at(2)));
    }
    return seen;
}

bool appendImportLog(const QString &dataFolder, const QList<std::pair<QByteArray, QString>> &files)
{
    QFile log(importLogFile(dataFolder));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray when = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
    QByteArray lines;
    for (const auto &[digest, path] : files)
        lines += digest + '\t' + when + '\t' + QFileInfo(path).fileName().toUtf8() + '\n';
    return log.write(lines) == lines.size() && log.flush();
}

// ---------------------------------------------------------------------------
// Writing into the collection

class Inserter
{
public:
    Inserter(CollectionStore &store, const QString &table, const QStringList &fields, const QString &verb)
        : m_stmt(store.db(), QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                                 .arg(
                                     verb, CollectionStore::qualified(table),
                                     [&] {
                                         QStringList q;
                                         for (const QString &f : fields)
                                             q << quoteIdentifier(f);
                                         return q.join(QStringLiteral(", "));
                                     }(),
                                     QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))))
    {
    }
    db::Statement &stmt() { return m_stmt; }
    void run()
    {
        m_stmt.step();
        m_stmt.reset();
    }

private:
    db::Statement m_stmt;
};

struct Units
{
    QString first;
    QString second;
};

// The lists of the collection as the import goes: countries with their units,
// regents, alloys, and the highest running number. Adds to them on request.
class Lists
{
public:
    Lists(CollectionStore &store, ImportReport &report)
        : m_store(store)
        , m_report(report)
        , m_addCountry(
              store, QStringLiteral("MontLand"),
              {QStringLiteral("Land"), QStringLiteral("Enhed1"), QStringLiteral("Enhed2"), QStringLiteral("Notater")},
              QStringLiteral("INSERT"))
        , m_addRegent(store, QStringLiteral("MontRege"), {QStringLiteral("Land"), QStringLiteral("Regent")},
                      QStringLiteral("INSERT"))
        , m_addAlloy(store, QStringLiteral("MontLege"), {QStringLiteral("Legering")}, QStringLiteral("INSERT"))
    {
        db::Statement countries(store.db(), QStringLiteral("SELECT Land, Enhed1, Enhed2, Notater FROM %1")
                                                .arg(CollectionStore::qualified(QStringLiteral("MontLand"))));
        while (countries.step()) {
            m_countries.insert(countries.columnText(0), {countries.columnText(1), countries.columnText(2)});
            m_countryNotes.insert(countries.columnText(0), countries.columnText(3));
        }
        db::Statement regents(
            store.db(),
            QStringLiteral("SELECT Land, Regent FROM %1").arg(CollectionStore::qualified(QStringLiteral("MontRege"))));
        while (regents.step())
            m_regents.insert(regents.columnText(0) + QChar(0) + regents.columnText(1));
        db::Statement alloys(
            store.db(),
            QStringLiteral("SELECT Legering FROM %1").arg(CollectionStore::qualified(QStringLiteral("MontLege"))));
        while (alloys.step())
            m_alloys.insert(alloys.columnText(0));
        db::Statement highest(store.db(), QStringLiteral("SELECT ifnull(max(Regnr), 0) FROM %1")
                                              .arg(CollectionStore::qualified(QStringLiteral("MontReg"))));
        highest.step();
        m_highest = highest.columnInt(0);
        m_highestAtStart = m_highest;
        highest.reset();
    }

    bool hasCountry(const QString &land) const { return m_countries.contains(land); }
    Units units(const QString &land) const { return m_countries.value(land); }
    QString countryNotes(const QString &land) const { return m_countryNotes.value(land); }

    void addCountry(const QString &land, const Units &units, const QString &notes)
    {
        db::Statement &s = m_addCountry.stmt();
        s.bindText(1, land);
        bindBlankAsNull(s, 2, units.first);
        bindBlankAsNull(s, 3, units.second);
        bindBlankAsNull(s, 4, notes);
        m_addCountry.run();
        m_countries.insert(land, units);
        m_countryNotes.insert(land, notes);
        ++m_report.countries;
    }

    void setUnits(const QString &land, const Units &units)
    {
        db::Statement set(m_store.db(), QStringLiteral("UPDATE %1 SET Enhed1 = ?, Enhed2 = ? WHERE Land = ?")
                                            .arg(CollectionStore::qualified(QStringLiteral("MontLand"))));
        bindBlankAsNull(set, 1, units.first);
        bindBlankAsNull(set, 2, units.second);
        set.bindText(3, land);
        set.step();
        m_countries.insert(land, units);
    }

    void addRegent(const QString &land, const QString &regent)
    {
        if (regent.isEmpty() || !m_regents.contains(land + QChar(0) + regent)) {
            if (regent.isEmpty())
                return;
            db::Statement &s = m_addRegent.stmt();
            s.bindText(1, land);
            s.bindText(2, regent);
            m_addRegent.run();
            m_regents.insert(land + QChar(0) + regent);
            ++m_report.regents;
        }
    }

    void addAlloy(const QString &alloy)
    {
        if (alloy.isEmpty() || m_alloys.contains(alloy))
            return;
        db::Statement &s = m_addAlloy.stmt();
        s.bindText(1, alloy);
        m_addAlloy.run();
        m_alloys.insert(alloy);
        ++m_report.alloys;
    }

    // The number of a new coin record: one more than the highest so far.
    qint64 nextRegnr() { return ++m_highest; }
    void sawRegnr(qint64 regnr) { m_highest = std::max(m_highest, regnr); }
    bool hadCoins() const { return m_highestAtStart > 0; }

    void countCoin(qint64 regnr)
    {
        if (m_report.coins == 0 || regnr < m_report.firstRegnr)
            m_report.firstRegnr = regnr;
        m_report.lastRegnr = std::max(m_report.lastRegnr, regnr);
        ++m_report.coins;
    }

    static void bindBlankAsNull(db::Statement &s, int index, const QString &text)
    {
        if (text.isEmpty())
            s.bindNull(index);
        else
            s.bindText(index, text);
    }

private:
    CollectionStore &m_store;
    ImportReport &m_report;
    Inserter m_addCountry;
    Inserter m_addRegent;
    Inserter m_addAlloy;
    QHash<QString, Units> m_countries;
    QHash<QString, QString> m_countryNotes;
    QSet<QString> m_regents;
    QSet<QString> m_alloys;
    qint64 m_highest = 0;
    qint64 m_highestAtStart = 0;
};

const QStringList &coinFields()
{
    static const QStringList fields = collection::tableDefinition(QStringLiteral("MontReg"))->fieldNames();
    return fields;
}

// Where each field of a coin sits in the row that is inserted: its place in
// the table's definition.
struct CoinColumns
{
    int regnr, land, aarstal, regent, legering, jubilaeum, antal, paalydende1, paalydende2, vaerdi1, notater1, version,
        motiv, billede, billede2;
};

const CoinColumns &coinColumns()
{
    static const CoinColumns columns = [] {
        const auto at = [](const char *field) { return int(coinFields().indexOf(QString::fromLatin1(field))); };
        return CoinColumns{at("Regnr"),     at("Land"),    at("Aarstal"),     at("Regent"),      at("Legering"),
                           at("Jubilaeum"), at("Antal"),   at("Paalydende1"), at("Paalydende2"), at("Vaerdi1"),
                           at("Notater1"),  at("Version"), at("Motiv"),       at("Billede"),     at("Billede2")};
    }();
    return columns;
}

// ---------------------------------------------------------------------------
// OpenNumismat

// The columns read from an OpenNumismat coins table, and for the ones kept in
// the remarks the Danish label they get there. Columns a version lacks read
// as blank.
struct KeptColumn
{
    const char *column;
    const char *label;
};
const KeptColumn kKept[] = {
    {"title", "Titel"},
    {"type", "Type"},
    {"series", "Serie"},
    {"subjectshort", "Kort motiv"},
    {"period", "Periode"},
    {"emitent", "Udsteder"},
    {"region", "Region"},
    {"mint", "Møntsted"},
    {"issuedate", "Udstedt"},
    {"mintage", "Oplag"},
    {"material2", "Materiale 2"},
    {"fineness", "Finhed"},
    {"weight", "Vægt"},
    {"diameter", "Diameter"},
    {"thickness", "Tykkelse"},
    {"shape", "Form"},
    {"edge", "Rand"},
    {"edgelabel", "Randskrift"},
    {"obversedesign", "Forside"},
    {"reversedesign", "Bagside"},
    {"varietydesc", "Variantbeskrivelse"},
    {"obversevar", "Forsidevariant"},
    {"reversevar", "Bagsidevariant"},
    {"edgevar", "Randvariant"},
    {"catalognum1", "Katalognr. 1"},
    {"catalognum2", "Katalognr. 2"},
    {"catalognum3", "Katalognr. 3"},
    {"catalognum4", "Katalognr. 4"},
    {"rarity", "Sjældenhed"},
    {"defect", "Fejl"},
    {"features", "Kendetegn"},
    {"storage", "Opbevaring"},
    {"status", "Status"},
    {"paydate", "Købt den"},
    {"payprice", "Købspris"},
    {"totalpayprice", "Købspris i alt"},
    {"saller", "Sælger"},
    {"payplace", "Købt hos"},
    {"payinfo", "Købsinfo"},
    {"saledate", "Solgt den"},
    {"saleprice", "Salgspris"},
    {"buyer", "Køber"},
    {"saleplace", "Solgt hos"},
    {"grader", "Bedømt af"},
    {"url", "Adresse"},
    {"barcode", "Stregkode"},
};

// The columns mapped to fields of their own.
const char *const kMapped[]
    = {"id",      "country",  "value",   "unit", "year", "ruler",      "material",   "quantity",    "grade",
       "variety", "mintmark", "subject", "note", "type", "obverseimg", "reverseimg", "native_year", "subjectshort"};

QString numberText(const db::Statement &s, int col)
{
    if (s.columnIsNull(col))
        return {};
    if (s.columnIsInteger(col))
        return QString::number(s.columnInt(col));
    if (s.columnIsReal(col)) {
        QString text = QString::number(s.columnReal(col), 'g', 12);
        text.replace(QLatin1Char('.'), QLatin1Char(','));
        return text;
    }
    return s.columnText(col).trimmed();
}

// A whole number from an integer column that may hold text ("1875", "ND").
std::optional<qint64> wholeNumber(const db::Statement &s, int col)
{
    if (s.columnIsInteger(col))
        return s.columnInt(col);
    if (s.columnIsReal(col)) {
        const double v = s.columnReal(col);
        if (v == double(qint64(v)))
            return qint64(v);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 v = s.columnText(col).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

void importOpenNumismat(const QString &path, CollectionStore &store, Lists &lists, ImportReport &report,
                        const Progress &progress)
{
    const QString shown = QDir::toNativeSeparators(path);
    db::Connection source(path, db::Connection::Access::ReadOnly);
    if (!hasTable(source, QStringLiteral("main"), QStringLiteral("coins")))
        throw Error(QStringLiteral("%1 is not an OpenNumismat collection: it has no table of coins").arg(shown));
    QSet<QString> present;
    for (const TableColumn &c : tableColumns(source, QStringLiteral("main"), QStringLiteral("coins")))
        present.insert(c.name.toLower());
    for (const char *needed : {"id", "country", "value", "unit", "year"}) {
        if (!present.contains(QString::fromLatin1(needed)))
            throw Error(QStringLiteral("%1 is not an OpenNumismat collection: its coins have no column \"%2\"")
                            .arg(shown, QString::fromLatin1(needed)));
    }

    // The columns read, by name; a missing one reads as blank.
    QStringList wanted;
    for (const char *c : kMapped)
        wanted << QString::fromLatin1(c);
    for (const KeptColumn &k : kKept) {
        if (!wanted.contains(QString::fromLatin1(k.column)))
            wanted << QString::fromLatin1(k.column);
    }
    QHash<QString, int> col;
    QStringList select;
    for (const QString &name : std::as_const(wanted)) {
        col.insert(name, int(select.size()));
        select << (present.contains(name) ? quoteIdentifier(name) : QStringLiteral("NULL"));
    }

    const int wLand = store.width(QStringLiteral("MontLand"), QStringLiteral("Land"));
    const int wUnit = store.width(QStringLiteral("MontLand"), QStringLiteral("Enhed1"));
    const int wRegent = store.width(QStringLiteral("MontReg"), QStringLiteral("Regent"));
    const int wRegentList = store.width(QStringLiteral("MontRege"), QStringLiteral("Regent"));
    const int wAlloy = store.width(QStringLiteral("MontReg"), QStringLiteral("Legering"));
    const int wAlloyList = store.width(QStringLiteral("MontLege"), QStringLiteral("Legering"));
    const int wValue1 = store.width(QStringLiteral("MontReg"), QStringLiteral("Paalydende1"));
    const int wValue2 = store.width(QStringLiteral("MontReg"), QStringLiteral("Paalydende2"));
    const int wVersion = store.width(QStringLiteral("MontReg"), QStringLiteral("Version"));
    const int wMotif = store.width(QStringLiteral("MontReg"), QStringLiteral("Motiv"));
    const int wCoinLand = store.width(QStringLiteral("MontReg"), QStringLiteral("Land"));
    const int wJubilee = store.width(QStringLiteral("MontReg"), QStringLiteral("Jubilaeum"));
    const int landWidth = wLand > 0 && wCoinLand > 0 ? std::min(wLand, wCoinLand) : std::max(wLand, wCoinLand);
    const int regentWidth
        = wRegent > 0 && wRegentList > 0 ? std::min(wRegent, wRegentList) : std::max(wRegent, wRegentList);
    const int alloyWidth = wAlloy > 0 && wAlloyList > 0 ? std::min(wAlloy, wAlloyList) : std::max(wAlloy, wAlloyList);

    auto countryName = [&](const QString &raw) {
        const QString trimmed = raw.trimmed();
        return cut(trimmed.isEmpty() ? QStringLiteral("Ukendt") : trimmed, landWidth);
    };

    // The units of each country: its two most used, the most used first.
    QHash<QString, QStringList> unitsByCountry;
    {
        db::Statement units(source, QStringLiteral("SELECT country, trim(unit) AS u, count(*) AS n, min(id) FROM coins "
                                                   "WHERE trim(ifnull(unit, '')) <> '' GROUP BY country, u "
                                                   "ORDER BY country, n DESC, min(id)"));
        while (units.step())
            unitsByCountry[countryName(units.columnText(0))] << units.columnText(1);
    }

    db::Statement count(source, QStringLiteral("SELECT count(*) FROM coins"));
    count.step();
    const qint64 total = count.columnInt(0);
    count.reset();

    std::optional<db::Statement> photo;
    if (hasTable(source, QStringLiteral("main"), QStringLiteral("photos"))) {
        bool hasImage = false;
        for (const TableColumn &c : tableColumns(source, QStringLiteral("main"), QStringLiteral("photos")))
            hasImage = hasImage || c.name.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
        if (hasImage)
            photo.emplace(source, QStringLiteral("SELECT image FROM photos WHERE id = ?"));
    }

    Inserter insert(store, QStringLiteral("MontReg"), coinFields(), QStringLiteral("INSERT"));
    db::Statement coins(source,
                        QStringLiteral("SELECT %1 FROM coins ORDER BY id").arg(select.join(QStringLiteral(", "))));
    ProgressTicker ticker(progress, total, kCancelled);

    const QString fileName = QFileInfo(path).fileName();
    while (coins.step()) {
        const qint64 id = coins.columnInt(col.value(QStringLiteral("id")));
        const QString title = coins.columnText(col.value(QStringLiteral("title"))).trimmed();
        const QString who = title.isEmpty() ? QStringLiteral("%1, coin %2").arg(fileName).arg(id)
                                            : QStringLiteral("%1, coin %2 %3").arg(fileName).arg(id).arg(quoted(title));
        QStringList extra; // lines for the remarks about values that did not fit
        auto note = [&](const QString &what) { report.notes << who + QStringLiteral(": ") + what; };
        auto text = [&](const char *c) { return coins.columnText(col.value(QString::fromLatin1(c))).trimmed(); };
        // A text that may be too long for its field: cut, the whole kept in the remarks.
        auto fitted = [&](const QString &value, int width, const QString &label, const QString &field) {
            const QString result = cut(value, width);
            if (result != value) {
                extra << label + QStringLiteral(": ") + value;
                note(QStringLiteral("%1 is %2 characters long, the field %3 holds %4; cut, the whole text is in the "
                                    "remarks")
                         .arg(label)
                         .arg(value.size())
                         .arg(field)
                         .arg(width));
            }
            return result;
        };

        // Country and its units.
        const QString rawCountry = text("country");
        const QString land = countryName(rawCountry);
        if (rawCountry.isEmpty())
            note(QStringLiteral("no country; filed under \"Ukendt\""));
        else if (land != rawCountry)
            extra << QStringLiteral("Land: ") + rawCountry;
        if (!lists.hasCountry(land)) {
            const QStringList units = unitsByCountry.value(land);
            Units u{cut(units.value(0), wUnit), cut(units.value(1), wUnit)};
            if (units.size() > 2)
                note(QStringLiteral("the country %1 has more than two units (%2); the first two became its units")
                         .arg(quoted(land), units.join(QStringLiteral(", "))));
            lists.addCountry(land, u, {});
        } else {
            const Units u = lists.units(land);
            if (u.first.isEmpty() && u.second.isEmpty() && unitsByCountry.contains(land)) {
                const QStringList units = unitsByCountry.value(land);
                lists.setUnits(land, {cut(units.value(0), wUnit), cut(units.value(1), wUnit)});
            }
        }

        const CoinColumns &cc = coinColumns();
        QVariantList values(coinFields().size());
        const qint64 regnr = lists.nextRegnr();
        values[cc.regnr] = regnr;
        values[cc.land] = land;

        // Year
        const int yearCol = col.value(QStringLiteral("year"));
        if (!coins.columnIsNull(yearCol) && !coins.columnText(yearCol).trimmed().isEmpty()) {
            if (const auto year = wholeNumber(coins, yearCol)) {
                values[cc.aarstal] = *year;
            } else {
                extra << QStringLiteral("Årstal: ") + coins.columnText(yearCol).trimmed();
                note(QStringLiteral("the year %1 is no number; it is in the remarks")
                         .arg(quoted(coins.columnText(yearCol).trimmed())));
            }
        }
        const QString nativeYear = text("native_year");
        if (!nativeYear.isEmpty())
            extra << QStringLiteral("Årstal (lokalt): ") + nativeYear;

        // Regent and alloy, and the lists
        const QString regent = fitted(text("ruler"), regentWidth, QStringLiteral("Regent"), QStringLiteral("Regent"));
        const QString alloy
            = fitted(text("material"), alloyWidth, QStringLiteral("Legering"), QStringLiteral("Legering"));
        values[cc.regent] = regent.isEmpty() ? QVariant() : QVariant(regent);
        values[cc.legering] = alloy.isEmpty() ? QVariant() : QVariant(alloy);
        lists.addRegent(land, regent);
        lists.addAlloy(alloy);

        // Jubilee: OpenNumismat's type says commemorative
        const QString type = text("type").toLower();
        values[cc.jubilaeum]
            = cut(type.contains(QLatin1String("commemorat")) || type.contains(QLatin1String("jubil"))
                          || type.contains(QLatin1String("gedenk")) || type.contains(QLatin1String("minne"))
                      ? QStringLiteral("Ja")
                      : QStringLiteral("Nej"),
                  wJubilee);

        // Count
        const int quantityCol = col.value(QStringLiteral("quantity"));
        if (!coins.columnIsNull(quantityCol) && !coins.columnText(quantityCol).trimmed().isEmpty()) {
            if (const auto n = wholeNumber(coins, quantityCol)) {
                values[cc.antal] = *n;
            } else {
                extra << QStringLiteral("Antal: ") + coins.columnText(quantityCol).trimmed();
                note(QStringLiteral("the quantity %1 is no number; it is in the remarks")
                         .arg(quoted(coins.columnText(quantityCol).trimmed())));
            }
        }

        // Face value, in the column of its unit
        const QString value = numberText(coins, col.value(QStringLiteral("value")));
        const QString unit = text("unit");
        if (!value.isEmpty()) {
            const Units u = lists.units(land);
            int column = -1;
            if (unit.isEmpty() || unit.compare(u.first, Qt::CaseInsensitive) == 0)
                column = cc.paalydende1;
            else if (unit.compare(u.second, Qt::CaseInsensitive) == 0)
                column = cc.paalydende2;
            const int width = column == cc.paalydende2 ? wValue2 : wValue1;
            if (column < 0) {
                extra << QStringLiteral("Pålydende: %1 %2").arg(value, unit);
                note(QStringLiteral("the unit %1 is not one of the two units of %2; the face value is in the remarks")
                         .arg(quoted(unit), quoted(land)));
            } else if (width > 0 && value.size() > width) {
                extra << QStringLiteral("Pålydende: %1 %2").arg(value, unit).trimmed();
                note(QStringLiteral("the face value %1 is longer than the field holds; it is in the remarks")
                         .arg(quoted(value)));
            } else {
                values[column] = value;
            }
        }

        // Grade
        const QString grade = text("grade");
        if (!grade.isEmpty()) {
            const QString ours = gradeFromOpenNumismat(grade);
            if (ours.isEmpty()) {
                extra << QStringLiteral("Kvalitet: ") + grade;
                note(QStringLiteral("the grade %1 has no match among 0, 01, 1+, 1, 1-; it is in the remarks")
                         .arg(quoted(grade)));
            } else {
                values[cc.vaerdi1] = ours;
            }
        }

        // Version: variety and mint mark
        QStringList version;
        for (const char *c : {"variety", "mintmark"}) {
            if (!text(c).isEmpty())
                version << text(c);
        }
        const QString versionText = fitted(version.join(QStringLiteral(", ")), wVersion, QStringLiteral("Version"),
                                           QStringLiteral("Version"));
        values[cc.version] = versionText.isEmpty() ? QVariant() : QVariant(versionText);

        // Motif
        QString subject = text("subject");
        if (subject.isEmpty())
            subject = text("subjectshort");
        const QString motif = fitted(subject, wMotif, QStringLiteral("Motiv"), QStringLiteral("Motiv"));
        values[cc.motiv] = motif.isEmpty() ? QVariant() : QVariant(motif);

        // Remarks: the note, then what else is worth keeping, then what did not fit
        QStringList remarks;
        const QString noteText = coins.columnText(col.value(QStringLiteral("note"))).trimmed();
        if (!noteText.isEmpty())
            remarks << noteText;
        for (const KeptColumn &k : kKept) {
            const QString name = QString::fromLatin1(k.column);
            if (name == QLatin1String("subjectshort") && text("subject").isEmpty())
                continue; // it is the motif
            if (name == QLatin1String("status")
                && text("status").compare(QLatin1String("owned"), Qt::CaseInsensitive) == 0)
                continue;
            const QString v = numberText(coins, col.value(name));
            if (!v.isEmpty())
                remarks << QString::fromUtf8(k.label) + QStringLiteral(": ") + v;
        }
        remarks << extra;
        values[cc.notater1] = remarks.isEmpty() ? QVariant() : QVariant(remarks.join(QStringLiteral("\r\n")));

        // Pictures: obverse and reverse, their bytes as they are
        const std::pair<const char *, int> sides[] = {{"obverseimg", cc.billede}, {"reverseimg", cc.billede2}};
        for (const auto &[side, field] : sides) {
            const int c = col.value(QString::fromLatin1(side));
            if (coins.columnIsNull(c) || !photo)
                continue;
            photo->bindInt(1, coins.columnInt(c));
            QByteArray bytes;
            if (photo->step())
                bytes = photo->columnBlob(0);
            photo->reset();
            const QString sideName = field == cc.billede ? QStringLiteral("obverse") : QStringLiteral("reverse");
            if (bytes.isEmpty()) {
                note(QStringLiteral("the %1 photo is not in the file; the coin has no %1 picture").arg(sideName));
            } else if (picture::LoadedFile loaded = picture::readBytes(bytes, QSize(1, 1));
                       !loaded.error.isEmpty() || loaded.stored.isEmpty()) {
                note(QStringLiteral("the %1 photo is no picture this program can show; left out").arg(sideName));
            } else {
                // Stored as a picture read from a file is: its own bytes, with
                // the preview after them.
                values[field] = loaded.stored;
                ++report.pictures;
            }
        }

        db::Statement &s = insert.stmt();
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values.at(i));
        insert.run();
        lists.countCoin(regnr);
        ticker.tick();
    }
    ticker.finish();
}

// ---------------------------------------------------------------------------
// CSV

struct CsvSource
{
    QString path;
    QString table;
    QStringList header;
};

QString tableOfHeader(const QStringList &header)
{
    const QSet<QString> names(header.begin(), header.end());
    for (const char *coinOnly : {"Regnr", "Aarstal", "Antal", "Paalydende1", "Paalydende2", "Vaerdi1", "Jubilaeum",
                                 "Notater1", "Version", "Motiv"}) {
        if (names.contains(QString::fromLatin1(coinOnly)))
            return QStringLiteral("MontReg");
    }
    for (const char *countryOnly : {"Enhed1", "Enhed2", "Notater"}) {
        if (names.contains(QString::fromLatin1(countryOnly)))
            return QStringLiteral("MontLand");
    }
    if (names.contains(QStringLiteral("Regent")))
        return QStringLiteral("MontRege");
    if (names.contains(QStringLiteral("Legering")))
        return QStringLiteral("MontLege");
    return {};
}

CsvSource readCsvHeader(const QString &path, const CollectionStore &store)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()));
    CsvReader reader(&file, shown, 1 << 20);
    CsvSource source{path, {}, {}};
    if (!reader.readRecord(source.header))
        throw Error(
            QStringLiteral("%1 is empty; a CSV file of the export begins with a line of field names").arg(shown));
    for (QString &h : source.header)
        h = h.trimmed();
    source.table = tableOfHeader(source.header);
    if (source.table.isEmpty())
        throw Error(QStringLiteral("%1 is not a CSV file of an Orvinta export: its first line names no field of the "
                                   "collection")
                        .arg(shown));
    const QStringList fields = store.textFields(source.table);
    QSet<QString> seen;
    for (const QString &h : std::as_const(source.header)) {
        if (seen.contains(h))
            throw Error(QStringLiteral("%1: the column %2 appears twice").arg(shown, h));
        seen.insert(h);
        if (!fields.contains(h))
            throw Error(QStringLiteral("%1: the column %2 is no field of the table %3 (its fields: %4)")
                            .arg(shown, quoted(h), source.table, fields.join(QStringLiteral(", "))));
    }
    for (const QString &f : fields) {
        if (!seen.contains(f))
            throw Error(QStringLiteral("%1: the column %2 of the table %3 is missing").arg(shown, f, source.table));
    }
    return source;
}

void importCsv(const CsvSource &source, CollectionStore &store, Lists &lists, ImportReport &report,
               ProgressTicker &ticker)
{
    const QString shown = QDir::toNativeSeparators(source.path);
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()));
    CsvReader reader(&file, shown);
    QStringList record;
    reader.readRecord(record); // the header
    ticker.tick();

    const QString &table = source.table;
    const int columns = int(source.header.size());
    QList<int> widths;
    QList<bool> integers;
    for (const QString &h : source.header) {
        widths << store.width(table, h);
        integers << store.isInteger(table, h);
    }
    const int regnrCol = int(source.header.indexOf(QStringLiteral("Regnr")));
    const int landCol = int(source.header.indexOf(QStringLiteral("Land")));
    const bool coins = table == QLatin1String("MontReg");
    // Into a collection without coin records the numbers of the file are kept
    // (a restore); otherwise the new records are numbered after the highest.
    const bool keepNumbers = coins && !lists.hadCoins();

    std::optional<Inserter> insert;
    if (coins)
        insert.emplace(store, table, source.header, QStringLiteral("INSERT"));

    QVariantList values(columns);
    while (reader.readRecord(record)) {
        auto where = [&](int c) {
            return QStringLiteral("%1, line %2, column %3")
                .arg(shown)
                .arg(reader.recordLine())
                .arg(source.header.at(c));
        };
        if (record.size() != columns)
            throw Error(QStringLiteral("%1, line %2: %3 fields where the first line names %4")
                            .arg(shown)
                            .arg(reader.recordLine())
                            .arg(record.size())
                            .arg(columns));
        for (int c = 0; c < columns; ++c) {
            const QString &v = record.at(c);
            if (v.isEmpty()) {
                values[c] = QVariant();
            } else if (integers.at(c)) {
                bool ok = false;
                const qint64 n = v.trimmed().toLongLong(&ok);
                if (!ok)
                    throw Error(QStringLiteral("%1: %2 is not a whole number").arg(where(c), quoted(v)));
                values[c] = n;
            } else {
                if (widths.at(c) > 0 && v.size() > widths.at(c))
                    throw Error(QStringLiteral("%1: the text is %2 characters long; the field holds %3")
                                    .arg(where(c))
                                    .arg(v.size())
                                    .arg(widths.at(c)));
                values[c] = v;
            }
        }

        if (table == QLatin1String("MontLand")) {
            const QString land = values.at(landCol).toString();
            auto get = [&](const char *f) {
                const int i = int(source.header.indexOf(QString::fromLatin1(f)));
                return i < 0 ? QString() : values.at(i).toString();
            };
            const Units units{get("Enhed1"), get("Enhed2")};
            if (!lists.hasCountry(land)) {
                lists.addCountry(land, units, get("Notater"));
            } else {
                const Units have = lists.units(land);
                if (have.first != units.first || have.second != units.second
                    || lists.countryNotes(land) != get("Notater"))
                    report.notes << QStringLiteral("%1, line %2: the country %3 is in the collection already; its "
                                                   "units and notes there were kept")
                                        .arg(shown)
                                        .arg(reader.recordLine())
                                        .arg(quoted(land));
            }
            ticker.tick();
            continue;
        }

        if (table == QLatin1String("MontRege")) {
            lists.addRegent(values.at(landCol).toString(),
                            values.at(int(source.header.indexOf(QStringLiteral("Regent")))).toString());
            ticker.tick();
            continue;
        }
        if (table == QLatin1String("MontLege")) {
            lists.addAlloy(values.at(int(source.header.indexOf(QStringLiteral("Legering")))).toString());
            ticker.tick();
            continue;
        }

        {
            qint64 regnr = 0;
            if (keepNumbers && !values.at(regnrCol).isNull()) {
                regnr = values.at(regnrCol).toLongLong();
                if (regnr <= 0)
                    throw Error(QStringLiteral("%1: the running number must be 1 or more").arg(where(regnrCol)));
                lists.sawRegnr(regnr);
            } else {
                regnr = lists.nextRegnr();
            }
            values[regnrCol] = regnr;
            const QString land = values.at(landCol).toString();
            if (!lists.hasCountry(land)) {
                lists.addCountry(land, {}, {});
                report.notes << QStringLiteral("%1, line %2: the country %3 was not in the collection; it was added "
                                               "without units")
                                    .arg(shown)
                                    .arg(reader.recordLine())
                                    .arg(quoted(land));
            }
        }

        db::Statement &s = insert->stmt();
        for (int c = 0; c < columns; ++c)
            s.bind(c + 1, values.at(c));
        try {
            insert->run();
        } catch (const Error &e) {
            if (e.message().contains(QLatin1String("UNIQUE")))
                throw Error(QStringLiteral("%1, line %2: the running number %3 is there twice")
                                .arg(shown)
                                .arg(reader.recordLine())
                                .arg(values.at(regnrCol).toLongLong()));
            throw Error(QStringLiteral("%1, line %2: %3").arg(shown).arg(reader.recordLine()).arg(e.message()));
        }
        lists.countCoin(values.at(regnrCol).toLongLong());
        ticker.tick();
    }
}

} // namespace

QString gradeFromOpenNumismat(const QString &grade)
{
    // OpenNumismat's grades are the English and American ones, written as
    // words (UNC, XF), with a + or - (VF+), or on the Sheldon scale (MS-63,
    // AU58). Ours are the Danish: 0 uncirculated, 01 nearly uncirculated,
    // 1+ very fine, 1 fine, 1- well worn.
    //   UNC, BU, MS, PROOF/PR/PF, FDC, STG, 60-70     -> 0
    //   AU, XF/EF, VZ, SS, 40-59                       -> 01
    //   VF, VZ-/SS-, 20-39                             -> 1+
    //   F, F+, F-, 12-19                               -> 1
    //   VG, G, AG, FA/FR, PO, S, 1-11                  -> 1-
    QString g = grade.trimmed().toUpper();
    g.remove(QLatin1Char(' '));
    g.remove(QLatin1Char('.'));
    static const QRegularExpression re(QStringLiteral("^([A-Z]*)[-+]?(\\d*)[-+]?$"));
    const auto m = re.match(g);
    if (!m.hasMatch())
        return {};
    const QString word = m.captured(1);
    const QString digits = m.captured(2);
    if (!digits.isEmpty()) {
        const int n = digits.toInt();
        if (n >= 60 && n <= 70)
            return QStringLiteral("0");
        if (n >= 40 && n < 60)
            return QStringLiteral("01");
        if (n >= 20 && n < 40)
            return QStringLiteral("1+");
        if (n >= 12 && n < 20)
            return QStringLiteral("1");
        if (n >= 1 && n < 12)
            return QStringLiteral("1-");
        return {};
    }
    static const QHash<QString, QString> words = {
        {QStringLiteral("UNC"), QStringLiteral("0")}, {QStringLiteral("BU"), QStringLiteral("0")},
        {QStringLiteral("MS"), QStringLiteral("0")},  {QStringLiteral("PROOF"), QStringLiteral("0")},
        {QStringLiteral("PRF"), QStringLiteral("0")}, {QStringLiteral("PR"), QStringLiteral("0")},
        {QStringLiteral("PF"), QStringLiteral("0")},  {QStringLiteral("FDC"), QStringLiteral("0")},
        {QStringLiteral("STG"), QStringLiteral("0")}, {QStringLiteral("AU"), QStringLiteral("01")},
        {QStringLiteral("XF"), QStringLiteral("01")}, {QStringLiteral("EF"), QStringLiteral("01")},
        {QStringLiteral("VZ"), QStringLiteral("01")}, {QStringLiteral("SS"), QStringLiteral("01")},
        {QStringLiteral("VF"), QStringLiteral("1+")}, {QStringLiteral("F"), QStringLiteral("1")},
        {QStringLiteral("VG"), QStringLiteral("1-")}, {QStringLiteral("G"), QStringLiteral("1-")},
        {QStringLiteral("AG"), QStringLiteral("1-")}, {QStringLiteral("FA"), QStringLiteral("1-")},
        {QStringLiteral("FR"), QStringLiteral("1-")}, {QStringLiteral("PO"), QStringLiteral("1-")},
        {QStringLiteral("S"), QStringLiteral("1-")},
    };
    return words.value(word);
}

QString importLogFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Imported.txt"));
}

SourceKind sourceKind(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return SourceKind::Csv;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SourceKind::Unknown;
    const QByteArray head = file.read(4096);
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return SourceKind::OpenNumismat;
    if (head.contains('\0'))
        return SourceKind::Unknown;
    return SourceKind::Csv;
}

QString ImportReport::summary() const
{
    QString text = QStringLiteral("Imported %1 coin records").arg(coins);
    if (coins > 0)
        text += QStringLiteral(" (numbers %1 to %2)").arg(firstRegnr).arg(lastRegnr);
    text += QStringLiteral(", %1 pictures, %2 new countries, %3 new regents, %4 new alloys")
                .arg(pictures)
                .arg(countries)
                .arg(regents)
                .arg(alloys);
    if (!notes.isEmpty())
        text += QStringLiteral("; %1 values did not fit as they were").arg(notes.size());
    return text;
}

ImportReport importFiles(const QString &dataFolder, const QStringList &sources, const ImportOptions &options,
                         const Progress &progress)
{
    if (sources.isEmpty())
        throw Error(QStringLiteral("No file to import"));

    // What to read: OpenNumismat files, and CSV files (a folder stands for its
    // CSV files).
    QStringList numismat;
    QStringList csvFiles;
    for (const QString &source : sources) {
        const QFileInfo info(source);
        const QString shown = QDir::toNativeSeparators(source);
        if (!info.exists())
            throw Error(QStringLiteral("The file %1 does not exist").arg(shown));
        if (info.isDir()) {
            const QStringList names
                = QDir(source).entryList({QStringLiteral("*.csv"), QStringLiteral("*.CSV")}, QDir::Files, QDir::Name);
            if (names.isEmpty())
                throw Error(QStringLiteral("The folder %1 holds no CSV file").arg(shown));
            for (const QString &n : names)
                csvFiles << QDir(source).filePath(n);
            continue;
        }
        if (!info.isReadable())
            throw Error(QStringLiteral("Cannot read the file %1").arg(shown));
        switch (sourceKind(source)) {
        case SourceKind::OpenNumismat:
            numismat << source;
            break;
        case SourceKind::Csv:
            csvFiles << source;
            break;
        case SourceKind::Unknown:
            throw Error(QStringLiteral("%1 is neither an OpenNumismat collection nor a CSV file").arg(shown));
        }
    }

    // A file imported before is refused unless asked for.
    const QHash<QByteArray, QString> seen = readImportLog(dataFolder);
    QList<std::pair<QByteArray, QString>> digests;
    QSet<QByteArray> thisTime;
    for (const QString &file : numismat + csvFiles) {
        const QByteArray digest = fileDigest(file);
        if (thisTime.contains(digest))
            continue;
        if (!options.again && seen.contains(digest))
            throw AlreadyImported(
                QStringLiteral("%1 was imported into this collection before (%2); import it again only when "
                               "you mean to have its coins twice")
                    .arg(QDir::toNativeSeparators(file), seen.value(digest)));
        thisTime.insert(digest);
        digests.append({digest, file});
    }

    CollectionStore store(dataFolder, true);
    ImportReport report;
    report.format = numismat.isEmpty() ? QStringLiteral("CSV") : QStringLiteral("OpenNumismat");

    // Check every CSV file's header before anything is written.
    QList<CsvSource> csv;
    for (const QString &file : std::as_const(csvFiles))
        csv.append(readCsvHeader(file, store));
    const QStringList order = CollectionStore::tables();
    std::stable_sort(csv.begin(), csv.end(), [&](const CsvSource &a, const CsvSource &b) {
        return order.indexOf(a.table) < order.indexOf(b.table);
    });

    // Room for the indexes of a large import in memory (64 MB): the pages
    // are written once, at the commit.
    store.db().exec(QStringLiteral("PRAGMA cache_size=-65536"));
    try {
        store.db().exec(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const Error &e) {
        throw Error(QStringLiteral("Cannot write the collection in %1: %2")
                        .arg(QDir::toNativeSeparators(dataFolder), e.message()));
    }
    try {
        Lists lists(store, report);
        for (const QString &file : std::as_const(numismat))
            importOpenNumismat(file, store, lists, report, progress);
        if (!csv.isEmpty()) {
            qint64 total = 0;
            for (const CsvSource &s : std::as_const(csv))
                total += countCsvRecords(s.path);
            ProgressTicker ticker(progress, total, kCancelled);
            for (const CsvSource &s : std::as_const(csv))
                importCsv(s, store, lists, report, ticker);
            ticker.finish();
        }
        store.db().exec(QStringLiteral("COMMIT"));
    } catch (const Error &e) {
        try {
            store.db().exec(QStringLiteral("ROLLBACK"));
        } catch (const Error &) {
        }
        if (dynamic_cast<const Cancelled *>(&e))
            throw;
        throw Error(e.message() + QStringLiteral("; nothing was imported"));
    } catch (const std::exception &e) {
        try {
            store.db().exec(QStringLiteral("ROLLBACK"));
        } catch (const Error &) {
        }
        throw Error(QString::fromLocal8Bit(e.what()) + QStringLiteral("; nothing was imported"));
    }

    if (!appendImportLog(dataFolder, digests))
        report.notes << QStringLiteral("The import could not be noted in %1, so importing the same files again will "
                                       "not be refused")
                            .arg(QDir::toNativeSeparators(importLogFile(dataFolder)));
    return report;
}

} // namespace orv::transfer
