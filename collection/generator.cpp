/*
 * Fills the four table files of a coin collection (countries, regents, alloys and coins) either
 * with a fixed sample collection or with a pseudo-random benchmark set of any size, and draws
 * pictures of coins. TableWriter owns one file's connection, open transaction and prepared insert.
 * CollectionWriter groups four of them and reuses one row per lookup table. Each fill function
 * first adds the country, regent and alloy rows, then the coins, then commits. The sample path
 * draws an obverse and a reverse picture for every coin through drawCoin and drawCoinPng, which
 * needs a running QGuiApplication. The benchmark path draws no pictures, and its rows depend only
 * on the count and the seed.
 */
#include "collection/generator.h"

#include "platform/base/error.h"
#include "platform/db/sqlite.h"
#include "platform/picture/storedpicture.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QStringList>
#include <QtMath>

#include <iterator>
#include <memory>
#include <vector>

namespace orv::collection {

namespace {

// The data tables below are UTF-8 literals with letters such as ø and é, so every one is converted
// with fromUtf8 before it reaches a row.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------------------
// Writing rows

// One table file opened for writing: its connection, an open transaction and
// the prepared insert of a row with every field of the table's definition.
// Members are destroyed in reverse order, so the statement is finished before
// an uncommitted transaction is rolled back.
class TableWriter
{
public:
    // The insert is built from the table definition's field order, and add() binds values by
    // position in that same order. The transaction opens before the statement is prepared, so
    // every row goes into it.
    TableWriter(const QDir &dir, const TableDefinition &table)
        : m_table(table)
    {
        QStringList fields;
        QStringList places;
        for (const FieldDefinition &field : table.fields) {
            fields << db::quoteIdentifier(field.name);
            // Numbered placeholders follow the field count: three fields give "?1, ?2, ?3",
            // matching bind(i + 1) in add().
            places << QStringLiteral("?%1").arg(places.size() + 1);
        }
        const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(db::quoteIdentifier(table.name), fields.join(QStringLiteral(", ")),
                                           places.join(QStringLiteral(", ")));
        m_conn = db::Connection::open(dir.filePath(table.fileName()));
        guard([&] {
            // The generator writes many rows in one go; a larger page cache
            // keeps the index pages at hand.
            m_conn->exec(QStringLiteral("PRAGMA cache_size = -32768"));
            m_tx = std::make_unique<db::Transaction>(*m_conn);
            m_insert = db::Statement(*m_conn, insertSql);
        });
    }

    // Gives CollectionWriter the definition from which it builds its blank rows, so those rows
    // match this insert's fields.
    const TableDefinition &table() const { return m_table; }

    // The row's values must be in the definition's field order and must number no more than the
    // placeholders. Binding by index means a row built from another table would be written into
    // the wrong columns.
    void add(const TableRow &row)
    {
        const QVariantList &values = row.values();
        guard([&] {
            for (int i = 0; i < values.size(); ++i)
                m_insert.bind(i + 1, values.at(i));
            m_insert.step();
        });
    }

    // Each TableWriter commits only its own file. If this is never called, the transaction is
    // destroyed uncommitted along with the writer.
    void commit()
    {
        guard([&] { m_tx->commit(); });
    }

private:
    // Turns a db::SqliteError from any write step into an Error that names the table file. Other
    // exceptions pass through unchanged.
    template<typename F>
    void guard(F &&f)
    {
        try {
            f();
        } catch (const db::SqliteError &e) {
            throw Error(QStringLiteral("Cannot write to the table file %1: %2").arg(m_table.fileName(), e.message()));
        }
    }

    // Held by reference, so the table definition passed to the constructor must outlive the
    // writer.
    const TableDefinition &m_table;
    std::shared_ptr<db::Connection> m_conn;
    std::unique_ptr<db::Transaction> m_tx;
    db::Statement m_insert;
};

// Writes the rows of the four collection tables; nothing is committed until
// commit() is called, so a failure leaves the tables as they were. Fields the
// generator has no values for are written blank.
class CollectionWriter
{
public:
    // Members are initialised in declaration order, not list order. m_dir is declared before the
    // four writers, so it exists when they open their files. The three rows are declared after the
    // writers, so table() already refers to a constructed writer.
    CollectionWriter(const QString &folder, const Schema &schema)
        : m_dir(folder)
        , m_countries(m_dir, schema.table(TableRole::Countries))
        , m_regents(m_dir, schema.table(TableRole::Regents))
        , m_alloys(m_dir, schema.table(TableRole::Alloys))
        , m_coins(m_dir, schema.table(TableRole::Coins))
        , m_country(m_countries.table())
        , m_regent(m_regents.table())
        , m_alloy(m_alloys.table())
    {
    }

    // An empty coin row of the coin table, to fill and add.
    TableRow coinRow() const { return TableRow(m_coins.table()); }

    // The same country row is reused for every call. Each call overwrites the same four fields,
    // and the other fields stay as the row was built.
    void addCountry(const QString &land, const QString &unit1, const QString &unit2, const QString &notes)
    {
        m_country.setText(QStringLiteral("Land"), land);
        m_country.setText(QStringLiteral("Enhed1"), unit1);
        m_country.setText(QStringLiteral("Enhed2"), unit2);
        m_country.setText(QStringLiteral("Notater"), notes);
        m_countries.add(m_country);
    }

    // Called once per regent, so a country with five regents gives five regent rows with the same
    // land.
    void addRegent(const QString &land, const QString &regent)
    {
        m_regent.setText(QStringLiteral("Land"), land);
        m_regent.setText(QStringLiteral("Regent"), regent);
        m_regents.add(m_regent);
    }

