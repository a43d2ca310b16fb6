/*
 * Writes table files and their blob files byte by byte, so tests can hand the table reader inputs
 * whose content they know. writeTable sizes records from the field list and writes the header that
 * header() lays out. It then fills fixed-size data blocks, encoding each row's fields by type.
 * Values too long for a record's leader go through BlobFile into the .MB file of the same base
 * name. encode turns text into a single-byte code page for names, text fields and text blobs, and
 * bmp with pixelOf builds pictures whose every pixel a test can compute again.
 */
#include "tests/paradoxwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace orv::test::paradox {

namespace {

// Writes v little-endian at byte offset at; the caller must already have sized b so that at + 2
// (at + 4 for put32) fits.
void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}
void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

// One letter with its byte in three code pages; a 0 marks a page with no byte for it, which encode
// writes as '?'.
struct Letter
{
    char16_t ch;
    uchar cp437, cp850, cp865;
};
// The letters of the Nordic and German texts in the DOS code pages.
const Letter kLetters[] = {
    {u'æ', 0x91, 0x91, 0x91}, {u'Æ', 0x92, 0x92, 0x92}, {u'å', 0x86, 0x86, 0x86}, {u'Å', 0x8F, 0x8F, 0x8F},
    {u'ä', 0x84, 0x84, 0x84}, {u'Ä', 0x8E, 0x8E, 0x8E}, {u'ö', 0x94, 0x94, 0x94}, {u'Ö', 0x99, 0x99, 0x99},
    {u'ü', 0x81, 0x81, 0x81}, {u'Ü', 0x9A, 0x9A, 0x9A}, {u'é', 0x82, 0x82, 0x82}, {u'ß', 0xE1, 0xE1, 0xE1},
    {u'ø', 0, 0x9B, 0x9B},    {u'Ø', 0, 0x9D, 0x9D},    {u'½', 0xAB, 0xAB, 0xAB},
};

// Pads the header to a multiple of 0x800 bytes: a used count of 300 becomes 2048 and one of 2049
// becomes 4096. Each field goes in as one type byte and one size byte, so a size must stay under
// 256. The encoded names follow a zero gap of nameLen bytes, then come the field numbers 1 to n
// and the driver name, whose closing zero comes from the zero-filled array.
QByteArray header(const TableDef &t, int recordSize, int blocks, int rows)
{
    const int n = int(t.fields.size());
    const int nameLen = t.version >= 12 ? 261 : 79;
    QByteArray names;
    for (const FieldDef &f : t.fields)
        names += encode(f.name, t.codePage) + '\0';
    const int dataStart = t.version >= 5 ? 0x78 : 0x58;
    int used = dataStart + n * 2 + 4 + n * 4 + nameLen + int(names.size()) + n * 2 + int(t.languageDriver.size()) + 1;
    const int headerSize = (used + 0x7FF) / 0x800 * 0x800;
    QByteArray h(headerSize, '\0');
    put16(h, 0, quint16(recordSize));
    put16(h, 2, quint16(headerSize));
    h[4] = 2; // not keyed
    h[5] = char(t.blockKb);
    put32(h, 6, quint32(rows));
    put16(h, 0x0A, quint16(blocks));
    put16(h, 0x0C, quint16(blocks));
    // This is 1 only when blocks exist, the number writeTable gives its first data block, since it
    // names block b + 2 as the next after block b.
    put16(h, 0x0E, quint16(blocks > 0 ? 1 : 0));
    put16(h, 0x10, quint16(blocks));
    put16(h, 0x21, quint16(n));
    put32(h, 0x25, 0xFF00FF00u);
    h[0x39] = char(t.version);
    if (t.version >= 5) {
        // A 1252 table records 437 here, while encode still writes its text as 1252 bytes.
        put16(h, 0x6A, quint16(t.codePage == 1252 ? 437 : t.codePage));
    }
    int pos = dataStart;
    for (const FieldDef &f : t.fields) {
        h[pos++] = char(f.type);
        h[pos++] = char(f.size);
    }
    pos += 4 + n * 4;
    pos += nameLen;
    std::memcpy(h.data() + pos, names.constData(), size_t(names.size()));
    pos += int(names.size());
    for (int i = 0; i < n; ++i) {
        put16(h, pos, quint16(i + 1));
        pos += 2;
    }
    std::memcpy(h.data() + pos, t.languageDriver.constData(), size_t(t.languageDriver.size()));
    return h;
}

