#include "collection/transfer/importsupport.h"

#include "collection/schema.h"
#include "collection/transfer/sourcefile.h"
#include "platform/picture/storedpicture.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <cmath>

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
        // Only a whole value inside the 64-bit range converts; a huge,
        // infinite or NaN real is no whole number (and may not be cast).
        const double v = s.columnReal(col);
        if (!(v >= -9.2e18 && v <= 9.2e18) || v != std::trunc(v))
            return std::nullopt;
        return qint64(v);
    }
    bool ok = false;
    const qint64 v = s.columnText(col).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The widths of the fields an OpenNumismat coin fills. A value that goes into
// both a coin and a list gets the narrower of the two.
struct Widths
{
    int land = 0, unit = 0, regent = 0, alloy = 0, value1 = 0, value2 = 0, version = 0, motif = 0, jubilee = 0;
};

int narrower(int a, int b)
{
    return a > 0 && b > 0 ? std::min(a, b) : std::max(a, b);
}

Widths fieldWidths(const CollectionStore &store)
{
    using collection::TableRole;
    const auto w = [&](TableRole table, const char *field) {
        return store.width(store.schema().table(table).name, QString::fromLatin1(field));
    };
    Widths widths;
    widths.land = narrower(w(TableRole::Countries, "Land"), w(TableRole::Coins, "Land"));
    widths.unit = w(TableRole::Countries, "Enhed1");
    widths.regent = narrower(w(TableRole::Coins, "Regent"), w(TableRole::Regents, "Regent"));
    widths.alloy = narrower(w(TableRole::Coins, "Legering"), w(TableRole::Alloys, "Legering"));
    widths.value1 = w(TableRole::Coins, "Paalydende1");
    widths.value2 = w(TableRole::Coins, "Paalydende2");
    widths.version = w(TableRole::Coins, "Version");
    widths.motif = w(TableRole::Coins, "Motiv");
    widths.jubilee = w(TableRole::Coins, "Jubilaeum");
    return widths;
}

QString countryName(const QString &raw, int width)
{
    const QString trimmed = raw.trimmed();
    return cut(trimmed.isEmpty() ? QStringLiteral("Ukendt") : trimmed, width);
}

// The columns of the coins table, lower case; refuses a file that is no
// OpenNumismat collection.
QSet<QString> checkedColumns(db::Connection &source, const QString &shown)
{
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
    return present;
}

// The columns read, by name, and the SELECT that reads them; a missing one
// reads as blank.
struct Selection
{
    QHash<QString, int> column;
    QString sql;
};

Selection selection(const QSet<QString> &present)
{
    QStringList wanted;
    for (const char *c : kMapped)
        wanted << QString::fromLatin1(c);
    for (const KeptColumn &k : kKept) {
        if (!wanted.contains(QString::fromLatin1(k.column)))
            wanted << QString::fromLatin1(k.column);
    }
    Selection result;
    QStringList select;
    for (const QString &name : std::as_const(wanted)) {
        result.column.insert(name, int(select.size()));
        select << (present.contains(name) ? quoteIdentifier(name) : QStringLiteral("NULL"));
    }
    result.sql = QStringLiteral("SELECT %1 FROM coins ORDER BY id").arg(select.join(QStringLiteral(", ")));
    return result;
}

// The units of each country: its two most used, the most used first.
QHash<QString, QStringList> unitsByCountry(db::Connection &source, int landWidth)
{
    QHash<QString, QStringList> units;
    db::Statement s(source, QStringLiteral("SELECT country, trim(unit) AS u, count(*) AS n, min(id) FROM coins "
                                           "WHERE trim(ifnull(unit, '')) <> '' GROUP BY country, u "
                                           "ORDER BY country, n DESC, min(id)"));
    while (s.step())
        units[countryName(s.columnText(0), landWidth)] << s.columnText(1);
    return units;
}

qint64 coinCount(db::Connection &source)
{
    db::Statement count(source, QStringLiteral("SELECT count(*) FROM coins"));
    count.step();
    return count.columnInt(0);
}

// The statement that reads a photo by id, when the file has photos.
std::optional<db::Statement> photoStatement(db::Connection &source)
{
    std::optional<db::Statement> photo;
    if (hasTable(source, QStringLiteral("main"), QStringLiteral("photos"))) {
        bool hasImage = false;
        for (const TableColumn &c : tableColumns(source, QStringLiteral("main"), QStringLiteral("photos")))
            hasImage = hasImage || c.name.compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
        if (hasImage)
            photo.emplace(source, QStringLiteral("SELECT image FROM photos WHERE id = ?"));
    }
    return photo;
}

