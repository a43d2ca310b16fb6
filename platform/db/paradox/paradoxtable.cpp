/*
 * Reads table files of this format without writing to them. open() checks the header, readHeader
 * derives the field layout and a 256-entry character table from the language driver, and a
 * companion .MB blob file is opened when one is found. next() follows the chain of data blocks
 * from the header's first block, loading each one with loadBlock and stepping through its records.
 * value() decodes one field of the current record and reaches into the blob file through readBlob
 * for memo and blob types. Damage is not thrown as an error: each problem is collected with its
 * row and field for takeProblems, and reading goes on where it can.
 */
#include "platform/db/paradox/paradoxtable.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

namespace orv::db::paradox {

namespace {

// The largest blob the reader takes into memory. Pictures of a few
// megabytes and memos are far below; a damaged length above it is refused.
constexpr qint64 kMaxBlob = 128 * 1024 * 1024;
// Blocks of the blob file.
constexpr qint64 kBlobBlock = 4096;

// Little-endian: the bytes 0x34 0x12 give 0x1234.
quint16 le16(const char *p)
{
    return quint16(uchar(p[0]) | (uchar(p[1]) << 8));
}
// The same bytes read as a signed value, so 0xFF 0xFF gives -1.
qint16 les16(const char *p)
{
    return qint16(le16(p));
}
quint32 le32(const char *p)
{
    return quint32(uchar(p[0])) | (quint32(uchar(p[1])) << 8) | (quint32(uchar(p[2])) << 16)
           | (quint32(uchar(p[3])) << 24);
}

// A field with every byte zero is blank, and value() leaves it null.
bool allZero(const char *p, int size)
{
    for (int i = 0; i < size; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// Integers and dates are stored big-endian with the sign bit flipped, so
// that they sort as bytes; all zero bytes is a blank value.
quint64 flippedBigEndian(const char *p, int size)
{
    quint64 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | uchar(p[i]);
    // Two bytes 0x80 0x05 give 0x8005, and flipping the top bit gives 5; 0x7F 0xFB give 0x7FFB,
    // flipped to 0xFFFB, which signedOf turns into -5.
    return v ^ (quint64(1) << (size * 8 - 1));
}

// Sign-extends a value of size bytes: 0xFFFB with size 2 has bit 15 set, so the upper bits are
// filled and the result is -5. At 8 bytes the cast alone does the work.
qint64 signedOf(quint64 v, int size)
{
    const int bits = size * 8;
    if (bits < 64 && (v & (quint64(1) << (bits - 1))))
        return qint64(v | (~quint64(0) << bits));
    return qint64(v);
}

// A number (an IEEE double) is stored big-endian; positive numbers have the
// sign bit set, negative ones have every bit inverted.
double numberOf(const char *p)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | uchar(p[i]);
    // A stored positive value has its top bit cleared, giving back the plain bits, so 1.0 stored
    // as 0xBFF0... becomes 0x3FF0...; a negative value is inverted in full.
    if (v & (quint64(1) << 63))
        v &= ~(quint64(1) << 63);
    else
        v = ~v;
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// The language drivers of Paradox and the code page their texts are written
// in. The DOS drivers write the DOS code page of their country, the ANSI
// drivers (the names that start with "an") the Windows code page.
struct Driver
{
    const char *name;
    int codePage;
};
// Driver names are compared in lower case and must match exactly; names not listed here are
// handled by the "ansi" prefix rule or count as unknown.
constexpr Driver kDrivers[] = {
    {"ascii", 437},     {"intl", 437},      {"intl850", 850}, {"nordan", 865},   {"nordan40", 865}, {"swedfin", 437},
    {"spanish", 437},   {"cyrr", 866},      {"czech", 852},   {"hun852dc", 852}, {"polish", 852},   {"slovene", 852},
    {"turk", 857},      {"iceland", 861},   {"ancyrr", 1251}, {"anczech", 1250}, {"anhundc", 1250}, {"anpolish", 1250},
    {"ansislov", 1250}, {"angreek1", 1253}, {"anturk", 1254}, {"hebrew", 862},   {"japan", 932},
};

// The code pages whose texts the reader converts: one byte a character, each
// known to the C library's converters. Texts in any other code page (the
// Asian double-byte ones, or a number that is no code page) are not guessed.
constexpr int kReadableCodePages[] = {437, 737, 775,  850,  852,  855,  857,  860,  861,  862,  863, 865,
                                      866, 869, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};

bool isReadableCodePage(int codePage)
{
    return std::find(std::begin(kReadableCodePages), std::end(kReadableCodePages), codePage)
           != std::end(kReadableCodePages);
}

// The code page of a table from its language driver's name; the DOS code
// page of the header when the table names no driver. A driver we do not
// know is not trusted: `known` is false, and the header's code page is
// given only to be named.
int codePageOf(const QString &driver, int dosCodePage, bool *known)
{
    *known = true;
    // Lower case, so the header's driver name matches in any case.
    const QString name = driver.toLower();
    for (const Driver &d : kDrivers) {
        if (name == QLatin1String(d.name))
            return d.codePage;
    }
    // The ANSI drivers for Western Europe: ANSIINTL, ANSII850, ANSISWFN,
    // ANSISPAN, ANSINOR4...
    if (name.startsWith(QLatin1String("ansi")))
        return 1252;
    *known = name.isEmpty();
    return dosCodePage;
}

// The characters of the 256 byte values of a code page, or nothing when the
// code page cannot be read. The code pages' letters come from the C
// library's converters; a byte they leave free stands for the control
// character of the same number.
std::optional<std::array<char16_t, 256>> charTable(int codePage)
{
    if (!isReadableCodePage(codePage))
        return std::nullopt;
    // Starts from identity, so bytes 0–127 and any high byte the converter cannot map stand for
    // the character of the same number.
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = char16_t(i);
    const QByteArray name = "CP" + QByteArray::number(codePage);
    // iconv is asked for names such as "CP850"; a converter that is not available makes the whole
    // code page unreadable.
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == iconv_t(-1))
        return std::nullopt;
    for (int i = 128; i < 256; ++i) {
        char in = char(i);
        char out[8] = {};
        char *inp = &in;
        char *outp = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        // Resets the converter's state so that each byte is converted on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // A byte is taken only when it converts to exactly one UTF-16 unit, that is two output
        // bytes; failures and longer results keep the identity entry.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == sizeof out - 2)
            table[size_t(i)] = char16_t(uchar(out[0]) | (uchar(out[1]) << 8));
    }
    iconv_close(cd);
    return table;
}

// Looks in the table's directory, hidden files included, for the base name plus ".mb" in any case,
// so COINS.DB finds coins.MB; returns empty when there is none.
QString blobFileOf(const QString &path)
{
    const QFileInfo info(path);
    const QString wanted = info.completeBaseName() + QStringLiteral(".mb");
    const QDir dir = info.dir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

} // namespace

// Reads the first 0x58 bytes and accepts the file only if its values are plausible: a declared
// header at least that long, file type 0 or 2, a block size of 1 to 32 KiB, version 3 to 15 and 1
// to 255 fields.
bool Table::isParadoxTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(0x58);
    if (head.size() < 0x58)
        return false;
    const char *h = head.constData();
    const int recordSize = le16(h);
    const int headerSize = le16(h + 2);
    const int fileType = uchar(h[4]);
    const int maxTableSize = uchar(h[5]);
    const int numFields = les16(h + 0x21);
    const int version = uchar(h[0x39]);
    return recordSize > 0 && headerSize >= 0x58 && (fileType == 0 || fileType == 2) && maxTableSize >= 1
           && maxTableSize <= 32 && version >= 3 && version <= 15 && numFields > 0 && numFields <= 255;
}

bool Table::open(const QString &path, QString *error)
{
    // Each failure stores its message and closes both files, so a failed open leaves nothing open.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        m_file.close();
        m_blobFile.close();
        return false;
    };
    m_path = path;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open the file: %1").arg(m_file.errorString()));
    m_fileSize = m_file.size();
    if (!isParadoxTable(path))
        return fail(QStringLiteral("not a Paradox table"));
    // The header size at offset 2 says how many bytes the full header read needs.
    const QByteArray start = m_file.read(4);
    const int headerSize = le16(start.constData() + 2);
    if (headerSize > m_fileSize)
        return fail(QStringLiteral("the file ends inside its header (%1 of %2 bytes)").arg(m_fileSize).arg(headerSize));
    m_file.seek(0);
    const QByteArray head = m_file.read(headerSize);
    if (head.size() != headerSize)
        return fail(QStringLiteral("the header cannot be read"));
    // readHeader has already stored its message; the blob file is not open yet, so only the table
    // file needs closing.
    if (!readHeader(head, error)) {
        m_file.close();
        return false;
    }