// The blob file, written as it grows: only the open shared block of small
// blobs is held in memory.
struct BlobFile
{
    QFile *file = nullptr;
    // The file's end, where the next append goes. Every append is a whole number of 4096-byte
    // blocks, so each offset handed out is a multiple of 4096.
    qint64 size = 0;
    QByteArray shared; // the open shared block
    qint64 sharedAt = -1; // its offset
    int sharedUsed = 0; // bytes used in it
    // Index of the next free slot in the open shared block, 0 to 63.
    int sharedSlot = 0;

    // Seeks first, because closeShared may have left the position at an earlier block.
    void append(const QByteArray &bytes)
    {
        file->seek(size);
        file->write(bytes);
        size += bytes.size();
    }
    // Writes the held block into the place reserved for it; it does nothing when no block is open,
    // so a second call changes nothing.
    void closeShared()
    {
        if (sharedAt < 0)
            return;
        file->seek(sharedAt);
        file->write(shared);
        sharedAt = -1;
    }

    // Stores a blob, the field's 10 pointer bytes.
    QByteArray store(const QByteArray &blob)
    {
        QByteArray pointer(10, '\0');
        quint32 offsetAndIndex;
        // Blobs up to 2048 bytes share a 4096-byte block in 16-byte units: a 40-byte blob takes
        // (40 + 15) / 16 = 3 units, and its slot records 40 - 32 = 8 bytes used in the last one. A
        // new block opens when none is open, when all 64 slots are taken, or when the blob would
        // run past 4096.
        if (blob.size() <= 2048) {
            const int units = int((blob.size() + 15) / 16);
            if (sharedAt < 0 || sharedSlot >= 64 || sharedUsed + units * 16 > 4096) {
                closeShared();
                sharedAt = size;
                append(QByteArray(4096, '\0')); // its place, written when it is full
                shared = QByteArray(4096, '\0');
                shared[0] = 3;
                put16(shared, 1, 1);
                // 12 + 64 * 5 + 4 = 336, which is 21 units, so the first blob starts at unit 21.
                sharedUsed = 12 + 64 * 5 + 4; // the slot table, to a 16-byte boundary
                sharedSlot = 0;
            }
            std::memcpy(shared.data() + sharedUsed, blob.constData(), size_t(blob.size()));
            const int slot = 12 + sharedSlot * 5;
            // The room check keeps sharedUsed at most 4080 here, so the unit number fits in one
            // byte.
            shared[slot] = char(sharedUsed / 16);
            shared[slot + 1] = char(units);
            put16(shared, slot + 2, 1);
            shared[slot + 4] = char(blob.size() - (units - 1) * 16);
            // sharedAt is a multiple of 4096, so its low 12 bits are free for the slot index.
            offsetAndIndex = quint32(sharedAt) | quint32(sharedSlot);
            sharedUsed += units * 16;
            ++sharedSlot;
        } else {
            const qint64 start = size;
            // A larger blob gets its own run of blocks behind a 9-byte head: 5000 bytes need (5000
            // + 9 + 4095) / 4096 = 2 blocks, padded to 8192. The 0xFF in the low byte, above any
            // slot index, tells this case apart.
            const int blocks = int((blob.size() + 9 + 4095) / 4096);
            QByteArray head(9, '\0');
            head[0] = 2;
            put16(head, 1, quint16(blocks));
            put32(head, 3, quint32(blob.size()));
            put16(head, 7, 1);
            append(head + blob + QByteArray(blocks * 4096 - 9 - blob.size(), '\0'));
            offsetAndIndex = quint32(start) | 0xFF;
        }
        // The pointer holds the offset with the slot or 0xFF, then the blob's length, then a
        // 16-bit 1.
        put32(pointer, 0, offsetAndIndex);
        put32(pointer, 4, quint32(blob.size()));
        put16(pointer, 8, 1);
        return pointer;
    }
};

// Writes the low size bytes of v big-endian with the top bit flipped, so that byte order matches
// signed order: 1 in two bytes becomes 80 01, and -1 (0xFFFF) becomes 7F FF.
void flipped(char *out, quint64 v, int size)
{
    v ^= quint64(1) << (size * 8 - 1);
    for (int i = size - 1; i >= 0; --i) {
        out[i] = char(v & 0xFF);
        v >>= 8;
    }
}

} // namespace

