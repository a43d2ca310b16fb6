// orvinta-paradox-bench: converting a collection kept in Paradox tables,
// written for the benchmark by the tests' Paradox writer.
//
//   convert_100000_coins/orvinta   100,000 coin records without pictures
//   convert_100000_coins/sqlite    the twin: the same rows, already in memory,
//                                  inserted into the same new tables with one
//                                  prepared statement (what storing costs alone)
//   convert_2000_coins_pictures/orvinta
//                                  2,000 coin records with two 1000 x 1000
//                                  24-bit BMP pictures each (about 12 GB of blob file)
//   convert_2000_coins_pictures/sqlite
//                                  the twin: the same pictures, as BMP files
//                                  already in memory, decoded and stored as PNG
//                                  on one thread, rows inserted
//
// Each case reports the peak resident memory of the process (peak_rss_mb).
// The picture collection is written to a temporary folder under TMPDIR and
// removed at the end.

#include "collection/paradoxconversion.h"
#include "collection/schema.h"
#include "platform/db/sqlite.h"
#include "platform/picture/storedpicture.h"
#include "tests/paradoxwriter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace pw = orv::test::paradox;

namespace {

// Peak resident memory of the whole process since it started, so it also covers building the
// fixtures and any case run before; on Linux ru_maxrss is in kilobytes, hence the division to MB.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

const QStringList kCountries = {"Danmark", "Sverige", "Norge", "Færøerne", "Island", "Tyskland", "Østrig", "Åland"};

// Row i of the coin table, in the order of the twin's INSERT columns (Regnr first, the two
// pictures last); the fields cycle with i, so i = 7 gives Regnr 8, Åland, 1807, Regent 7, Sølv,
// Nej, Antal 0, Paalydende1 8, Paalydende2 50 and no note.
pw::Row coinRow(qsizetype i, const QVariant &front, const QVariant &back)
{
    const int n = int(i);
    return pw::Row{n + 1,
                   kCountries.at(n % kCountries.size()),
                   1800.0 + n % 220,
                   QString("Regent %1").arg(n % 40),
                   n % 3 ? "Sølv" : "Kobber",
                   n % 10 ? "Nej" : "Ja",
                   n % 7,
                   QString::number(n % 25 + 1),
                   n % 2 ? QVariant("50") : QVariant(),
                   "01",
                   n % 5 ? QVariant() : QVariant(QString("Bemærkning til mønt %1, købt på auktion i Århus").arg(n)),
                   QString("Variant %1").arg(n % 4),
                   QString("Løve med krone %1").arg(n % 13),
                   front,
                   back};
}

// The look-up tables the coin rows refer to: every country gets all 40 regents, so each pair a
// coin row makes (country n % 8, regent n % 40) exists, and both alloys the rows use are listed.
void writeSmallTables(const QString &folder)
{
    const QDir dir(folder);
    QList<pw::Row> lande, regenter;
    for (const QString &c : kCountries) {
        lande << pw::Row{c, "Krone", "Øre", "Noter"};
        for (int r = 0; r < 40; ++r)
            regenter << pw::Row{c, QString("Regent %1").arg(r)};
    }
    pw::writeTable(dir.filePath("MontLand.DB"), pw::montLand(1252), lande);
    pw::writeTable(dir.filePath("MontRege.DB"), pw::montRege(1252), regenter);
    pw::writeTable(dir.filePath("MontLege.DB"), pw::montLege(1252), {{"Sølv"}, {"Kobber"}});
    pw::writeTable(dir.filePath("Config.DB"), pw::config(), {{768, 1024, -1}});
}

// A scanned coin: a disc with a gradient and noise, as a 24-bit BMP.
QByteArray scan(int seed)
{
    QImage image(1000, 1000, QImage::Format_RGB888);
    QRandomGenerator noise{quint32(seed)};
    for (int y = 0; y < 1000; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < 1000; ++x) {
            const int dx = x - 500, dy = y - 500;
            // Inside a radius of 420 around the centre the pixel belongs to the coin and gets its
            // own colours; the fixed seed gives the same bytes on every run, and noise from -4 to
            // 4 is clamped to 0–255.
            const bool coin = dx * dx + dy * dy < 420 * 420;
            const int n = int(noise.bounded(9)) - 4;
            line[x * 3] = uchar(qBound(0, (coin ? 180 + (x + seed) % 60 : 40 + y / 20) + n, 255));
            line[x * 3 + 1] = uchar(qBound(0, (coin ? 150 + y % 50 : 60) + n, 255));
            line[x * 3 + 2] = uchar(qBound(0, (coin ? 90 : 80 + x / 25) + n, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A 24-bit BMP is not compressed, so each scan is about 3 MB of pixels (1000 × 1000 × 3
    // bytes).
    image.save(&buffer, "BMP");
    return bytes;
}

// The temporary folder is removed when the static fixture is destroyed at exit; an empty folder
// path marks a fixture not yet written.
struct Fixture
{
    QTemporaryDir dir;
    QString folder;
};

Fixture &coinsFixture()
{
    static Fixture f;
    if (f.folder.isEmpty()) {
        f.folder = f.dir.filePath("Old");
        QDir().mkpath(f.folder);
        writeSmallTables(f.folder);
        pw::writeTable(QDir(f.folder).filePath("MontReg.DB"), pw::montReg(1252), 100000,
                       [](qsizetype i) { return coinRow(i, {}, {}); });
    }
    return f;
}

// The eight distinct scans, made once and shared by the picture fixture and its twin; coin i gets
// scan i % 8 in front and (i + 3) % 8 behind, so its two sides always differ.
QList<QByteArray> &scans()
{
    static QList<QByteArray> s;
    if (s.isEmpty()) {
        for (int i = 0; i < 8; ++i)
            s << scan(i);
    }
    return s;
}

Fixture &picturesFixture()
{
    static Fixture f;
    if (f.folder.isEmpty()) {
        f.folder = f.dir.filePath("Old");
        QDir().mkpath(f.folder);
        writeSmallTables(f.folder);
        pw::writeTable(QDir(f.folder).filePath("MontReg.DB"), pw::montReg(1252), 2000,
                       [](qsizetype i) { return coinRow(i, scans().at(i % 8), scans().at((i + 3) % 8)); });
    }
    return f;
}

orv::collection::ConversionOptions options()
{
    orv::collection::ConversionOptions o;
    return o;
}

// Each run converts into a fresh folder (New0, New1, ...) so no run finds an earlier result, and
// removing it is kept out of the timing; the rows counter is that of the last run.
void convert(benchmark::State &state, Fixture &fixture)
{
    int run = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const QString target = fixture.dir.filePath(QString("New%1").arg(run++));
        const auto result = orv::collection::convertParadoxCollection(fixture.folder, target, options());
        rows = result.rows;
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_rss_mb"] = peakMb();
}

// The twin: what storing the same rows costs without reading them from
// Paradox tables.
void store(benchmark::State &state, qsizetype count, bool pictures)
{
    // Only the fixture's temporary folder is used here; its Paradox tables are still written if no
    // case has done so yet.
    Fixture &fixture = pictures ? picturesFixture() : coinsFixture();
    int run = 0;
    for (auto _ : state) {
        const QString target = fixture.dir.filePath(QString("Twin%1").arg(run++));
        orv::collection::createCollection(target);
        auto conn = orv::db::Connection::open(QDir(target).filePath("MontReg.DB"));
        // All rows go into one transaction, committed once after the last insert.
        orv::db::Transaction tx(*conn);
        orv::db::Statement st(*conn, "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, "
                                     "Paalydende1, Paalydende2, Vaerdi1, Notater1, Version, Motiv, Billede, Billede2) "
                                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (qsizetype i = 0; i < count; ++i) {
            const pw::Row row = coinRow(i, pictures ? scans().at(i % 8) : QVariant(),
                                        pictures ? scans().at((i + 3) % 8) : QVariant());
            st.reset();
            for (int c = 0; c < row.size(); ++c) {
                QVariant v = row.at(c);
                // Columns 13 and 14 are the two pictures: each BMP is decoded and turned into the
                // stored form, and that work is part of the measured cost.
                if (c >= 13 && v.isValid())
                    v = orv::picture::fromImage(QImage::fromData(v.toByteArray()));
                // An invalid value (a missing Paalydende2, note or picture) is stored as NULL;
                // column 2, the year, arrives as a double and is stored as an integer, so 1807.0
                // becomes 1807.
                if (!v.isValid())
                    st.bindNull(c + 1);
                else
                    st.bind(c + 1, c == 2 ? QVariant(qint64(v.toDouble())) : v);
            }
            st.step();
        }
        tx.commit();
        state.PauseTiming();
        QDir(target).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["peak_rss_mb"] = peakMb();
}

void convert_100000_coins_orvinta(benchmark::State &state)
{
    convert(state, coinsFixture());
}
void convert_100000_coins_sqlite(benchmark::State &state)
{
    store(state, 100000, false);
}
void convert_2000_coins_pictures_orvinta(benchmark::State &state)
{
    convert(state, picturesFixture());
}
void convert_2000_coins_pictures_sqlite(benchmark::State &state)
{
    store(state, 2000, true);
}

} // namespace

// Each case runs a single iteration; because peak memory is process-wide, later cases report at
// least the peak of earlier ones.
BENCHMARK(convert_100000_coins_orvinta)->Name("convert_100000_coins/orvinta")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(convert_100000_coins_sqlite)->Name("convert_100000_coins/sqlite")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(convert_2000_coins_pictures_orvinta)
    ->Name("convert_2000_coins_pictures/orvinta")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(convert_2000_coins_pictures_sqlite)
    ->Name("convert_2000_coins_pictures/sqlite")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    // The Qt application object exists before any case runs and lives until all have finished.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
