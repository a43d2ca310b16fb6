// orv_paradox_fixture FOLDER [CODE_PAGE [LANGUAGE]]: writes a sample
// collection in Paradox tables (the tests' writer) into FOLDER, for trying the
// conversion by hand: eight countries with their regents, the alloys, and
// about thirty coins with BMP pictures of both sides.

#include "collection/generator.h"
#include "tests/paradoxwriter.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace pw = orv::test::paradox;

namespace {

// Turns PNG bytes into BMP bytes, since the RGB888 copy has no alpha: transparent parts are
// blended onto white, and with eightBits the result is cut down to a palette image.
QByteArray bmpOf(const QByteArray &png, bool eightBits)
{
    QImage image = QImage::fromData(png);
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb c = argb.pixel(x, y);
                const int a = qAlpha(c);
                // Each channel is mixed with white by its alpha: a red of 200 at alpha 128 gives
                // (200*128 + 255*127)/255 = 227. An opaque pixel keeps its colour and a clear one
                // turns white.
                flat.setPixel(x, y,
                              qRgb((qRed(c) * a + 255 * (255 - a)) / 255, (qGreen(c) * a + 255 * (255 - a)) / 255,
                                   (qBlue(c) * a + 255 * (255 - a)) / 255));
            }
    }
    if (eightBits)
        flat = flat.convertToFormat(QImage::Format_Indexed8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    flat.save(&buffer, "BMP");
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    // The offscreen platform lets the GUI application start without a display; a platform the
    // caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: orv_paradox_fixture FOLDER [CODE_PAGE [LANGUAGE]]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Defaults to 865. An argument that is not a number reads as 0, which encode treats like 865
    // for accented letters and driverFor sends to its fallback driver.
    const int cp = argc > 2 ? QByteArray(argv[2]).toInt() : 865;
    // Defaults to -1; it goes into the third column of Config.DB.
    const int language = argc > 3 ? QByteArray(argv[3]).toInt() : -1;
    QDir().mkpath(folder);
    const QDir dir(folder);

    struct Country
    {
        const char *land, *unit1, *unit2;
        QStringList regents;
    };
    const QList<Country> countries = {
        {"Danmark", "Krone", "Øre", {"Christian IX", "Frederik VIII", "Christian X", "Frederik IX", "Margrethe II"}},
        {"Sverige", "Krona", "Öre", {"Oscar II", "Gustaf V", "Gustaf VI Adolf"}},
        {"Norge", "Krone", "Øre", {"Haakon VII", "Olav V", "Harald V"}},
        {"Færøerne", "Króna", "Oyra", {"Christian X"}},
        {"Island", "Króna", "Eyrir", {"Christian X"}},
        {"Tyskland", "Mark", "Pfennig", {"Wilhelm II"}},
        {"Østrig", "Krone", "Heller", {"Franz Joseph I"}},
        {"Ålandsøerne", "Mark", "Penni", {"Nikolaj II"}},
    };
    // Each country gets one land row, whose notes text is longer than the 40-byte leader of
    // Notater and so goes to the blob file. Each country and regent pair gets one regent row,
    // sixteen in all.
    QList<pw::Row> lande, regenter;
    for (const Country &c : countries) {
        lande << pw::Row{c.land, c.unit1, c.unit2,
                         QString("Mønter fra %1, samlet siden 1978. Købt på møntauktioner i "
                                 "Århus og København.")
                             .arg(c.land)};
        for (const QString &r : c.regents)
            regenter << pw::Row{c.land, r};
    }
    const QStringList alloys = {"Sølv", "Kobber", "Bronze", "Nikkel", "Guld", "Aluminiumbronze"};
    QList<pw::Row> legeringer;
    for (const QString &a : alloys)
        legeringer << pw::Row{a};
    QList<pw::Row> coins;
    int regnr = 0;
    // Countries, regents, alloys and values cycle by index. For i = 9 that is Sverige, Oscar II,
    // Nikkel, year 1875 + 333 % 130 = 1948, value "10", and, since i is odd, the unit Öre.
    for (int i = 0; i < 32; ++i) {
        const Country &c = countries.at(i % countries.size());
        const QString regent = c.regents.at(i % c.regents.size());
        const QString alloy = alloys.at(i % alloys.size());
        const int year = 1875 + (i * 37) % 130;
        const QString value = QStringList{"1", "2", "5", "10", "25", "1/2"}.at(i % 6);
        orv::collection::CoinArt art{c.land, regent, alloy, year, value, i % 2 ? c.unit2 : c.unit1};
        // Values follow the montReg fields in order, and an empty QVariant leaves a field zero.
        // Even coins put their value in Paalydende1 and odd ones in Paalydende2, matching the unit
        // above. Coins 6, 13, 20 and 27 get no pictures, and every third coin's first picture is
        // an 8-bit BMP.
        coins << pw::Row{++regnr,
                         c.land,
                         double(year),
                         regent,
                         alloy,
                         i % 5 ? "Nej" : "Ja",
                         1 + i % 3,
                         i % 2 ? QVariant() : QVariant(value),
                         i % 2 ? QVariant(value) : QVariant(),
                         QStringList{"0", "01", "1+", "1", "1-"}.at(i % 5),
                         i % 3 ? QVariant()
                               : QVariant(QString("Fundet i skuffe hos bedstefar; lille ridse på bagsiden.")),
                         i % 4 ? QVariant() : QVariant("Stort årstal"),
                         QString("Løve med krone og %1").arg(c.land),
                         i % 7 == 6 ? QVariant() : QVariant(bmpOf(orv::collection::drawCoinPng(art, true), i % 3 == 0)),
                         i % 7 == 6 ? QVariant() : QVariant(bmpOf(orv::collection::drawCoinPng(art, false), false))};
    }
    // A table with a text-blob or picture field also gets a .MB file beside it, here MontLand.MB
    // and MontReg.MB.
    pw::writeTable(dir.filePath("MontLand.DB"), pw::montLand(cp), lande);
    pw::writeTable(dir.filePath("MontRege.DB"), pw::montRege(cp), regenter);
    pw::writeTable(dir.filePath("MontLege.DB"), pw::montLege(cp), legeringer);
    pw::writeTable(dir.filePath("MontReg.DB"), pw::montReg(cp), coins);
    // Config.DB is written in code page 1252 whatever cp is; its one row holds 768, 1024 and the
    // language number.
    pw::writeTable(dir.filePath("Config.DB"), pw::config(), {{768, 1024, language}});
    std::printf("orv_paradox_fixture: %lld coins in Paradox tables (code page %d) in %s\n", qint64(coins.size()), cp,
                qPrintable(dir.absolutePath()));
    return 0;
}