// Gives one byte per UTF-16 unit, so the byte count equals the text length that writeTable
// truncates to the field size. ASCII passes unchanged, and anything the page cannot hold becomes
// '?'.
QByteArray encode(const QString &text, int codePage)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        if (codePage == 1252) {
            // Units below 0x100 are written as their own value.
            out += u < 0x100 ? char(u) : '?';
            continue;
        }
        // The Russian alphabet, А to я without Ё: in 1251 in one run from
        // 0xC0; in 866 А to п from 0x80 and р to я from 0xE0.
        if (codePage == 1251 || codePage == 866) {
            const bool cyrillic = u >= 0x0410 && u <= 0x044F;
            // For р, U+0440, n is 48: 1251 gives 0xF0, and 866 gives 0xE0, the start of its second
            // run.
            const int n = u - 0x0410;
            if (!cyrillic)
                out += '?';
            else if (codePage == 1251)
                out += char(0xC0 + n);
            else
                out += char(n < 48 ? 0x80 + n : 0xE0 + n - 48);
            continue;
        }
        // Pages other than 437 and 850 read the 865 column, whether they are 865 or any unknown
        // number.
        uchar b = 0;
        for (const Letter &l : kLetters) {
            if (l.ch == u)
                b = codePage == 437 ? l.cp437 : codePage == 850 ? l.cp850 : l.cp865;
        }
        out += b ? char(b) : '?';
    }
    return out;
}

QByteArray driverFor(int codePage)
{
    // Any page without its own case, 1252 among them, gets ANSIINTL, the same driver that config()
    // names.
    switch (codePage) {
    case 865:
        return "nordan";
    case 850:
        return "intl850";
    case 437:
        return "intl";
    case 866:
        return "cyrr";
    case 1251:
        return "ancyrr";
    }
    return "ANSIINTL";
}

void writeTable(const QString &path, const TableDef &table, const QList<Row> &rows, int rowsPerBlock)
{
    // Serves the list through the index-based overload.
    writeTable(
        path, table, rows.size(), [&rows](qsizetype i) { return rows.at(i); }, rowsPerBlock);
}