    // The blob file is optional, and a failure to open it is silent here; it is reported below
    // only when a field needs it.
    const QString blobPath = blobFileOf(path);
    if (!blobPath.isEmpty()) {
        m_blobFile.setFileName(blobPath);
        if (m_blobFile.open(QIODevice::ReadOnly))
            m_blobFileSize = m_blobFile.size();
    }
    bool needsBlobs = false;
    for (const Field &f : std::as_const(m_fields)) {
        if (f.type == Memo || f.type == Blob || f.type == FormattedMemo || f.type == Ole || f.type == Graphic)
            needsBlobs = true;
    }
    // open still succeeds; row 0 marks a problem of the whole table.
    if (needsBlobs && !m_blobFile.isOpen())
        problem(0, {},
                QStringLiteral("the blob file (%1.MB) is missing or cannot be read; memos and pictures longer "
                               "than what the table itself holds are lost")
                    .arg(QFileInfo(path).completeBaseName()));
    return true;
}

bool Table::readHeader(const QByteArray &head, QString *error)
{
    // Unlike open's version, this one leaves the files alone; open closes them when readHeader
    // fails.
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const char *h = head.constData();
    const int size = int(head.size());
    m_recordSize = le16(h);
    m_headerSize = le16(h + 2);
    const int fileType = uchar(h[4]);
    // The header gives the block size in KiB: 2 means 2048 bytes.
    m_blockSize = uchar(h[5]) * 0x400;
    m_declaredRows = le32(h + 6);
    m_firstBlock = le16(h + 0x0E);
    const int numFields = les16(h + 0x21);
    const int version = uchar(h[0x39]);
    const quint32 encryption = le32(h + 0x25);

    int dosCodePage = 0;
    int pos = 0x58;
    // Version 5 and later headers are longer: the field list starts at 0x78 instead of 0x58, and
    // the DOS code page is present.
    if (version >= 5) {
        if (size < 0x78)
            return fail(QStringLiteral("the header is too short"));
        dosCodePage = le16(h + 0x6A);
        if (encryption == 0xFF00FF00u && le32(h + 0x5C) != 0)
            return fail(QStringLiteral("the table is protected by a password"));
        pos = 0x78;
    }
    // Any encryption word other than 0 or 0xFF00FF00 refuses the table.
    if (encryption != 0 && encryption != 0xFF00FF00u)
        return fail(QStringLiteral("the table is protected by a password"));

    // Field types and sizes.
    if (pos + numFields * 2 > size)
        return fail(QStringLiteral("the field list does not fit in the header"));
    int offset = 0;
    m_fields.clear();
    for (int i = 0; i < numFields; ++i) {
        Field f;
        f.type = uchar(h[pos + i * 2]);
        f.size = uchar(h[pos + i * 2 + 1]);
        // A Bcd field always takes 17 bytes, whatever size the header states.
        if (f.type == Bcd)
            f.size = 17;
        if (f.size == 0 || f.type == 0 || f.type > Bytes)
            return fail(QStringLiteral("field %1 has no size or an unknown type (0x%2)")
                            .arg(i + 1)
                            .arg(f.type, 2, 16, QLatin1Char('0')));
        // Offsets add up in field order: sizes 10, 4 and 8 give offsets 0, 10 and 14 and a 22-byte
        // record.
        f.offset = offset;
        offset += f.size;
        m_fields.append(f);
    }
    // The sizes must sum to the record size, and a record must fit in a block after its 6-byte
    // block header.
    if (offset != m_recordSize || m_recordSize <= 0 || m_recordSize > m_blockSize - 6)
        return fail(QStringLiteral("the field sizes do not add up to the record size"));
    pos += numFields * 2;
    // The table name's pointer, the field names' pointers, the table name.
    pos += 4;
    // File types 0 and 2 carry a 4-byte pointer per field; then the table name takes 261 bytes
    // from version 12 on and 79 bytes before.
    if (fileType == 0 || fileType == 2)
        pos += numFields * 4;
    pos += version >= 12 ? 261 : 79;
    // The field names, each ended by a zero byte.
    for (int i = 0; i < numFields; ++i) {
        const int end = int(head.indexOf('\0', pos));
        if (pos >= size || end < 0)
            return fail(QStringLiteral("the field names do not fit in the header"));
        m_fields[i].name = QString::fromLatin1(h + pos, end - pos);
        pos = end + 1;
    }
    // The field numbers, then the language driver's name.
    pos += numFields * 2;
    // The driver name is optional; it is taken only when it is at most 32 bytes, and a missing
    // terminator means it runs to the end of the header.
    if (pos < size) {
        const int end = int(head.indexOf('\0', pos));
        const int stop = end < 0 ? size : end;
        if (stop - pos <= 32)
            m_languageDriver = QString::fromLatin1(h + pos, stop - pos);
    }
    bool knownDriver = true;
    m_codePage = codePageOf(m_languageDriver, dosCodePage, &knownDriver);
    const std::optional<std::array<char16_t, 256>> chars
        = knownDriver ? charTable(m_codePage) : std::optional<std::array<char16_t, 256>>();
    m_textsReadable = chars.has_value();
    if (m_textsReadable) {
        m_chars = *chars;
    } else {
        // Names and texts stay readable as far as they are ASCII; every
        // other byte becomes the replacement character, so nothing passes
        // for a letter it is not.
        for (int i = 0; i < 256; ++i)
            m_chars[size_t(i)] = i < 128 ? char16_t(i) : char16_t(0xFFFD);
        problem(0, {},
                QStringLiteral("the texts are written in %1, which cannot be read; they are not converted")
                    .arg(codePageName()));
    }
    for (Field &f : m_fields)
        f.name = decodeText(f.name.toLatin1().constData(), f.name.size());

    const qint64 dataSize = m_fileSize - m_headerSize;
    // Rounds up, so 5000 data bytes in 2048-byte blocks count as 3 blocks, the last one partial.
    m_physicalBlocks = dataSize <= 0 ? 0 : int((dataSize + m_blockSize - 1) / m_blockSize);
    // Indexed by block number, from 1 to m_physicalBlocks; entry 0 is unused.
    m_visited = QList<bool>(m_physicalBlocks + 1, false);
    // -1 makes the first next() start at the header's first block.
    m_nextBlock = -1;
    m_rowNumber = 0;
    return true;
}

int Table::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // The first name that matches wins, case ignored; -1 when none matches.
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Table::problem(int row, const QString &field, const QString &message)
{
    m_problems.append(Problem{row, field, message});
}

QList<Problem> Table::takeProblems()
{
    QList<Problem> taken;
    // Swapping leaves the stored list empty, so each problem is handed out once.
    taken.swap(m_problems);
    return taken;
}

bool Table::loadBlock(int block)
{
    // Blocks are numbered from 1 right after the header: with a 2048-byte header and 2048-byte
    // blocks, block 3 starts at 6144.
    const qint64 start = m_headerSize + qint64(block - 1) * m_blockSize;
    // Cleared first, so a failed load leaves no records to step through.
    m_data.clear();
    m_recordsInBlock = 0;
    m_recordInBlock = -1;
    if (!m_file.seek(start)) {
        problem(m_rowNumber + 1, {}, QStringLiteral("data block %1 cannot be read").arg(block));
        m_rowsLost = true;
        return false;
    }
    m_data = m_file.read(m_blockSize);
    if (m_data.size() < 6) {
        problem(m_rowNumber + 1, {}, QStringLiteral("data block %1 is cut off by the end of the file").arg(block));
        m_rowsLost = true;
        return false;
    }
    const char *d = m_data.constData();
    const int next = le16(d);
    // The word at offset 4 is the byte offset of the last record: 44 with 22-byte records means 3
    // records, and -22 means an empty block.
    const int addDataSize = les16(d + 4);
    const int capacity = (m_blockSize - 6) / m_recordSize;
    int records = -1;
    if (addDataSize == -m_recordSize)
        records = 0;
    else if (addDataSize >= 0 && addDataSize % m_recordSize == 0 && addDataSize / m_recordSize < capacity)
        records = addDataSize / m_recordSize + 1;
    // A count that cannot be read drops only this block's rows; the next-block link is still kept,
    // so the walk goes on.
    if (records < 0) {
        problem(m_rowNumber + 1, {},
                QStringLiteral("data block %1 is damaged: its number of rows cannot be read; its rows are lost")
                    .arg(block));
        records = 0;
    }
    // Counts the records the read actually holds: 50 bytes after the header hold (50 - 6) / 22 = 2
    // records of 22 bytes.
    const int whole = int((m_data.size() - 6) / m_recordSize);
    if (whole < records) {
        problem(m_rowNumber + 1 + whole, {},
                QStringLiteral("data block %1 is cut off by the end of the file: %2 of its %3 rows are lost")
                    .arg(block)
                    .arg(records - whole)
                    .arg(records));
        m_rowsLost = true;
        records = whole;
    }
    m_recordsInBlock = records;
    m_nextBlock = next;
    return true;
}

bool Table::next()
{
    if (!m_file.isOpen())
        return false;
    while (true) {
        // m_block is 0 before the first block and after the end, so this branch never steps
        // through stale data.
        if (m_block != 0 && m_recordInBlock + 1 < m_recordsInBlock) {
            ++m_recordInBlock;
            ++m_rowNumber;
            return true;
        }
        int block;
        if (m_nextBlock < 0)
            block = m_firstBlock;
        else
            block = m_nextBlock;
        // Cleared before the load, so a block that fails to load leaves 0 as the next block, and
        // the walk ends on the next pass.
        m_nextBlock = 0;
        if (block == 0) {
            // On a normal end the count read is checked against the header; when rows were already
            // reported lost, the mismatch is not reported again.
            if (m_rowNumber != m_declaredRows && !m_rowsLost)
                problem(0, {},
                        QStringLiteral("the header declares %1 rows but only %2 could be read")
                            .arg(m_declaredRows)
                            .arg(m_rowNumber));
            m_block = 0;
            m_recordsInBlock = 0;
            return false;
        }
        if (block > m_physicalBlocks) {
            problem(m_rowNumber + 1, {},
                    QStringLiteral("data block %1 lies beyond the end of the file; the rows from there on are lost "
                                   "(the header declares %2 rows, %3 were read)")
                        .arg(block)
                        .arg(m_declaredRows)
                        .arg(m_rowNumber));
            m_rowsLost = true;
            m_block = 0;
            m_recordsInBlock = 0;
            return false;
        }
        // A block met twice means the chain loops, and stopping here keeps next() from cycling for
        // ever.
        if (m_visited.at(block)) {
            problem(m_rowNumber + 1, {},
                    QStringLiteral("the chain of data blocks runs back to block %1; the walk ends there").arg(block));
            m_rowsLost = true;
            m_block = 0;
            m_recordsInBlock = 0;
            return false;
        }
        m_visited[block] = true;
        m_block = block;
        loadBlock(block);
    }
}

QString Table::decodeText(const char *data, qsizetype size) const
{
    // One character per byte, each taken from the table built by readHeader.
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(m_chars[uchar(data[i])]);
    return text;
}

std::optional<QString> Table::decode(const QByteArray &bytes, int codePage)
{
    // Builds the character table for any code page on request, without a table object; nullopt
    // when that code page cannot be read.
    const std::optional<std::array<char16_t, 256>> table = charTable(codePage);
    if (!table)
        return std::nullopt;
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar((*table)[uchar(bytes.at(i))]);
    return text;
}

QString Table::codePageName() const
{
    const QString page
        = m_codePage > 0 ? QStringLiteral("code page %1").arg(m_codePage) : QStringLiteral("an unknown code page");
    if (m_languageDriver.isEmpty())
        return page;
    return QStringLiteral("%1 (language driver \"%2\")").arg(page, m_languageDriver);
}

QByteArray Table::readBlob(const Field &field, const char *data, bool *ok)
{
    *ok = false;
    // The last 10 bytes of a blob field point into the blob file; the bytes before them, the
    // leader, hold the start of the value, so a 42-byte field has a 32-byte leader.
    const int leader = field.size - 10;
    const char *pointer = data + leader;
    const quint32 offsetAndIndex = le32(pointer);
    const quint32 length = le32(pointer + 4);
    // The low byte is the slot index; the upper 24 bits are the block's offset, always a multiple
    // of 256.
    const int index = int(offsetAndIndex & 0xFF);
    const qint64 offset = offsetAndIndex & 0xFFFFFF00u;
    if (length == 0) {
        *ok = true;
        return {};
    }
    // Offset 0 means the value lives only in the leader; it is accepted only if it fits there.
    if (offset == 0) {
        // The whole value sits in the leader.
        if (qint64(length) > leader) {
            problem(m_rowNumber, field.name,
                    QStringLiteral("the field claims %1 bytes but points to no blob").arg(length));
            return {};
        }
        *ok = true;
        return QByteArray(data, length);
    }
    if (!m_blobFile.isOpen()) {
        problem(m_rowNumber, field.name,
                QStringLiteral("the value (%1 bytes) lies in the missing blob file").arg(length));
        return {};
    }
    // kMaxBlob bounds the memory taken, and the 12-byte block header must lie inside the file.
    if (qint64(length) > kMaxBlob || offset + 12 > m_blobFileSize) {
        problem(m_rowNumber, field.name,
                QStringLiteral("the value points outside the blob file (offset %1, %2 bytes)").arg(offset).arg(length));
        return {};
    }
    if (!m_blobFile.seek(offset)) {
        problem(m_rowNumber, field.name, QStringLiteral("the blob file cannot be read"));
        return {};
    }
    const QByteArray blockHead = m_blobFile.read(12);
    if (blockHead.size() < 12) {
        problem(m_rowNumber, field.name, QStringLiteral("the blob file is cut off"));
        return {};
    }
    const int type = uchar(blockHead.at(0));
    qint64 start = 0;
    if (type == 2) {
        // A blob of its own: 9 bytes of block header, then the value.
        const quint32 stored = le32(blockHead.constData() + 3);
        // A block of its own must have index 0xFF and store the same length as the field, or the
        // field and the block disagree.
        if (index != 0xFF || stored != length) {
            problem(m_rowNumber, field.name,
                    QStringLiteral("the blob block at %1 does not match the field (length %2, block says %3)")
                        .arg(offset)
                        .arg(length)
                        .arg(stored));
            return {};
        }
        start = offset + 9;
    } else if (type == 3) {
        // A block shared by small blobs: a table of 64 slots of 5 bytes
        // (offset and length in 16-byte units, modification number, length
        // modulo 16) after 12 bytes of block header.
        if (index >= 64 || !m_blobFile.seek(offset + 12 + index * 5)) {
            problem(m_rowNumber, field.name,
                    QStringLiteral("the blob slot %1 at %2 does not exist").arg(index).arg(offset));
            return {};
        }
        const QByteArray slot = m_blobFile.read(5);
        if (slot.size() < 5) {
            problem(m_rowNumber, field.name, QStringLiteral("the blob file is cut off"));
            return {};
        }
        // Slot bytes 0, 1 and 4 give the start, the size in 16-byte units and the length modulo
        // 16: values 3, 2 and 5 give start offset + 48 and a length of 21. A unit count of 0 marks
        // a free slot.
        const int units = uchar(slot.at(1));
        const qint64 stored = units == 0 ? -1 : qint64(units - 1) * 16 + uchar(slot.at(4));
        start = offset + qint64(uchar(slot.at(0))) * 16;
        // The slot must state the field's length and end inside its 4096-byte block.
        if (stored != qint64(length) || start + length > offset + kBlobBlock) {
            problem(m_rowNumber, field.name,
                    QStringLiteral("the blob slot %1 at %2 does not match the field (length %3)")
                        .arg(index)
                        .arg(offset)
                        .arg(length));
            return {};
        }
    } else {
        problem(m_rowNumber, field.name,
                QStringLiteral("the value points to a blob block of type %1 at %2, which holds no value")
                    .arg(type)
                    .arg(offset));
        return {};
    }
    // Checked here so that a short read at the end of the file is reported as a cut-off value.
    if (start + qint64(length) > m_blobFileSize) {
        problem(m_rowNumber, field.name,
                QStringLiteral("the blob file ends inside the value (%1 bytes at %2)").arg(length).arg(start));
        return {};
    }
    if (!m_blobFile.seek(start)) {
        problem(m_rowNumber, field.name, QStringLiteral("the blob file cannot be read"));
        return {};
    }
    QByteArray bytes = m_blobFile.read(length);
    if (bytes.size() != qint64(length)) {
        problem(m_rowNumber, field.name, QStringLiteral("the blob file cannot be read"));
        return {};
    }
    *ok = true;
    return bytes;
}

Value Table::value(int index)
{
    Value v;
    // An unknown index, or no current record (before the first next() or after the end), gives a
    // null Value; blank stored values stay null too.
    if (index < 0 || index >= m_fields.size() || m_block == 0 || m_recordInBlock < 0)
        return v;
    const Field &f = m_fields.at(index);
    // The record lies after the block's 6-byte header, at recordInBlock times the record size, and
    // the field at its offset within it.
    const char *record = m_data.constData() + 6 + qsizetype(m_recordInBlock) * m_recordSize;
    const char *p = record + f.offset;
    switch (f.type) {
    case Alpha: {
        // Text runs to the first zero byte or the field's end; an empty text stays null.
        int n = 0;
        while (n < f.size && p[n] != 0)
            ++n;
        if (n > 0) {
            v.kind = Value::Kind::Text;
            v.text = decodeText(p, n);
        }
        return v;
    }
    case ShortInt:
    case LongInt:
    case AutoInc:
        // flippedBigEndian holds at most 8 bytes, so a wider integer is reported and left null.
        if (f.size > 8) {
            problem(m_rowNumber, f.name, QStringLiteral("the whole number has %1 bytes, more than it can").arg(f.size));
            return v;
        }
        if (!allZero(p, f.size)) {
            v.kind = Value::Kind::Integer;
            v.integer = signedOf(flippedBigEndian(p, f.size), f.size);
        }
        return v;
    case Number:
    case Currency:
        if (f.size == 8 && !allZero(p, 8)) {
            v.kind = Value::Kind::Number;
            v.number = numberOf(p);
        }
        return v;
    case Logical:
        if (p[0] != 0) {
            v.kind = Value::Kind::Logical;
            // Any non-zero byte is a value, and its low seven bits decide it: 0x81 is true, 0x80
            // is false.
            v.logical = (uchar(p[0]) & 0x7F) != 0;
        }
        return v;
    case Date:
        if (f.size == 4 && !allZero(p, 4)) {
            const qint64 days = signedOf(flippedBigEndian(p, 4), 4);
            v.kind = Value::Kind::Text;
            // The stored day count plus the constant is handed to QDate::fromJulianDay, and the
            // result is given as ISO date text.
            v.text = QDate::fromJulianDay(days + 1721425).toString(Qt::ISODate);
        }
        return v;
    case Time:
        if (f.size == 4 && !allZero(p, 4)) {
            const qint64 ms = signedOf(flippedBigEndian(p, 4), 4);
            v.kind = Value::Kind::Text;
            // Milliseconds since midnight, so 3600000 gives "01:00:00".
            v.text = QTime::fromMSecsSinceStartOfDay(int(ms)).toString(Qt::ISODate);
        }
        return v;
    case Timestamp:
        if (f.size == 8 && !allZero(p, 8)) {
            v.kind = Value::Kind::Number;
            // A timestamp stays a raw number; it is not converted to a date.
            v.number = numberOf(p);
        }
        return v;
    case Bytes:
        if (!allZero(p, f.size)) {
            v.kind = Value::Kind::Bytes;
            v.bytes = QByteArray(p, f.size);
        }
        return v;
    case Memo:
    case FormattedMemo:
    case Blob:
    case Ole:
    case Graphic: {
        if (f.size < 10) {
            problem(m_rowNumber, f.name, QStringLiteral("the field is too small to hold a blob pointer"));
            return v;
        }
        bool ok = false;
        QByteArray bytes = readBlob(f, p, &ok);
        // A failed or empty blob read gives a null value; readBlob has already recorded any
        // problem.
        if (!ok || bytes.isEmpty())
            return v;
        if (f.type == Memo || f.type == FormattedMemo) {
            // A memo may end in a zero byte.
            qsizetype n = bytes.size();
            // Trailing zero bytes are trimmed before decoding, so they never show as characters.
            while (n > 0 && bytes.at(n - 1) == 0)
                --n;
            v.kind = Value::Kind::Text;
            v.text = decodeText(bytes.constData(), n);
            return v;
        }
        if (f.type == Graphic) {
            // A picture: 01 00 00 01, the size of the picture file, then the file.
            static const char tag[] = {1, 0, 0, 1};
            // The 8-byte header must hold the tag and exactly the size of the bytes after it; only
            // then is it stripped, leaving the picture file itself.
            if (bytes.size() < 8 || std::memcmp(bytes.constData(), tag, 4) != 0
                || le32(bytes.constData() + 4) != quint32(bytes.size() - 8)) {
                problem(m_rowNumber, f.name,
                        QStringLiteral("the picture lacks the graphic header (01 00 00 01 and its size)"));
                return v;
            }
            bytes.remove(0, 8);
        }
        v.kind = Value::Kind::Bytes;
        v.bytes = std::move(bytes);
        return v;
    }
    default:
        // Bcd and any other type without a case here is reported and stays null.
        problem(m_rowNumber, f.name,
                QStringLiteral("the field type 0x%1 is not read").arg(f.type, 2, 16, QLatin1Char('0')));
        return v;
    }
}

} // namespace orv::db::paradox