// The copy opened; a refusal names the file the user gave.
db::Connection openCopy(const CollectionCopy &copy, const QString &path)
{
    try {
        return db::Connection(copy.path(), db::Connection::Access::ReadOnly);
    } catch (const Error &e) {
        QString message = e.message();
        message.replace(QDir::toNativeSeparators(copy.path()), QDir::toNativeSeparators(path));
        throw Error(message);
    }
}

// What the import of one file knows before its first coin.
struct SourceFile
{
    QString fileName;
    Selection selection;
    Widths widths;
    QHash<QString, QStringList> units;
    std::optional<db::Statement> photo;
    QMap<QString, int> unmatchedGrades; // each grade without a match, with its number of coins
};

// Turns the current row of the coins statement into the fields of one coin
// record, filling the lists and noting in the report what did not fit.
class CoinReader
{
public:
    CoinReader(const db::Statement &coins, const collection::TableDefinition &table, SourceFile &file, Lists &lists,
               ImportReport &report)
        : m_coins(coins)
        , m_file(file)
        , m_lists(lists)
        , m_report(report)
        , m_row(table)
    {
    }

    // The coin as a row of the coin table.
    const collection::TableRow &read(qint64 &regnr)
    {
        m_row.clear();
        m_extra.clear();
        const qint64 id = m_coins.columnInt(column("id"));
        m_place = ImportRemark{ImportRemark::Place::Coin, {m_file.fileName, QString::number(id)}, {}, {}};
        const QString title = text("title");
        if (!title.isEmpty())
            m_place = ImportRemark{
                ImportRemark::Place::TitledCoin, {m_file.fileName, QString::number(id), quoted(title)}, {}, {}};
        readCountry();
        regnr = m_lists.nextRegnr();
        m_row.set(QStringLiteral("Regnr"), regnr);
        m_row.set(QStringLiteral("Land"), m_land);
        readYear();
        readRegentAndAlloy();
        readJubilee();
        readCount();
        readFaceValue();
        readGrade();
        readVersionAndMotif();
        readRemarks();
        readPictures();
        return m_row;
    }

private:
    int column(const char *name) const { return m_file.selection.column.value(QString::fromLatin1(name)); }
    QString text(const char *c) const { return checked(m_coins.columnText(column(c)).trimmed(), c); }
    // No field takes a control character other than tab and line breaks.
    QString checked(const QString &value, const char *c) const
    {
        if (const qsizetype at = collection::controlCharacter(value); at >= 0)
            throw Error(QStringLiteral("%1: the column %2 holds the control character U+%3; no field takes control "
                                       "characters other than tab and line breaks; nothing was imported")
                            .arg(where(), QString::fromLatin1(c))
                            .arg(value.at(at).unicode(), 4, 16, QLatin1Char('0')));
        return value;
    }
    // The coin being read, as an error names it.
    QString where() const { return m_place.placeText(); }
    void note(const char *key, const QStringList &args = {})
    {
        ImportRemark remark = m_place;
        remark.key = QString::fromLatin1(key);
        remark.args = args;
        m_report.notes << remark;
    }

    // A text that may be too long for its field: cut, the whole kept in the remarks.
    QString fitted(const QString &value, int width, const QString &label)
    {
        const QString result = cut(value, width);
        if (result != value) {
            m_extra << label + QStringLiteral(": ") + value;
            note("TextCut", {label, QString::number(collection::textLength(value)), QString::number(width)});
        }
        return result;
    }

    // Country and its units.
    void readCountry()
    {
        const QString rawCountry = text("country");
        m_land = countryName(rawCountry, m_file.widths.land);
        if (rawCountry.isEmpty())
            note("NoCountry");
        else if (m_land != rawCountry) {
            m_extra << QStringLiteral("Land: ") + rawCountry;
            note("CountryCut", {QString::number(collection::textLength(rawCountry)),
                                QString::number(m_file.widths.land), quoted(m_land)});
        }
        const int wUnit = m_file.widths.unit;
        if (!m_lists.hasCountry(m_land)) {
            const QStringList units = m_file.units.value(m_land);
            Units u{cut(units.value(0), wUnit), cut(units.value(1), wUnit)};
            if (units.size() > 2)
                note("ManyUnits", {quoted(m_land), units.join(QStringLiteral(", "))});
            m_lists.addCountry(m_land, u, {});
        } else {
            const Units u = m_lists.units(m_land);
            if (u.first.isEmpty() && u.second.isEmpty() && m_file.units.contains(m_land)) {
                const QStringList units = m_file.units.value(m_land);
                m_lists.setUnits(m_land, {cut(units.value(0), wUnit), cut(units.value(1), wUnit)});
            }
        }
    }

