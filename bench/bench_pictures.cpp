// Coin records with pictures: stepping from record to record on the coin
// record tab of the real main window, both picture boxes drawn, on a
// collection of its own whose every coin has two 2000 x 2000 photo-like
// pictures (a few MB of PNG each). The SQLite twin reads both pictures of the
// next row and decodes them at the box's size, the plainest way to show them.
//
// Also: the same stepping over pictures stored without a preview (as another
// program might have stored them), over camera photos (6000 x 4000 JPEG files
// kept as they are, with their previews), and reading a picture file into the
// box and saving the record, with the longest time the window went without
// handling its events.

#include "app/Data.h"
#include "app/Unit1.h"
#include "bench/benchsupport.h"
#include "collection/schema.h"
#include "platform/controls/basicwidgets.h"
#include "platform/controls/dbimage.h"
#include "platform/controls/dialogs.h"
#include "platform/db/tablecursor.h"
#include "platform/picture/storedpicture.h"
#include "tests/recordinganswerer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orv::bench {

namespace {

constexpr int kSide = 2000;
// Sixteen distinct pictures, so that with the pairing in add() neighbouring coins of Danmark or
// Sverige share none.
constexpr int kDistinctPictures = 16;
constexpr int kCoinsWithPreview = 200; // "Danmark"
constexpr int kCoinsWithoutPreview = 40; // "Sverige"
constexpr int kCoinsWithPhotos = 40; // "Norge"
constexpr int kDistinctPhotos = 4;
const QSize kPhotoSize(6000, 4000); // a 24-megapixel camera

// A photo-like picture: a lit coin on a gradient, with sensor noise, so that
// PNG sizes are those of real photographs.
QImage photo(int seed, const QSize &size = QSize(kSide, kSide))
{
    // The disc is sized by the shorter side so it fits a landscape photo: 2000 × 2000 gives radius
    // 800 and a 160-point year, and 6000 × 4000 gives radius 1600 and 320 points.
    const int side = std::min(size.width(), size.height());
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient background(0, 0, size.width(), size.height());
    // The seed shifts the background and rim colours, so each picture differs in its bytes as well
    // as in its printed year.
    background.setColorAt(0, QColor(60 + seed * 9 % 120, 70, 90));
    background.setColorAt(1, QColor(200, 190 - seed * 7 % 80, 160));
    painter.fillRect(image.rect(), background);
    QRadialGradient coin(QPointF(side * 0.45, side * 0.4), side * 0.45);
    coin.setColorAt(0, QColor(240, 215, 140));
    coin.setColorAt(0.8, QColor(150 + seed * 5 % 60, 120, 60));
    coin.setColorAt(1, QColor(90, 70, 40));
    painter.setBrush(coin);
    painter.setPen(QPen(QColor(60, 50, 30), 12));
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), side * 2 / 5, side * 2 / 5);
    painter.setFont(QFont(QStringLiteral("Liberation Serif"), side * 2 / 25, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(1900 + seed));
    painter.end();
    // The same offset, from -8 to 8, is added to all three channels of a pixel and clamped to
    // 0–255; seeding with seed + 1 makes it the same on every run.
    QRandomGenerator noise(quint32(seed) + 1);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(noise.bounded(17)) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// The PNG bytes alone, with no preview: the form used for the Sverige coins, and the bytes written
// as the PNG picture file.
QByteArray plainPng(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(80);
    writer.write(image);
    return data;
}

// A camera-like JPEG at quality 90, kept byte for byte as the photo file and read into the stored
// form for the Norge coins.
QByteArray jpegFile(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(90);
    writer.write(image);
    return data;
}

// Present resident memory: the second field of /proc/self/statm counts resident pages, which are
// multiplied by the page size; 0 if the file cannot be read.
double residentMb()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Peak resident memory since the process started; ru_maxrss is in kilobytes on Linux.
double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The picture collection, made once: coins of "Danmark" with PNG pictures as
// the program stores them, coins of "Sverige" with the same pictures as plain
// PNG, coins of "Norge" with camera photos (JPEG) as the program stores them.
struct PictureCollection
{
    QTemporaryDir dir;
    QString folder;
    QStringList files; // a 2000 x 2000 picture as PNG, JPEG and BMP files, a camera photo
    double storedMb = 0;
    double photoMb = 0;

    PictureCollection()
    {
        folder = QDir(dir.path()).filePath(QStringLiteral("Data"));
        collection::createCollection(folder);
        std::vector<QByteArray> stored, plain;
        for (int i = 0; i < kDistinctPictures; ++i) {
            const QImage image = photo(i);
            plain.push_back(plainPng(image));
            // Each picture is kept twice: plain, and in the form withPreview gives, which the
            // Danmark coins hold; storedMb becomes the average size of that form.
            stored.push_back(picture::withPreview(plain.back(), image, image.size()));
            storedMb += double(stored.back().size()) / (1024.0 * 1024.0);
            // Only the first picture is also written out, as PNG (the plain bytes unchanged), JPEG
            // and BMP (quality 90), in that order, so files holds them at indices 0, 1 and 2.
            if (i == 0) {
                for (const char *format : {"PNG", "JPEG", "BMP"}) {
                    const QString path
                        = QDir(dir.path()).filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
                    if (QByteArray(format) == "PNG") {
                        QFile file(path);
                        file.open(QIODevice::WriteOnly);
                        file.write(plain.back());
                    } else {
                        image.save(path, format, 90);
                    }
                    files << path;
                }
            }
        }
        storedMb /= kDistinctPictures;
        std::vector<QByteArray> photos;
        for (int i = 0; i < kDistinctPhotos; ++i) {
            const QByteArray jpeg = jpegFile(photo(i, kPhotoSize));
            // The photo as the program would store it when read for an 81 × 81 box; photoMb is
            // averaged over the four photos, and the first JPEG becomes files index 3.
            photos.push_back(picture::readBytes(jpeg, QSize(81, 81)).stored);
            photoMb += double(photos.back().size()) / (1024.0 * 1024.0) / kDistinctPhotos;
            if (i == 0) {
                const QString path = QDir(dir.path()).filePath(QStringLiteral("photo.jpg"));
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(jpeg);
                files << path;
            }
        }
        auto exec = [](sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
        sqlite3 *land = nullptr;
        sqlite3_open(QDir(folder).filePath(QStringLiteral("MontLand.DB")).toUtf8().constData(), &land);
        orv::db::registerDanishCollation(land);
        // The three countries go into MontLand, where each window locates its country before
        // showing the coin tab.
        exec(land, "INSERT INTO MontLand (Land, Enhed1, Enhed2) VALUES ('Danmark', 'Krone', 'Øre'), "
                   "('Sverige', 'Krona', 'Öre'), ('Norge', 'Krone', 'Øre')");
        sqlite3_close(land);
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(folder).filePath(QStringLiteral("MontReg.DB")).toUtf8().constData(), &db);
        orv::db::registerDanishCollation(db);
        // All 280 coins go in one transaction.
        exec(db, "BEGIN");
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO MontReg (Regnr, Land, Aarstal, Regent, Legering, Jubilaeum, Antal, "
                           "Billede, Billede2) VALUES (?1, ?2, ?3, 'Christian IX', 'Sølv', 'Nej', 1, ?4, ?5)",
                           -1, &st, nullptr);
        // With 16 pictures, coin r gets pictures r % 16 and (r + 9) % 16: coin 1 has 1 and 10,
        // coin 2 has 2 and 11. The blobs are bound without copying, which holds because the
        // vectors outlive every step.
        auto add = [&](int regnr, const char *land, const std::vector<QByteArray> &pictures) {
            // Each coin its own pair, and no two coins in a row share a picture.
            const int n = int(pictures.size());
            const QByteArray &front = pictures[size_t(regnr % n)];
            const QByteArray &back = pictures[size_t((regnr + n / 2 + 1) % n)];
            sqlite3_bind_int(st, 1, regnr);
            sqlite3_bind_text(st, 2, land, -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 3, 1800 + regnr % 200);
            sqlite3_bind_blob(st, 4, front.constData(), int(front.size()), SQLITE_STATIC);
            sqlite3_bind_blob(st, 5, back.constData(), int(back.size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE)
                std::fprintf(stderr, "picture collection: %s\n", sqlite3_errmsg(db));
            sqlite3_reset(st);
        };
        // Regnr runs 1–200 for Danmark, 201–240 for Sverige and 241–280 for Norge; the rows of the
        // new table get rowids in the same order, which the SQLite twin's arguments depend on.
        int regnr = 0;
        for (int i = 0; i < kCoinsWithPreview; ++i)
            add(++regnr, "Danmark", stored);
        for (int i = 0; i < kCoinsWithoutPreview; ++i)
            add(++regnr, "Sverige", plain);
        for (int i = 0; i < kCoinsWithPhotos; ++i)
            add(++regnr, "Norge", photos);
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }
};

PictureCollection &pictureCollection()
{
    // Built on first use and shared by every case; its temporary folder is removed when the static
    // is destroyed at exit.
    static PictureCollection collection;
    return collection;
}

// The main window on the picture collection, showing the coin record tab.
struct PictureWindow
{
    // Answers the window's dialogs: a case queues a file in nextFiles for Hent, and the requests
    // it records are counted as errors.
    ctl::RecordingAnswerer answers;
    TForm1 *form = new TForm1;
    TDM *dm = new TDM(nullptr, pictureCollection().folder);

    explicit PictureWindow(const QString &country)
    {
        form->setDataModule(dm);
        form->showCentred();
        // Locating the country positions the country table, so the coin cursor steps over that
        // country's coins.
        dm->LandTable.locate(QStringLiteral("Land"), {country});
        form->setActivePage(form->TabSheet2);
        QCoreApplication::processEvents();
    }
    // Hidden and deleted before the data module, since the form was given that module in the
    // constructor.
    ~PictureWindow()
    {
        form->hide();
        delete form;
        delete dm;
    }
    PictureWindow(const PictureWindow &) = delete;
    PictureWindow &operator=(const PictureWindow &) = delete;

    // The next coin (the first after the last), with both pictures drawn.
    void step()
    {
        db::TableCursor &coins = dm->MontTable;
        if (coins.isLast())
            coins.first();
        else
            coins.next();
        // The pictures may become ready only after later events, so the loop blocks for more
        // events (without spinning) until both boxes are ready; repaint() then draws them at once,
        // so the step's time includes decoding and drawing.
        QCoreApplication::processEvents();
        while (!form->DBImage1->isPictureReady() || !form->DBImage2->isPictureReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        form->DBImage1->repaint();
        form->DBImage2->repaint();
    }
};

// For an even count this takes the upper middle value, so {1, 3, 5, 7} gives 5; an empty list
// gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Timed steps come first; then come two untimed passes over all the country's coins, with resident
// memory read before, between and after, so growth from the first pass to the second would show.
void browse(benchmark::State &state, const QString &country, int coins)
{
    PictureWindow window(country);
    std::vector<double> steps;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        window.step();
        steps.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["median_step_ms"] = median(steps);
    state.counters["slowest_step_ms"] = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    // Memory does not grow with the collection: all coins, twice.
    const double before = residentMb();
    for (int i = 0; i < coins; ++i)
        window.step();
    const double once = residentMb();
    for (int i = 0; i < coins; ++i)
        window.step();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_once_mb"] = once;
    state.counters["rss_after_twice_mb"] = residentMb();
    state.counters["peak_rss_mb"] = peakMb();
    state.counters["picture_mb"]
        = country == QLatin1String("Norge") ? pictureCollection().photoMb : pictureCollection().storedMb;
    state.counters["coins"] = coins;
}

void browse_with_pictures_orvinta(benchmark::State &state)
{
    browse(state, QStringLiteral("Danmark"), kCoinsWithPreview);
}

void browse_pictures_without_preview_orvinta(benchmark::State &state)
{
    browse(state, QStringLiteral("Sverige"), kCoinsWithoutPreview);
}

void browse_camera_photos_orvinta(benchmark::State &state)
{
    browse(state, QStringLiteral("Norge"), kCoinsWithPhotos);
}

// Rows first to first + count - 1 hold the coins.
void browse_with_pictures_sqlite(benchmark::State &state)
{
    const qint64 firstRow = state.range(0);
    const qint64 rows = state.range(1);
    // Builds the collection before the file is opened, so its setup stays outside the timed loop.
    pictureCollection();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QDir(pictureCollection().folder).filePath(QStringLiteral("MontReg.DB")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Billede, Billede2 FROM MontReg WHERE rowid = ?1", -1, &st, nullptr);
    const QSize box(81, 81);
    qint64 row = firstRow;
    for (auto _ : state) {
        // Moves to the next row and wraps within the range: with first 241 and 40 rows the first
        // read is 242, and 280 is followed by 241.
        row = firstRow + (row + 1 - firstRow + rows) % rows;
        sqlite3_bind_int64(st, 1, row);
        if (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 2; ++c) {
                // The blob is wrapped without copying; it stays valid only until the statement is
                // reset or stepped again, so it is decoded before that.
                QByteArray data = QByteArray::fromRawData(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                                          sqlite3_column_bytes(st, c));
                QBuffer buffer(&data);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                // Asks the reader for the 81 × 81 box size, so the image it returns is already at
                // the box's size.
                reader.setScaledSize(box);
                benchmark::DoNotOptimize(reader.read());
            }
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// "Hent" with a 2000 x 2000 picture file, then "Gem": how long it takes, and
// the longest the window went without handling its events meanwhile.
void load_and_save_picture_orvinta(benchmark::State &state)
{
    // 0 to 3 pick the PNG, JPEG and BMP files and the camera photo, in the order the collection
    // wrote them.
    const QString file = pictureCollection().files.at(int(state.range(0)));
    PictureWindow window(QStringLiteral("Danmark"));
    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0;
    // A 1 ms timer can fire only while the event loop runs: the longest gap between its ticks, or
    // from the last tick to the end of Hent and of Gem, is the longest time events went unhandled.
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    std::vector<double> loads, saves;
    for (auto _ : state) {
        clock.start();
        // Each run measures from its own start, so the previous run's last tick does not count.
        lastTick = 0;
        window.answers.nextFiles << file;
        window.form->SpeedButton15Click(); // Hent
        const qint64 loaded = clock.nsecsElapsed();
        longestGap = std::max(longestGap, loaded - lastTick);
        lastTick = loaded;
        window.form->SpeedButton16Click(); // Gem
        const qint64 saved = clock.nsecsElapsed();
        longestGap = std::max(longestGap, saved - lastTick);
        loads.push_back(double(loaded) / 1e6);
        saves.push_back(double(saved - loaded) / 1e6);
    }
    state.counters["load_ms"] = median(loads);
    state.counters["save_ms"] = median(saves);
    state.counters["longest_stall_ms"] = double(longestGap) / 1e6;
    state.counters["errors"] = double(window.answers.requests.size());
}

} // namespace

// Real time is measured because a step waits in the event loop for pictures, time that a CPU clock
// of this thread would not show.
BENCHMARK(browse_with_pictures_orvinta)
    ->Name("browse_with_pictures/orvinta")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The same twin runs twice: rows 1–200 for the Danmark coins here, and rows 241–280 for the camera
// photos below.
BENCHMARK(browse_with_pictures_sqlite)
    ->Name("browse_with_pictures/sqlite")
    ->Args({1, kCoinsWithPreview})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(browse_pictures_without_preview_orvinta)
    ->Name("browse_pictures_without_preview/orvinta")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(browse_camera_photos_orvinta)
    ->Name("browse_camera_photos/orvinta")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(browse_with_pictures_sqlite)
    ->Name("browse_camera_photos/sqlite")
    ->Args({kCoinsWithPreview + kCoinsWithoutPreview + 1, kCoinsWithPhotos})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(load_and_save_picture_orvinta)
    ->Name("load_and_save_png_picture/orvinta")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(load_and_save_picture_orvinta)
    ->Name("load_and_save_jpeg_picture/orvinta")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(load_and_save_picture_orvinta)
    ->Name("load_and_save_bmp_picture/orvinta")
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(load_and_save_picture_orvinta)
    ->Name("load_and_save_jpeg_camera_photo/orvinta")
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace orv::bench