    // Like the other lookup rows, one reused row with just the alloy name set before each insert.
    void addAlloy(const QString &alloy)
    {
        m_alloy.setText(QStringLiteral("Legering"), alloy);
        m_alloys.add(m_alloy);
    }

    void addCoin(const TableRow &coin) { m_coins.add(coin); }

    // The four files commit one after another in this order. Each file has its own transaction and
    // connection.
    void commit()
    {
        m_countries.commit();
        m_regents.commit();
        m_alloys.commit();
        m_coins.commit();
    }

private:
    // Must stay declared before the TableWriter members, since their constructors read it.
    QDir m_dir;
    TableWriter m_countries;
    TableWriter m_regents;
    TableWriter m_alloys;
    TableWriter m_coins;
    // Built once from each lookup table's definition and refilled by the add methods instead of
    // being rebuilt for every row.
    TableRow m_country;
    TableRow m_regent;
    TableRow m_alloy;
};

// ---------------------------------------------------------------------------
// Drawing

struct Metal
{
    QColor light;
    QColor base;
    QColor dark;
};

// Picks three tones by substring of the lower-cased alloy name, so the order of the tests decides
// mixed names. "aluminiumbronze" is caught by the bronze-and-alu test before the plain bronze and
// aluminium tests. "kobbernikkel" hits the nickel test before the copper one. "nikkelmessing"
// contains "messing", so it gets the brass tones.
Metal metalFor(const QString &alloy)
{
    const QString a = alloy.toLower();
    if (a.contains(u8("guld")))
        return {QColor(0xff, 0xf1, 0xa8), QColor(0xd9, 0xa8, 0x1e), QColor(0x86, 0x62, 0x0a)};
    // Must stay before the plain "bronze" and "aluminium" tests, since both words are inside this
    // name.
    if (a.contains(u8("bronze")) && a.contains(u8("alu")))
        return {QColor(0xfb, 0xee, 0xb0), QColor(0xcf, 0xb0, 0x4c), QColor(0x7a, 0x64, 0x1e)};
    if (a.contains(u8("messing")))
        return {QColor(0xfa, 0xe8, 0xa0), QColor(0xc8, 0xa2, 0x3c), QColor(0x75, 0x5a, 0x14)};
    // Must stay before the "kobber" test, because "kobbernikkel" also contains "kobber".
    if (a.contains(u8("kobbernikkel")) || a.contains(u8("nikkel")))
        return {QColor(0xf4, 0xf5, 0xf2), QColor(0xb3, 0xb6, 0xb0), QColor(0x66, 0x69, 0x64)};
    if (a.contains(u8("kobber")))
        return {QColor(0xf6, 0xb9, 0x8c), QColor(0xb8, 0x6a, 0x35), QColor(0x66, 0x33, 0x14)};
    if (a.contains(u8("bronze")))
        return {QColor(0xe6, 0xb2, 0x82), QColor(0xa0, 0x66, 0x30), QColor(0x56, 0x32, 0x12)};
    if (a.contains(u8("jern")))
        return {QColor(0xc8, 0xc8, 0xc8), QColor(0x80, 0x80, 0x84), QColor(0x3c, 0x3c, 0x40)};
    if (a.contains(u8("zink")))
        return {QColor(0xdc, 0xe2, 0xe6), QColor(0x9a, 0xa4, 0xac), QColor(0x50, 0x58, 0x60)};
    if (a.contains(u8("aluminium")))
        return {QColor(0xfa, 0xfa, 0xfc), QColor(0xc9, 0xcc, 0xd2), QColor(0x7c, 0x80, 0x88)};
    // Silver and anything unknown.
    return {QColor(0xff, 0xff, 0xff), QColor(0xc4, 0xc6, 0xcc), QColor(0x70, 0x72, 0x7a)};
}

// Struck lettering: a light edge below right, the letters in the dark tone.
void drawStruckText(QPainter &p, const QPointF &baseline, const QString &text, const Metal &metal)
{
    // The light copy is drawn first, so the dark letters drawn on top cover all of it except the
    // thin offset edge.
    p.setPen(metal.light);
    p.drawText(baseline + QPointF(0.8, 0.8), text);
    p.setPen(metal.dark.darker(125));
    p.drawText(baseline, text);
}

// Centred text, shrunk until it fits `maxWidth`.
void drawCentredText(QPainter &p, QFont font, const QString &text, const QPointF &centre, qreal maxWidth,
                     const Metal &metal)
{
    // The font is a copy, so shrinking it leaves the caller's font alone. It relies on a pixel
    // size being set, which every caller in drawCoin does.
    QFontMetricsF fm(font);
    // Shrinks one pixel at a time but stops at 7 px, so very long text can still end up wider than
    // maxWidth.
    while (fm.horizontalAdvance(text) > maxWidth && font.pixelSize() > 7) {
        font.setPixelSize(font.pixelSize() - 1);
        fm = QFontMetricsF(font);
    }
    p.setFont(font);
    const qreal width = fm.horizontalAdvance(text);
    // Centres the glyph box on the point. With ascent 15 and descent 4, the baseline sits 5.5 px
    // below the centre.
    const QPointF baseline(centre.x() - width / 2, centre.y() + (fm.ascent() - fm.descent()) / 2);
    drawStruckText(p, baseline, text, metal);
}

// Text along the upper arc of a circle, letters upright towards the rim.
void drawArcText(QPainter &p, QFont font, const QString &text, const QPointF &centre, qreal outerRadius,
                 const Metal &metal)
{
    QFontMetricsF fm(font);
    // Puts the baseline one ascent inside outerRadius, so the tops of the letters reach the outer
    // circle.
    qreal radius = outerRadius - fm.ascent();
    // Arc length over radius gives the angle in radians that the whole text spans. It reads fm and
    // radius by reference, so it follows every shrink.
    auto sweep = [&] { return fm.horizontalAdvance(text) / radius; };
    // Keeps the text within 250 degrees of arc, shrinking down to 8 px. Text still too long at 8
    // px keeps its larger sweep.
    while (sweep() > qDegreesToRadians(250.0) && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        fm = QFontMetricsF(font);
        radius = outerRadius - fm.ascent();
    }
    p.setFont(font);
    // In Qt's y-down coordinates, -π/2 points straight up, so subtracting half the sweep centres
    // the text on the top of the circle.
    qreal angle = -M_PI / 2 - sweep() / 2; // start left of the top
    for (const QChar ch : text) {
        const qreal w = fm.horizontalAdvance(ch);
        // Each letter is placed at the angle of its own middle, half its advance along the arc
        // from where the previous letter ended.
        const qreal mid = angle + w / 2 / radius;
        p.save();
        p.translate(centre);
        // Adding 90 degrees turns the letter so its top faces outward. At the top of the circle
        // (mid = -90°) the rotation is 0, and the letter is drawn upright at y = -radius.
        p.rotate(qRadiansToDegrees(mid) + 90);
        drawStruckText(p, QPointF(-w / 2, -radius), QString(ch), metal);
        p.restore();
        // Steps along the arc by the letter's advance, so letter spacing follows each character's
        // width.
        angle += w / radius;
    }
}

void drawWreath(QPainter &p, const QPointF &centre, qreal radius, const Metal &metal)
{
    p.setPen(Qt::NoPen);
    // Nine leaves on each side: side -1 is the left branch and side +1 the right.
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 9; ++i) {
            // From the bottom up the left (side -1) or the right side.
            const qreal deg = side < 0 ? 130 + i * 12.0 : 50 - i * 12.0;
            const qreal rad = qDegreesToRadians(deg);
            const QPointF at = centre + QPointF(radius * qCos(rad), radius * qSin(rad));
            p.save();
            p.translate(at);
            // Aligns each leaf along the circle's tangent, then tilts it 25 degrees outward or
            // inward depending on the side.
            p.rotate(deg + 90 + side * 25);
            p.setBrush(metal.light);
            // The light leaf sits slightly right of the dark one drawn over it, so only a bright
            // sliver shows on one edge.
            p.drawEllipse(QRectF(-2.2, -5.2, 5.2, 11));
            p.setBrush(metal.dark);
            p.drawEllipse(QRectF(-2.6, -5.6, 4.8, 10.4));
            p.restore();
        }
    }
}