    // A whole number in the field's range into `field`, or the text into the remarks.
    enum NumberKind { Year, Quantity };
    void readWholeNumber(const char *name, const QString &field, const QString &label, NumberKind what)
    {
        const int c = column(name);
        const QString raw = text(name);
        if (m_coins.columnIsNull(c) || raw.isEmpty())
            return;
        const collection::IntegerRange range = collection::integerRange(m_row.table(), field);
        if (const auto n = wholeNumber(m_coins, c); !n) {
            m_extra << label + QStringLiteral(": ") + raw;
            note(what == Quantity ? "QuantityNoNumber" : "YearNoNumber", {quoted(raw)});
        } else if (*n < range.minimum || *n > range.maximum) {
            m_extra << label + QStringLiteral(": ") + raw;
            note(what == Quantity ? "QuantityOutside" : "YearOutside",
                 {quoted(raw), QString::number(range.minimum), QString::number(range.maximum)});
        } else {
            m_row.set(field, *n);
        }
    }

    void readYear()
    {
        readWholeNumber("year", QStringLiteral("Aarstal"), QStringLiteral("Årstal"), Year);
        const QString nativeYear = text("native_year");
        if (!nativeYear.isEmpty())
            m_extra << QStringLiteral("Årstal (lokalt): ") + nativeYear;
    }

    // Regent and alloy, and the lists
    void readRegentAndAlloy()
    {
        const QString regent = fitted(text("ruler"), m_file.widths.regent, QStringLiteral("Regent"));
        const QString alloy = fitted(text("material"), m_file.widths.alloy, QStringLiteral("Legering"));
        m_row.setText(QStringLiteral("Regent"), regent);
        m_row.setText(QStringLiteral("Legering"), alloy);
        m_lists.addRegent(m_land, regent);
        m_lists.addAlloy(alloy);
    }

    // Jubilee: OpenNumismat's type says commemorative
    void readJubilee()
    {
        const QString type = text("type").toLower();
        const bool jubilee = type.contains(QLatin1String("commemorat")) || type.contains(QLatin1String("jubil"))
                             || type.contains(QLatin1String("gedenk")) || type.contains(QLatin1String("minne"));
        m_row.set(QStringLiteral("Jubilaeum"),
                  cut(jubilee ? QStringLiteral("Ja") : QStringLiteral("Nej"), m_file.widths.jubilee));
    }

    void readCount() { readWholeNumber("quantity", QStringLiteral("Antal"), QStringLiteral("Antal"), Quantity); }

    // Face value, in the column of its unit
    void readFaceValue()
    {
        const QString value = checked(numberText(m_coins, column("value")), "value");
        const QString unit = text("unit");
        if (value.isEmpty())
            return;
        const Units u = m_lists.units(m_land);
        QString field;
        int width = 0;
        if (unit.isEmpty() || unit.compare(u.first, Qt::CaseInsensitive) == 0) {
            field = QStringLiteral("Paalydende1");
            width = m_file.widths.value1;
        } else if (unit.compare(u.second, Qt::CaseInsensitive) == 0) {
            field = QStringLiteral("Paalydende2");
            width = m_file.widths.value2;
        }
        if (field.isEmpty()) {
            m_extra << QStringLiteral("Pålydende: %1 %2").arg(value, unit);
            note("UnitUnknown", {quoted(unit), quoted(m_land)});
        } else if (width > 0 && collection::textLength(value) > width) {
            m_extra << QStringLiteral("Pålydende: %1 %2").arg(value, unit).trimmed();
            note("FaceValueLong", {quoted(value)});
        } else {
            m_row.set(field, value);
        }
    }

    void readGrade()
    {
        const QString grade = text("grade");
        if (grade.isEmpty())
            return;
        const QString ours = gradeFromOpenNumismat(grade);
        if (ours.isEmpty()) {
            m_extra << QStringLiteral("Kvalitet: ") + grade;
            ++m_file.unmatchedGrades[grade];
            note("GradeUnmatched", {quoted(grade)});
        } else {
            m_row.set(QStringLiteral("Vaerdi1"), ours);
        }
    }

