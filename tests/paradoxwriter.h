#pragma once

// A small writer of Paradox tables for the tests: a ".DB" data file and, for
// memos and pictures, its ".MB" blob file, laid out as the format prescribes
// (header, field list, names, language driver; chained data blocks; blobs in
// the field's leader, in shared blocks of small blobs, or in blocks of their
// own). It writes only what the tests need and is written from the format's
// description, with its own code-page tables, so the reader is checked
// against an independent encoder.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace orv::test::paradox {

struct FieldDef
{
    QString name;
    quint8 type = 0x01; // the format's field type (0x01 alpha, 0x03 short, ...)
    int size = 0;
};

struct TableDef
{
    QList<FieldDef> fields;
    int codePage = 1252; // 1252, 437, 850, 865, 866 or 1251: how texts are written
    QByteArray languageDriver = "ANSIINTL";
    int blockKb = 2; // data block size in kilobytes
    int version = 12; // the header's file version
};

// A cell: an invalid QVariant is blank; QString text (alpha and memo);
// int/qlonglong an integer; double a number; bool a logical; QByteArray the
// bytes of a binary field, or the picture file of a graphic field (the
// writer puts the graphic header in front).
using Row = QList<QVariant>;

// Writes `path` (".DB") and, when a field needs one, the ".MB" beside it.
// `rowsPerBlock` limits the rows per data block (0: as many as fit).
void writeTable(const QString &path, const TableDef &table, const QList<Row> &rows, int rowsPerBlock = 0);
// The same with rows made one at a time, so a large table is written in
// little memory.
void writeTable(const QString &path, const TableDef &table, qsizetype rowCount,
                const std::function<Row(qsizetype)> &rowAt, int rowsPerBlock = 0);

// Text in one of the code pages, with the tests' own table of the letters
// that matter here; other characters outside ASCII become "?".
QByteArray encode(const QString &text, int codePage);

// The language driver the original program's tables carry for a code page.
QByteArray driverFor(int codePage);

// The five tables shaped as the program's own, with their field types.
TableDef montLand(int codePage);
TableDef montRege(int codePage);
TableDef montLege(int codePage);
TableDef montReg(int codePage, int motivSize = 60);
TableDef config();

// BMP files written by hand: 1, 4, 8, 16, 24 and 32 bits per pixel, the
// pixel at (x, y) given by pixelOf(x, y, bits) (palette depths use a palette
// that holds exactly these colours; 16 bits are 5 a channel, shifted up).
QByteArray bmp(int width, int height, int bits);
unsigned pixelOf(int x, int y, int bits); // 0xAARRGGBB

} // namespace orv::test::paradox
