#include "collection/transfer/importsupport.h"

#include "platform/picture/storedpicture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace orv::transfer {

namespace importing {

namespace {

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

} // namespace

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

} // namespace importing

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

} // namespace orv::transfer