    // Version: variety and mint mark; motif: the subject, or its short form
    void readVersionAndMotif()
    {
        QStringList version;
        for (const char *c : {"variety", "mintmark"}) {
            if (!text(c).isEmpty())
                version << text(c);
        }
        m_row.setText(QStringLiteral("Version"),
                      fitted(version.join(QStringLiteral(", ")), m_file.widths.version, QStringLiteral("Version")));
        QString subject = text("subject");
        if (subject.isEmpty())
            subject = text("subjectshort");
        m_row.setText(QStringLiteral("Motiv"), fitted(subject, m_file.widths.motif, QStringLiteral("Motiv")));
    }

    // Remarks: the note, then what else is worth keeping, then what did not fit
    void readRemarks()
    {
        QStringList remarks;
        const QString noteText = text("note");
        if (!noteText.isEmpty())
            remarks << noteText;
        for (const KeptColumn &k : kKept) {
            const QString name = QString::fromLatin1(k.column);
            if (name == QLatin1String("subjectshort") && text("subject").isEmpty())
                continue; // it is the motif
            if (name == QLatin1String("status")
                && text("status").compare(QLatin1String("owned"), Qt::CaseInsensitive) == 0)
                continue;
            const QString v = checked(numberText(m_coins, m_file.selection.column.value(name)), k.column);
            if (!v.isEmpty())
                remarks << QString::fromUtf8(k.label) + QStringLiteral(": ") + v;
        }
        remarks << m_extra;
        const QString all = remarks.join(QStringLiteral("\r\n"));
        const QString kept = cut(all, collection::kMemoWidth);
        if (kept != all)
            note("RemarksCut", {QString::number(collection::textLength(all)), QString::number(collection::kMemoWidth)});
        m_row.setText(QStringLiteral("Notater1"), kept);
    }

    // Pictures: obverse and reverse, their bytes as they are
    void readPictures()
    {
        const std::pair<const char *, const char *> sides[] = {{"obverseimg", "Billede"}, {"reverseimg", "Billede2"}};
        for (const auto &[side, field] : sides) {
            const int c = column(side);
            if (m_coins.columnIsNull(c) || !m_file.photo)
                continue;
            db::Statement &photo = *m_file.photo;
            photo.bindInt(1, m_coins.columnInt(c));
            QByteArray bytes;
            if (photo.step())
                bytes = photo.columnBlob(0);
            photo.reset();
            const bool obverse = side == sides[0].first;
            if (bytes.isEmpty()) {
                note(obverse ? "ObverseMissing" : "ReverseMissing");
            } else if (picture::LoadedFile loaded = picture::readBytes(bytes, QSize());
                       !loaded.error.isEmpty() || loaded.stored.isEmpty()) {
                note(obverse ? "ObverseUnreadable" : "ReverseUnreadable");
            } else {
                // Stored as a picture read from a file is: its own bytes, with
                // the preview after them.
                m_row.set(QString::fromLatin1(field), loaded.stored);
                ++m_report.pictures;
            }
        }
    }

    const db::Statement &m_coins;
    SourceFile &m_file;
    Lists &m_lists;
    ImportReport &m_report;
    collection::TableRow m_row;
    QStringList m_extra; // lines for the remarks about values that did not fit
    ImportRemark m_place; // the coin being read: where its remarks were met
    QString m_land;
};

} // namespace

void importOpenNumismat(const QString &path, CollectionStore &store, Lists &lists, ImportReport &report,
                        const Progress &progress)
{
    // SQLite reads a copy: the file to import is never written, not even to
    // roll back a save left unfinished in its journal or to fold its log in.
    const CollectionCopy copy(path);
    db::Connection source = openCopy(copy, path);
    SourceFile file;
    file.fileName = QFileInfo(path).fileName();
    file.selection = selection(checkedColumns(source, QDir::toNativeSeparators(path)));
    file.widths = fieldWidths(store);
    file.units = unitsByCountry(source, file.widths.land);
    const qint64 total = coinCount(source);
    file.photo = photoStatement(source);

    const collection::TableDefinition &table = store.schema().table(collection::TableRole::Coins);
    Inserter insert(store, table.name, table.fieldNames(), QStringLiteral("INSERT"));
    db::Statement coins(source, file.selection.sql);
    ProgressTicker ticker(progress, total, kCancelled);
    CoinReader reader(coins, table, file, lists, report);
    while (coins.step()) {
        qint64 regnr = 0;
        const QVariantList &values = reader.read(regnr).values();
        db::Statement &s = insert.stmt();
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values.at(i));
        insert.run();
        lists.countCoin(regnr);
        ticker.tick();
    }
    ticker.finish();
    if (!file.unmatchedGrades.isEmpty()) {
        for (auto it = file.unmatchedGrades.cbegin(); it != file.unmatchedGrades.cend(); ++it)
            report.notes << ImportRemark{ImportRemark::Place::File,
                                         {file.fileName},
                                         QString::fromLatin1(it.value() == 1 ? "GradeSummary1" : "GradeSummary"),
                                         {quoted(it.key()), QString::number(it.value())}};
    }
}

} // namespace importing