// Paints one 200 px face on a transparent image. The disc has radius 94 and the field radius 80,
// so the rim is the 14 px band between them. The obverse carries country, regent, star and year;
// the reverse carries wreath, value, unit and year.
QImage drawCoin(const CoinArt &art, bool obverse)
{
    constexpr int size = 200;
    const QPointF c(size / 2.0, size / 2.0);
    constexpr qreal outer = 94;
    constexpr qreal inner = 80;
    const Metal metal = metalFor(art.alloy);

    // Premultiplied ARGB with a transparent fill, so everything outside the disc and its shadow
    // stays see-through.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // Shadow, then the disc lit from the upper left.
    p.setPen(Qt::NoPen);
    // Semi-transparent black disc offset 3 px right and 4 px down, drawn first so the metal disc
    // covers all of it except the lower-right edge.
    p.setBrush(QColor(0, 0, 0, 55));
    p.drawEllipse(c + QPointF(3, 4), outer, outer);
    // The gradient focus sits up and to the left of the centre, with radius 1.6 × 94 ≈ 150, so the
    // light tone lies toward the upper left.
    QRadialGradient disc(c + QPointF(-30, -35), outer * 1.6);
    disc.setColorAt(0, metal.light);
    disc.setColorAt(0.45, metal.base);
    disc.setColorAt(1, metal.dark);
    p.setBrush(disc);
    p.setPen(QPen(metal.dark, 1.5));
    p.drawEllipse(c, outer, outer);

    // The raised rim and the sunken field inside it.
    QLinearGradient field(c + QPointF(-inner, -inner), c + QPointF(inner, inner));
    field.setColorAt(0, metal.base.lighter(108));
    field.setColorAt(1, metal.base.darker(112));
    p.setBrush(field);
    // The rim line runs from dark at the upper left to light at the lower right, the reverse of
    // the disc's lighting, which makes the field look sunk.
    QLinearGradient edge(c + QPointF(-inner, -inner), c + QPointF(inner, inner));
    edge.setColorAt(0, metal.dark);
    edge.setColorAt(1, metal.light);
    p.setPen(QPen(QBrush(edge), 2));
    p.drawEllipse(c, inner, inner);

    // Beads inside the rim.
    p.setPen(Qt::NoPen);
    p.setBrush(metal.dark);
    // 72 beads at 5° steps fill the full circle at radius 75, 5 px inside the field edge.
    for (int i = 0; i < 72; ++i) {
        const qreal rad = qDegreesToRadians(i * 5.0);
        p.drawEllipse(c + QPointF((inner - 5) * qCos(rad), (inner - 5) * qSin(rad)), 1.3, 1.3);
    }

    // The style hint lets Qt fall back to some serif family when this one is not installed.
    QFont serif(QStringLiteral("Liberation Serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setBold(true);
    // A year of zero or less prints nothing, while the text layout stays the same.
    const QString year = art.year > 0 ? QString::number(art.year) : QString();

    if (obverse) {
        QFont rim = serif;
        rim.setPixelSize(17);
        rim.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        // Country name upper-cased and set around the top, with its letter tops at radius 71,
        // inside the beads.
        drawArcText(p, rim, art.country.toUpper(), c, inner - 9, metal);

        QFont middle = serif;
        middle.setItalic(true);
        middle.setPixelSize(19);
        // The regent's name sits slightly below the centre and shrinks to fit within 112 px.
        drawCentredText(p, middle, art.regent, c + QPointF(0, 6), 112, metal);

        // A small star over the regent's name.
        QPainterPath star;
        // Ten points that alternate between radius 7 and 2.8 every 36°, starting at the top, give
        // a five-pointed star centred 18 px above the middle.
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 2.8 : 7;
            const qreal rad = qDegreesToRadians(-90 + i * 36.0);
            const QPointF pt = c + QPointF(0, -18) + QPointF(r * qCos(rad), r * qSin(rad));
            if (i == 0)
                star.moveTo(pt);
            else
                star.lineTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(metal.dark);
        p.drawPath(star);

        QFont small = serif;
        small.setPixelSize(17);
        drawCentredText(p, small, year, c + QPointF(0, 50), 80, metal);
    } else {
        drawWreath(p, c, inner - 16, metal);

        QFont big = serif;
        // Short values get the larger size: "10" is drawn at 54 px, while "1/2" and "2 1/2" start
        // at 40 px before any shrinking.
        big.setPixelSize(art.value.size() > 2 ? 40 : 54);
        drawCentredText(p, big, art.value, c + QPointF(0, -10), 96, metal);

        QFont unit = serif;
        unit.setPixelSize(16);
        unit.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        drawCentredText(p, unit, art.unit.toUpper(), c + QPointF(0, 24), 86, metal);

        QFont small = serif;
        small.setPixelSize(15);
        drawCentredText(p, small, year, c + QPointF(0, 52), 70, metal);
    }
    // Finishes painting before the image is returned, so the returned image holds every stroke.
    p.end();
    return image;
}

// ---------------------------------------------------------------------------
// The sample collection

struct DemoCountry
{
    const char *land;
    const char *unit1;
    const char *unit2;
    const char *regents; // separated by '|'
    const char *notes;
};

// Countries of the sample collection. Every land named in demoCoins is listed here, because
// fillDemo looks up each coin's units by land.
const DemoCountry demoCountries[] = {
    {"Danmark", "Krone", "Øre", "Christian IX|Frederik VIII|Christian X|Frederik IX|Margrethe II",
     "Kronemønten blev indført med møntreformen i 1873, da Danmark gik over til guldfod.\n"
     "Besættelsestidens mønter (1941-1945) er slået i zink og ofte angrebne."},
    {"Finland", "Markka", "Penni", "Republik",
     "Storfyrstendømmet fik sin egen mønt i 1860.\n"
     "Mønterne fra 1952 er slået til de olympiske lege i Helsinki."},
    {"Island", "Króna", "Eyrir", "Christian X|Republik",
     "Islands egne mønter begynder i 1922 under Christian X.\n"
     "Ved valutareformen i 1981 blev 100 gamle kronur til 1 ny króna."},
    {"Norge", "Krone", "Øre", "Haakon VII|Olav V|Harald V",
     "Norge fik kronemønten sammen med Danmark og Sverige i den skandinaviske møntunion.\n"
     "1914-mønterne fejrer grundlovens hundredårsdag."},
    {"Storbritannien", "Pund", "Penny", "Victoria|Edward VII|George V|George VI|Elizabeth II",
     "Før decimaliseringen i 1971 var et pund 240 pence.\n"
     "Halvpenny og farthing (1/4 penny) findes i samlingen."},
    {"Sverige", "Krona", "Öre", "Oscar II|Gustaf V|Gustaf VI Adolf|Carl XVI Gustaf",
     "Under krigen blev småmønterne slået i jern.\n"
     "Jubilæumsmønterne er slået i sølv."},
    {"Tyskland", "Mark", "Pfennig", "Wilhelm II|Weimarrepublikken|Forbundsrepublikken",
     "Mønttegnet (A, D, F, G, J) viser hvilket præg mønten kommer fra.\n"
     "Nødmønterne fra 1915-1922 er af jern eller zink."},
    {"Østrig", "Schilling", "Groschen", "Franz Joseph I|Første Republik|Anden Republik",
     "Schilling afløste kronen i 1925 og blev selv afløst af euroen i 2002."},
};

// Shared alloy list for both fill functions. Every alloy used in demoCoins appears here.
const char *const demoAlloys[] = {"Aluminium",    "Aluminiumbronze", "Bronze", "Guld",          "Jern", "Kobber",
                                  "Kobbernikkel", "Messing",         "Nikkel", "Nikkelmessing", "Sølv", "Zink"};

// In each entry exactly one of value1 and value2 holds text. That choice decides whether the coin
// is counted in the country's first or second unit.
struct DemoCoin
{
    const char *land;
    int year;
    const char *regent;
    const char *alloy;
    bool jubilee;
    int count;
    const char *value1;
    const char *value2;
    const char *grade;
    const char *remarks;
    const char *version;
    const char *motif;
};

// Sample coins written in this order, numbered from 1. Their alloys choose the metal tones of the
// drawn pictures.
const DemoCoin demoCoins[] = {
    {"Danmark", 1876, "Christian IX", "Sølv", false, 2, "1", "", "1", "Købt på auktion i Odense.", "Mønttegn CS",
     "Kongens portræt / rigsvåben"},
    {"Danmark", 1892, "Christian IX", "Sølv", true, 1, "2", "", "01", "Mindemønt for kongeparrets guldbryllup.", "",
     "Kongeparrets portrætter / våben"},
    {"Danmark", 1908, "Frederik VIII", "Guld", false, 1, "10", "", "0", "Fra farfars samling.", "",
     "Kongens portræt / rigsvåben"},
    {"Danmark", 1926, "Christian X", "Aluminiumbronze", false, 5, "1", "", "1+", "", "Mønttegn HCN",
     "Monogram / rigsvåben"},
    {"Danmark", 1942, "Christian X", "Zink", false, 12, "", "5", "1-", "Besættelsestidens zinkmønt, let angrebet.", "",
     "Monogram / krone"},
    {"Danmark", 1960, "Frederik IX", "Kobbernikkel", false, 3, "1", "", "1", "", "Mønttegn C S",
     "Kongens portræt / rigsvåben"},
    {"Danmark", 1972, "Margrethe II", "Kobbernikkel", false, 10, "", "25", "01", "Første år med dronningens monogram.",
     "", "Monogram / værdi"},
    {"Danmark", 1990, "Margrethe II", "Aluminiumbronze", false, 2, "20", "", "0", "Uncirkuleret, i plastkapsel.", "",
     "Dronningens portræt / tårn"},
    {"Finland", 1952, "Republik", "Sølv", true, 1, "500", "", "01", "De olympiske lege i Helsinki.", "",
     "Olympiske ringe / værdi"},
    {"Finland", 1964, "Republik", "Kobbernikkel", false, 4, "1", "", "1", "", "", "Løvevåben / værdi"},
    {"Island", 1940, "Christian X", "Bronze", false, 3, "", "1", "1", "Fra kongerigets tid.", "", "Monogram / værdi"},
    {"Island", 1946, "Republik", "Aluminiumbronze", false, 2, "1", "", "1+", "", "", "Landvætterne / værdi"},
    {"Norge", 1908, "Haakon VII", "Sølv", false, 1, "1", "", "1-", "Ridser på bagsiden.", "", "Rigsvåben / værdi"},
    {"Norge", 1914, "Haakon VII", "Sølv", true, 1, "2", "", "01", "Grundlovens hundredårsdag.", "",
     "Eidsvollsbygningen / våben"},
    {"Norge", 1958, "Olav V", "Kobbernikkel", false, 8, "1", "", "1", "", "", "Monogram / hest"},
    {"Storbritannien", 1897, "Victoria", "Bronze", false, 3, "", "1", "1-", "Tydelig slitage på portrættet.",
     "Old head", "Dronningens portræt / Britannia"},
    {"Storbritannien", 1912, "George V", "Bronze", false, 2, "", "1/2", "1", "", "", "Kongens portræt / Britannia"},
    {"Storbritannien", 1953, "Elizabeth II", "Bronze", false, 1, "", "1/4", "01", "Kroningsåret.", "",
     "Dronningens portræt / gærdesmutte"},
    {"Storbritannien", 1977, "Elizabeth II", "Kobbernikkel", true, 1, "", "25", "0", "Sølvjubilæet, i original æske.",
     "", "Dronningen til hest / krone"},
    {"Storbritannien", 1983, "Elizabeth II", "Nikkelmessing", false, 3, "1", "", "1+", "",
     "Randskrift DECUS ET TUTAMEN", "Dronningens portræt / rigsvåben"},
    {"Sverige", 1897, "Oscar II", "Sølv", true, 1, "2", "", "1", "25 år for kongens regeringstiltrædelse.", "",
     "Kongens portræt / kongen på tronen"},
    {"Sverige", 1942, "Gustaf V", "Jern", false, 6, "", "5", "1-", "Krigstidens jernmønt med rustpletter.", "",
     "Krone og monogram / værdi"},
    {"Sverige", 1962, "Gustaf VI Adolf", "Sølv", true, 1, "5", "", "0", "Kongens 80-årsdag.", "",
     "Kongens portræt / monogram"},
    {"Sverige", 1976, "Carl XVI Gustaf", "Kobbernikkel", false, 4, "1", "", "", "", "", "Kongens portræt / våben"},
    {"Tyskland", 1911, "Wilhelm II", "Sølv", false, 1, "1", "", "1", "", "Mønttegn A", "Rigsørn / værdi"},
    {"Tyskland", 1917, "Wilhelm II", "Jern", false, 3, "", "10", "1-", "Nødmønt fra krigen.", "Mønttegn J",
     "Rigsørn / værdi"},
    {"Tyskland", 1925, "Weimarrepublikken", "Aluminiumbronze", false, 2, "", "50", "1", "", "Mønttegn D",
     "Kornaks / værdi"},
    {"Tyskland", 1950, "Forbundsrepublikken", "Kobbernikkel", false, 5, "1", "", "1+", "", "Mønttegn F",
     "Egeløv / forbundsørn"},
    {"Tyskland", 1972, "Forbundsrepublikken", "Sølv", true, 1, "10", "", "0", "De olympiske lege i München.",
     "Mønttegn G", "Olympisk symbol / forbundsørn"},
    {"Østrig", 1926, "Første Republik", "Sølv", false, 1, "1/2", "", "1", "", "", "Parlamentsbygningen / våben"},
    {"Østrig", 1959, "Anden Republik", "Aluminiumbronze", false, 3, "1", "", "1", "", "", "Edelweiss / værdi"},
    {"Østrig", 1965, "Anden Republik", "Aluminium", false, 7, "", "10", "", "", "", "Ørn / værdi"},
};

// ---------------------------------------------------------------------------
// The benchmark collection

struct BenchCountry
{
    const char *land;
    const char *unit1;
    const char *unit2;
    const char *regents; // separated by '|'
};

// Lookup rows for the benchmark collection. Every regent string holds at least one name, so a
// random regent can always be picked.
const BenchCountry benchCountries[] = {
    {"Albanien", "Lek", "Qindarka", "Zog I|Folkerepublikken|Republik"},
    {"Argentina", "Peso", "Centavo", "Republik"},
    {"Australien", "Dollar", "Cent", "Edward VII|George V|George VI|Elizabeth II"},
    {"Belgien", "Franc", "Centime", "Leopold II|Albert I|Leopold III|Baudouin|Albert II"},
    {"Brasilien", "Real", "Centavo", "Pedro II|Republik"},
    {"Bulgarien", "Lev", "Stotinka", "Ferdinand I|Boris III|Folkerepublikken|Republik"},
    {"Canada", "Dollar", "Cent", "Victoria|Edward VII|George V|George VI|Elizabeth II"},
    {"Chile", "Peso", "Centavo", "Republik"},
    {"Curaçao", "Gulden", "Cent", "Wilhelmina|Juliana|Beatrix"},
    {"Danmark", "Krone", "Øre",
     "Christian VII|Frederik VI|Christian VIII|Frederik VII|Christian IX|Frederik VIII|Christian X|Frederik IX|"
     "Margrethe II"},
    {"Ecuador", "Sucre", "Centavo", "Republik"},
    {"Estland", "Kroon", "Sent", "Republik"},
    {"Filippinerne", "Piso", "Sentimo", "Amerikansk styre|Republik"},
    {"Finland", "Markka", "Penni", "Alexander II|Alexander III|Nikolaj II|Republik"},
    {"Frankrig", "Franc", "Centime",
     "Napoleon I|Louis XVIII|Charles X|Louis Philippe I|Napoleon III|Tredje Republik|Femte Republik"},
    {"Færøerne", "Króna", "Oyra", "Christian X"},
    {"Grækenland", "Drakme", "Lepton", "Georg I|Konstantin I|Paul|Republik"},
    {"Grønland", "Krone", "Øre", "Christian X"},
    {"Holland", "Gulden", "Cent", "Willem I|Willem II|Willem III|Wilhelmina|Juliana|Beatrix"},
    {"Indien", "Rupee", "Paisa", "Victoria|Edward VII|George V|George VI|Republik"},
    {"Irland", "Pund", "Penny", "Fristaten|Republik"},
    {"Island", "Króna", "Eyrir", "Christian X|Republik"},
    {"Israel", "Shekel", "Agora", "Republik"},
    {"Italien", "Lira", "Centesimo", "Vittorio Emanuele II|Umberto I|Vittorio Emanuele III|Republik"},
    {"Japan", "Yen", "Sen", "Meiji|Taisho|Showa|Heisei"},
    {"Jugoslavien", "Dinar", "Para", "Aleksandar I|Petar II|Folkerepublikken"},
    {"Kina", "Yuan", "Fen", "Guangxu|Republik|Folkerepublikken"},
    {"Letland", "Lats", "Santims", "Republik"},
    {"Litauen", "Litas", "Centas", "Republik"},
    {"Luxembourg", "Franc", "Centime", "Adolphe|Charlotte|Jean|Henri"},
    {"Malta", "Lira", "Cent", "Elizabeth II|Republik"},
    {"Marokko", "Dirham", "Santim", "Mohammed V|Hassan II|Mohammed VI"},
    {"Mauritius", "Rupee", "Cent", "George VI|Elizabeth II|Republik"},
    {"Mexico", "Peso", "Centavo", "Maximilian|Republik"},
    {"Monaco", "Franc", "Centime", "Charles III|Albert I|Louis II|Rainier III"},
    {"New Zealand", "Dollar", "Cent", "George V|George VI|Elizabeth II"},
    {"Norge", "Krone", "Øre", "Karl Johan|Oscar I|Karl XV|Oscar II|Haakon VII|Olav V|Harald V"},
    {"Peru", "Sol", "Céntimo", "Republik"},
    {"Polen", "Zloty", "Grosz", "Republik|Folkerepublikken"},
    {"Portugal", "Escudo", "Centavo", "Luís I|Carlos I|Republik"},
    {"Rumænien", "Leu", "Ban", "Carol I|Ferdinand I|Carol II|Mihai I|Folkerepublikken|Republik"},
    {"Rusland", "Rubel", "Kopek",
     "Alexander I|Nikolaj I|Alexander II|Alexander III|Nikolaj II|Sovjetunionen|Føderationen"},
    {"Schweiz", "Franc", "Rappen", "Forbundsstaten"},
    {"Spanien", "Peseta", "Céntimo", "Isabel II|Alfonso XII|Alfonso XIII|Franco|Juan Carlos I"},
    {"Storbritannien", "Pund", "Penny",
     "George III|George IV|William IV|Victoria|Edward VII|George V|George VI|Elizabeth II"},
    {"Sverige", "Krona", "Öre", "Karl XIV Johan|Oscar I|Karl XV|Oscar II|Gustaf V|Gustaf VI Adolf|Carl XVI Gustaf"},
    {"Sydafrika", "Rand", "Cent", "George V|George VI|Elizabeth II|Republik"},
    {"Thailand", "Baht", "Satang", "Rama V|Rama VI|Rama IX"},
    {"Tjekkoslovakiet", "Koruna", "Haléř", "Republik|Socialistisk republik"},
    {"Tunesien", "Dinar", "Millime", "Republik"},
    {"Tyrkiet", "Lira", "Kurus", "Abdülhamid II|Republik"},
    {"Tyskland", "Mark", "Pfennig", "Wilhelm I|Friedrich III|Wilhelm II|Weimarrepublikken|Forbundsrepublikken|DDR"},
    {"Ungarn", "Forint", "Fillér", "Franz Joseph I|Karl I|Kongeriget|Folkerepublikken|Republik"},
    {"Uruguay", "Peso", "Centésimo", "Republik"},
    {"USA", "Dollar", "Cent", "Republik"},
    {"Vatikanstaten", "Lira", "Centesimo", "Pius XI|Pius XII|Johannes XXIII|Paul VI|Johannes Paul II"},
    {"Venezuela", "Bolívar", "Céntimo", "Republik"},
    {"Zambia", "Kwacha", "Ngwee", "Republik"},
    {"Ægypten", "Pund", "Piaster", "Fuad I|Farouk|Republik"},
    {"Østrig", "Schilling", "Groschen", "Franz I|Ferdinand I|Franz Joseph I|Første Republik|Anden Republik"},
};

// Values drawn at random and written to either the first or the second value field.
const char *const benchValues[] = {"1", "2", "5", "10", "20", "25", "50", "100", "1/2", "1/4", "2 1/2"};
// The empty entry lets some benchmark coins have no grade.
const char *const benchGrades[] = {"0", "01", "1+", "1", "1-", ""};
const char *const benchMotifs[] = {
    "Portræt / våben", "Våben / værdi", "Monogram / krone", "Portræt / værdi", "Ørn / værdi",
    "Skib / værdi",    "Løve / værdi",  "Krone / monogram", "Bygning / våben", "Blomst / værdi",
};
const char *const benchRemarks[] = {
    "Købt på auktion.",
    "Arvet fra morfar.",
    "Let slidt på kanten.",
    "Patina på forsiden.",
    "Ridser på bagsiden.",
    "Fejlpræg: forskudt stempel.",
    "Byttet på møntmessen.",
    "I original æske med certifikat.",
    "Uncirkuleret, i plastkapsel.",
    "Renset engang; mister glansen.",
};
// A string literal, so its size counts the terminating NUL as well. fillCoins subtracts one to
// draw from the eight letters only.
const char mintMarks[] = "ABCDFGHJ";

} // namespace

// Returns the stored form of one drawn face as produced by picture::fromImage. An empty result is
// treated as a failure and reported as an Error.
QByteArray drawCoinPng(const CoinArt &art, bool obverse)
{
    // Drawing text with QFont needs a QGuiApplication. Without one, this throws an Error before
    // any painting starts.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error(QStringLiteral("Drawing coin pictures needs a QGuiApplication"));
    QByteArray stored = picture::fromImage(drawCoin(art, obverse));
    if (stored.isEmpty())
        throw Error(QStringLiteral("Cannot store a coin picture"));
    return stored;
}

// Writes the fixed sample collection: lookup rows first, then each coin with two drawn pictures.
// Nothing is committed if drawing or writing throws before the final commit.
void fillDemo(const QString &folder, const Schema &schema)
{
    CollectionWriter writer(folder, schema);

    // Maps each land to its static entry so coins can find their units. The pointers stay valid
    // because the array is static.
    QHash<QString, const DemoCountry *> countries;
    for (const DemoCountry &country : demoCountries) {
        const QString land = u8(country.land);
        countries.insert(land, &country);
        writer.addCountry(land, u8(country.unit1), u8(country.unit2), u8(country.notes));
        for (const QString &regent : u8(country.regents).split(QLatin1Char('|')))
            writer.addRegent(land, regent);
    }
    for (const char *alloy : demoAlloys)
        writer.addAlloy(u8(alloy));

    // Registration numbers count from 1 in the order of demoCoins.
    qint64 regnr = 0;
    TableRow row = writer.coinRow();
    for (const DemoCoin &coin : demoCoins) {
        // Every demo coin's land is in demoCountries. The assertion only checks this in debug
        // builds.
        const DemoCountry *country = countries.value(u8(coin.land));
        Q_ASSERT(country);
        CoinArt art;
        art.country = u8(coin.land);
        art.regent = u8(coin.regent);
        art.alloy = u8(coin.alloy);
        art.year = coin.year;
        // A non-empty value1 means the first unit. For example, the 1942 Danish coin has value1 ""
        // and value2 "5", so its picture shows "5" and "ØRE".
        const bool firstUnit = coin.value1[0] != '\0';
        art.value = u8(firstUnit ? coin.value1 : coin.value2);
        art.unit = u8(firstUnit ? country->unit1 : country->unit2);

        // The one row is reused for every coin, so it is cleared first; every field not set below
        // is written blank.
        row.clear();
        row.set(QStringLiteral("Regnr"), ++regnr);
        row.setText(QStringLiteral("Land"), art.country);
        row.set(QStringLiteral("Aarstal"), coin.year);
        row.setText(QStringLiteral("Regent"), art.regent);
        row.setText(QStringLiteral("Legering"), art.alloy);
        row.setText(QStringLiteral("Jubilaeum"), coin.jubilee ? QStringLiteral("Ja") : QStringLiteral("Nej"));
        row.set(QStringLiteral("Antal"), coin.count);
        row.setText(QStringLiteral("Paalydende1"), u8(coin.value1));
        row.setText(QStringLiteral("Paalydende2"), u8(coin.value2));
        row.setText(QStringLiteral("Vaerdi1"), u8(coin.grade));
        row.setText(QStringLiteral("Notater1"), u8(coin.remarks));
        row.setText(QStringLiteral("Version"), u8(coin.version));
        row.setText(QStringLiteral("Motiv"), u8(coin.motif));
        // Billede holds the obverse and Billede2 the reverse.
        row.set(QStringLiteral("Billede"), drawCoinPng(art, true));
        row.set(QStringLiteral("Billede2"), drawCoinPng(art, false));
        writer.addCoin(row);
    }
    // Only the coins written above are saved, together with the lookup rows, in one commit per
    // file.
    writer.commit();
}

// Writes count random coins numbered 1 to count. The same seed and count always give the same
// rows, because every value comes from one generator in a fixed order of draws.
void fillCoins(const QString &folder, int count, quint32 seed, const Schema &schema)
{
    // A count of zero is accepted and writes only the country, regent and alloy rows.
    if (count < 0)
        throw Error(QStringLiteral("The number of coin records cannot be negative"));

    CollectionWriter writer(folder, schema);

    struct Country
    {
        QString land;
        QString unit1;
        QString unit2;
        QStringList regents;
    };
    // Keeps the split regent lists so each coin can draw a regent belonging to its own country.
    std::vector<Country> countries;
    countries.reserve(std::size(benchCountries));
    for (const BenchCountry &c : benchCountries) {
        Country country{u8(c.land), u8(c.unit1), u8(c.unit2), u8(c.regents).split(QLatin1Char('|'))};
        writer.addCountry(
            country.land, country.unit1, country.unit2,
            QStringLiteral("Mønter fra %1, regnet i %2 og %3.").arg(country.land, country.unit1, country.unit2));
        for (const QString &regent : country.regents)
            writer.addRegent(country.land, regent);
        countries.push_back(std::move(country));
    }
    // Adding each alloy right after appending it keeps the list and the alloy table in the same
    // order.
    QStringList alloys;
    for (const char *alloy : demoAlloys) {
        alloys << u8(alloy);
        writer.addAlloy(alloys.last());
    }

    auto texts = [](const auto &array) {
        QStringList list;
        for (const char *s : array)
            list << u8(s);
        return list;
    };
    const QStringList values = texts(benchValues);
    const QStringList grades = texts(benchGrades);
    const QStringList motifs = texts(benchMotifs);
    const QStringList remarks = texts(benchRemarks);
    const QString ja = QStringLiteral("Ja");
    const QString nej = QStringLiteral("Nej");

    // Every random value in this function comes from this seeded generator.
    QRandomGenerator rng(seed);
    // Returns a reference into the list, so picks are not copied. Each list here is non-empty, as
    // bounded() needs.
    auto pick = [&rng](const auto &list) -> const auto &
    {
        return list[rng.bounded(int(list.size()))];
    };

    TableRow row = writer.coinRow();
    for (int i = 1; i <= count; ++i) {
        // The country is drawn first for each coin, so the regent below is always one of that
        // country's own.
        const Country &country = countries[rng.bounded(int(countries.size()))];
        row.set(QStringLiteral("Regnr"), i);
        row.set(QStringLiteral("Land"), country.land);
        // bounded(221) gives 0 to 220, hence years 1800 to 2020 inclusive.
        row.set(QStringLiteral("Aarstal"), 1800 + int(rng.bounded(221))); // 1800 to 2020
        row.setText(QStringLiteral("Regent"), pick(country.regents));
        row.setText(QStringLiteral("Legering"), pick(alloys));
        // Roughly one coin in ten is marked as a jubilee coin.
        row.set(QStringLiteral("Jubilaeum"), rng.bounded(10) == 0 ? ja : nej);
        // Quantity 1 to 20, since bounded(20) gives 0 to 19.
        row.set(QStringLiteral("Antal"), 1 + int(rng.bounded(20)));
        const QString &value = pick(values);
        // A coin in the first unit leaves the second value field blank, and the reverse, just as
        // in the sample data.
        const bool firstUnit = rng.bounded(2) == 0;
        row.setText(QStringLiteral("Paalydende1"), firstUnit ? value : QString());
        row.setText(QStringLiteral("Paalydende2"), firstUnit ? QString() : value);
        row.setText(QStringLiteral("Vaerdi1"), pick(grades));
        // Values 0 to 3 split the notes: a quarter of coins get none, a quarter get two remarks,
        // and half get one.
        switch (rng.bounded(4)) {
        case 0:
            row.setText(QStringLiteral("Notater1"), QString());
            break;
        case 1: {
            // Two draws in sequence: the order of evaluation within one
            // expression is not fixed, and the rows must not depend on it.
            const QString first = pick(remarks);
            row.setText(QStringLiteral("Notater1"), first + QLatin1Char(' ') + pick(remarks));
            break;
        }
        default:
            row.setText(QStringLiteral("Notater1"), pick(remarks));
        }
        // About one coin in three gets a mint mark. The condition is always drawn before the
        // letter, because the conditional operator evaluates its condition first.
        row.setText(QStringLiteral("Version"),
                    rng.bounded(3) == 0 ? QStringLiteral("Mønttegn ")
                                              + QLatin1Char(mintMarks[rng.bounded(int(std::size(mintMarks)) - 1)])
                                        : QString());
        row.setText(QStringLiteral("Motiv"), pick(motifs));
        writer.addCoin(row);
    }
    // Unlike fillDemo, the row is never cleared. Every field written here is set for each coin,
    // and the picture fields stay blank.
    writer.commit();
}

} // namespace orv::collection