// Fetches rows by index while each block is filled, so only one row is held at a time. The fields
// need a nonzero total size, and one record must fit in a block less its 6-byte head.
void writeTable(const QString &path, const TableDef &t, qsizetype rowCount, const std::function<Row(qsizetype)> &rowAt,
                int rowsPerBlock)
{
    int recordSize = 0;
    bool needsBlobs = false;
    for (const FieldDef &f : t.fields) {
        recordSize += f.size;
        needsBlobs = needsBlobs || f.type == 0x0C || f.type == 0x0D || f.type == 0x10;
    }
    const int blockSize = t.blockKb * 1024;
    // With 2048-byte blocks and 70-byte records, 2042 / 70 = 29 rows fit in a block, so 32 rows
    // take 2 blocks with 3 rows in the second. rowsPerBlock can only lower this count.
    int perBlock = (blockSize - 6) / recordSize;
    if (rowsPerBlock > 0 && rowsPerBlock < perBlock)
        perBlock = rowsPerBlock;
    const int blocks = int((rowCount + perBlock - 1) / perBlock);

    BlobFile blobs;
    const QFileInfo info(path);
    // The blob file shares the table's folder and base name, so MontReg.DB gives MontReg.MB.
    QFile mb(info.dir().filePath(info.completeBaseName() + QStringLiteral(".MB")));
    if (needsBlobs) {
        if (!mb.open(QIODevice::ReadWrite | QIODevice::Truncate))
            throw std::runtime_error("cannot write the blob file");
        blobs.file = &mb;
        // A 4096-byte head block with a 16-bit 1 at offset 1 comes first, so every blob lands at
        // offset 4096 or beyond.
        QByteArray head(4096, '\0');
        put16(head, 1, 1);
        blobs.append(head);
    }
    QFile db(path);
    if (!db.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the table");
    db.write(header(t, recordSize, blocks, int(rowCount)));
    for (int b = 0; b < blocks; ++b) {
        QByteArray block(blockSize, '\0');
        const int first = b * perBlock;
        const int count = int(qMin<qsizetype>(perBlock, rowCount - first));
        // The block head holds the next block's number (0 on the last), this block's index, and
        // the offset of its last record, which is 140 for 3 records of 70 bytes.
        put16(block, 0, quint16(b + 1 < blocks ? b + 2 : 0));
        put16(block, 2, quint16(b));
        put16(block, 4, quint16((count - 1) * recordSize));
        for (int r = 0; r < count; ++r) {
            const Row row = rowAt(first + r);
            char *rec = block.data() + 6 + r * recordSize;
            for (int i = 0; i < t.fields.size(); ++i) {
                const FieldDef &f = t.fields.at(i);
                // A row shorter than the field list, or an empty QVariant, leaves the field's
                // bytes zero; row values beyond the field list are ignored.
                const QVariant v = i < row.size() ? row.at(i) : QVariant();
                if (!v.isValid()) {
                    rec += f.size;
                    continue;
                }
                switch (f.type) {
                case 0x01: {
                    const QByteArray bytes = encode(v.toString(), t.codePage);
                    // Text longer than the field is cut. Shorter text is zero-padded by the block
                    // fill, and text that fills the field has no closing zero.
                    std::memcpy(rec, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), f.size)));
                    break;
                }
                case 0x03:
                    // Values outside the 16-bit range wrap through the casts before flipping.
                    flipped(rec, quint64(quint16(qint16(v.toInt()))), 2);
                    break;
                case 0x04:
                case 0x16:
                    flipped(rec, quint64(quint32(qint32(v.toLongLong()))), 4);
                    break;
                case 0x06: {
                    const double d = v.toDouble();
                    quint64 bits;
                    std::memcpy(&bits, &d, sizeof bits);
                    // Negative doubles have every bit inverted, and the others just get the sign
                    // bit set, so the big-endian bytes sort in numeric order. 1.0 is written as BF
                    // F0 followed by zeros, and -1.0 as 40 0F followed by FF bytes.
                    if (bits & (quint64(1) << 63))
                        bits = ~bits;
                    else
                        bits |= quint64(1) << 63;
                    for (int k = 7; k >= 0; --k) {
                        rec[k] = char(bits & 0xFF);
                        bits >>= 8;
                    }
                    break;
                }
                case 0x09:
                    rec[0] = char(v.toBool() ? 0x81 : 0x80);
                    break;
                case 0x0C:
                case 0x0D:
                case 0x10: {
                    // Text blobs are encoded, other blob types keep their bytes, and type 0x10
                    // gets an 8-byte head that holds its length.
                    QByteArray blob = f.type == 0x0C ? encode(v.toString(), t.codePage) : v.toByteArray();
                    if (f.type == 0x10) {
                        QByteArray head(8, '\0');
                        head[0] = 1;
                        head[3] = 1;
                        put32(head, 4, quint32(blob.size()));
                        blob.prepend(head);
                    }
                    // The first f.size - 10 bytes hold the blob's start and the last 10 hold a
                    // pointer. A blob that fits in the leader records only its length, with no
                    // blob file entry. A 10-byte field such as Billede has no leader, so every
                    // picture goes through the blob file.
                    const int leader = f.size - 10;
                    std::memcpy(rec, blob.constData(), size_t(qMin<qsizetype>(blob.size(), leader)));
                    QByteArray pointer(10, '\0');
                    if (blob.size() <= leader)
                        put32(pointer, 4, quint32(blob.size()));
                    else
                        pointer = blobs.store(blob);
                    std::memcpy(rec + leader, pointer.constData(), 10);
                    break;
                }
                default:
                    // The table and blob files opened so far are left truncated and partly
                    // written.
                    throw std::runtime_error("field type not written by the tests' writer");
                }
                rec += f.size;
            }
        }
        db.write(block);
    }
    db.close();
    // Until this call the last shared block exists only in memory; without it, its small blobs
    // would read as zeros.
    if (needsBlobs)
        blobs.closeShared();
}

// Each layout gives its fields as name, type and size, then the code page and its driver; members
// not listed keep the TableDef defaults.
TableDef montLand(int codePage)
{
    return {{{"Land", 0x01, 30}, {"Enhed1", 0x01, 20}, {"Enhed2", 0x01, 20}, {"Notater", 0x0C, 50}},
            codePage,
            driverFor(codePage)};
}

TableDef montRege(int codePage)
{
    return {{{"Land", 0x01, 30}, {"Regent", 0x01, 40}}, codePage, driverFor(codePage)};
}

TableDef montLege(int codePage)
{
    return {{{"Legering", 0x01, 30}}, codePage, driverFor(codePage)};
}

// The fields are in the order of the rows the fixture program builds; motivSize sets the width of
// Motiv.
TableDef montReg(int codePage, int motivSize)
{
    return {{{"Regnr", 0x04, 4},
             {"Land", 0x01, 30},
             {"Aarstal", 0x06, 8},
             {"Regent", 0x01, 40},
             {"Legering", 0x01, 30},
             {"Jubilaeum", 0x01, 3},
             {"Antal", 0x03, 2},
             {"Paalydende1", 0x01, 10},
             {"Paalydende2", 0x01, 10},
             {"Vaerdi1", 0x01, 2},
             {"Notater1", 0x0C, 40},
             {"Version", 0x01, 40},
             {"Motiv", 0x01, motivSize},
             {"Billede", 0x10, 10},
             {"Billede2", 0x10, 10}},
            codePage,
            driverFor(codePage)};
}