namespace {

// A grade as written, reduced to what tells grades apart: upper case, without
// spaces, dots and joiners ("Extremely Fine" -> "EXTREMELYFINE").
QString normalisedGrade(const QString &grade)
{
    QString g = grade.trimmed().toUpper();
    g.remove(QLatin1Char(' '));
    g.remove(QLatin1Char('.'));
    g.remove(QChar(0x200C)); // zero-width non-joiner, as in Persian words
    return g;
}

// The grades of OpenNumismat's reference files in every language it ships
// (the six of a file are, best first: uncirculated, about uncirculated,
// extremely fine, very fine, fine, very good) and the long English names.
// Ours are the Danish: 0 uncirculated, 01 nearly uncirculated, 1+ very fine,
// 1 fine, 1- well worn.
const QHash<QString, QString> &namedGrades()
{
    static const QHash<QString, QString> grades = [] {
        const std::pair<const char *, const char *> rows[] = {
            // English, and the letters several languages share
            {"Unc", "0"},
            {"BU", "0"},
            {"MS", "0"},
            {"Proof", "0"},
            {"PRF", "0"},
            {"PR", "0"},
            {"PF", "0"},
            {"FDC", "0"},
            {"STG", "0"},
            {"AU", "01"},
            {"XF", "01"},
            {"EF", "01"},
            {"VF", "1+"},
            {"F", "1"},
            {"VG", "1-"},
            {"G", "1-"},
            {"AG", "1-"},
            {"FA", "1-"},
            {"FR", "1-"},
            {"PO", "1-"},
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
            // German: prägefrisch, fast unzirkuliert, vorzüglich, sehr schön, schön, sehr gut
            {"pfr", "0"},
            {"unz", "0"},
            {"-unz", "01"},
            {"vz", "01"},
            {"ss", "1+"},
            {"s", "1"},
            {"sg", "1-"},
            // Russian, Greek, Turkish: fine
            {"Ф", "1"},
            {"Σ", "1"},
            {"Ş", "1"},
            // French
            {"N'a pas circulé", "0"},
            {"SPL", "01"},
            {"Superbe", "01"},
            {"Très très belle", "1+"},
            // Spanish and Catalan
            {"SC", "0"},
            {"SC-", "01"},
            {"QSC", "01"},
            {"EBC", "01"},
            {"MBC", "1+"},
            {"BC+", "1"},
            {"BC", "1-"},
            // Italian
            {"Fior di conio", "0"},
            {"QFDC", "01"},
            {"Splendida", "01"},
            {"Bellissima", "1+"},
            {"Molto bella", "1"},
            {"Bella", "1-"},
            // Dutch
            {"Prachtig", "01"},
            {"Zeer fraai", "1+"},
            {"V", "1"},
            // Polish
            {"Stan I - Menniczy", "0"},
            {"Stan II - Znakomity", "01"},
            {"Stan III - Bardzo piękny", "1+"},
            // Portuguese
            {"S/FDC", "0"},
            {"QNC", "01"},
            {"Bela", "01"},
            // Persian
            {"بانکی", "0"},
            {"بی‌نهایت عالی", "01"},
            {"بسیار عالی", "1+"},
            // Turkish
            {"Çil", "0"},
            {"Çok çok iyi", "01"},
            {"Çok iyi", "1+"},
        };
        QHash<QString, QString> map;
        for (const auto &[grade, ours] : rows)
            map.insert(normalisedGrade(QString::fromUtf8(grade)), QString::fromLatin1(ours));
        return map;
    }();
    return grades;
}

} // namespace

QString gradeFromOpenNumismat(const QString &grade)
{
    // A grade of the reference files or a long name, as it is; then letters
    // with a + or - (VF+) or a number on the Sheldon scale (MS-63, AU58,
    // 40-59 -> 01 ...).
    const QString g = normalisedGrade(grade);
    if (g.isEmpty())
        return {};
    if (const auto it = namedGrades().constFind(g); it != namedGrades().cend())
        return *it;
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
    return namedGrades().value(word);
}

} // namespace orv::transfer