TableDef config()
{
    // Always 1252, whatever code page the other tables use.
    return {{{"H_Main", 0x03, 2}, {"W_Main", 0x03, 2}, {"Sprog", 0x03, 2}}, 1252, "ANSIINTL"};
}

// Gives the ARGB colour a test expects at each position for each depth, or 0 for a depth not
// listed. bmp stores the same values, so a reader's output can be compared pixel for pixel.
unsigned pixelOf(int x, int y, int bits)
{
    switch (bits) {
    case 1:
        return ((x + y) % 2) ? 0xFFFFFFFFu : 0xFF000000u;
    case 4:
        return 0xFF000000u | (unsigned((x + 2 * y) % 16) * 0x111111u);
    case 8:
        return 0xFF000000u | (unsigned((x * 7 + y) % 256) << 8);
    case 16: { // 5 bits a channel, widened as the system's BMP reader does: shifted up
        // For x = 3 and y = 2, red is 3 << 3 = 24 and green is 2 << 3 = 16.
        const unsigned r5 = unsigned(x % 32), g5 = unsigned(y % 32), b5 = unsigned((x + y) % 32);
        return 0xFF000000u | (r5 << 19) | (g5 << 11) | (b5 << 3);
    }
    case 24:
        return 0xFF000000u | (unsigned(x % 256) << 16) | (unsigned(y % 256) << 8) | unsigned((x * y) % 256);
    case 32:
        return 0xFF000000u | (unsigned((x * 3) % 256) << 16) | (unsigned((y * 5) % 256) << 8) | unsigned((x + y) % 256);
    }
    return 0;
}

// Builds an uncompressed bottom-up BMP with a 40-byte info header. Rows are padded to 4 bytes, so
// 5 pixels at 24 bits take (120 + 31) / 32 * 4 = 16 bytes.
QByteArray bmp(int width, int height, int bits)
{
    QList<unsigned> palette;
    if (bits == 1)
        palette = {0xFF000000u, 0xFFFFFFFFu};
    else if (bits == 4)
        for (unsigned i = 0; i < 16; ++i)
            palette << (0xFF000000u | (i * 0x111111u));
    else if (bits == 8)
        for (int i = 0; i < 256; ++i)
            palette << 0u;
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    const int paletteBytes = int(palette.size()) * 4;
    const int offset = 14 + 40 + paletteBytes;
    QByteArray b(offset + rowBytes * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, quint32(b.size()));
    put32(b, 10, quint32(offset));
    put32(b, 14, 40);
    put32(b, 18, quint32(width));
    put32(b, 22, quint32(height));
    put16(b, 26, 1);
    put16(b, 28, quint16(bits));
    put32(b, 34, quint32(rowBytes * height));
    put32(b, 46, quint32(palette.size()));
    // The 256 entries become a green ramp, entry i holding green i, so a pixel's index equals the
    // green byte from pixelOf.
    if (bits == 8)
        for (int i = 0; i < 256; ++i)
            palette[i] = 0xFF000000u | (unsigned(i) << 8);
    for (int i = 0; i < palette.size(); ++i)
        put32(b, 54 + i * 4, palette.at(i) & 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        // y = 0 goes to the last row in the file, because a positive height means bottom-up.
        char *row = b.data() + offset + (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const unsigned p = pixelOf(x, y, bits);
            switch (bits) {
            case 1:
                // 1-bit pixels fill each byte from the high bit, and white sets the bit, matching
                // palette entry 1.
                if (p & 0xFFFFFF)
                    row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
                break;
            case 4: {
                // The gray level divided by 0x11 is the palette index; it goes in the high nibble
                // for even x.
                const unsigned idx = (p & 0xFF) / 0x11;
                row[x / 2] = char(uchar(row[x / 2]) | (x % 2 ? idx : idx << 4));
                break;
            }
            case 8:
                row[x] = char((p >> 8) & 0xFF);
                break;
            case 16: {
                // Red goes in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
                const quint16 v = quint16(((x % 32) << 10) | ((y % 32) << 5) | ((x + y) % 32));
                put16(b, int(row - b.data()) + x * 2, v);
                break;
            }
            case 24:
                // Stored as blue, green, red.
                row[x * 3] = char(p & 0xFF);
                row[x * 3 + 1] = char((p >> 8) & 0xFF);
                row[x * 3 + 2] = char((p >> 16) & 0xFF);
                break;
            case 32:
                put32(b, int(row - b.data()) + x * 4, p & 0xFFFFFF);
                break;
            }
        }
    }
    return b;
}

} // namespace orv::test::paradox
