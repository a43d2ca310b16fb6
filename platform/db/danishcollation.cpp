#include "platform/db/danishcollation.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace orv::db {

namespace {

// Reads one UTF-8 code point; a broken sequence yields its first byte.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int more = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        more = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3;
        cp = c & 0x07;
    } else {
        return c;
    }
    if (end - p < more)
        return c;
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += more;
    return cp;
}

constexpr char32_t kAE = U'z' + 1;
constexpr char32_t kOE = U'z' + 2;
constexpr char32_t kAA = U'z' + 3;

// The primary weight of a code point.
char32_t weight(char32_t c)
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    switch (c) {
    case U'Æ':
    case U'æ':
    case U'Ä':
    case U'ä':
        return kAE;
    case U'Ø':
    case U'ø':
    case U'Ö':
    case U'ö':
        return kOE;
    case U'Å':
    case U'å':
        return kAA;
    case U'À':
    case U'Á':
    case U'Â':
    case U'Ã':
    case U'à':
    case U'á':
    case U'â':
    case U'ã':
        return U'a';
    case U'Ç':
    case U'ç':
        return U'c';
    case U'È':
    case U'É':
    case U'Ê':
    case U'Ë':
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
        return U'e';
    case U'Ì':
    case U'Í':
    case U'Î':
    case U'Ï':
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
        return U'i';
    case U'Ñ':
    case U'ñ':
        return U'n';
    case U'Ò':
    case U'Ó':
    case U'Ô':
    case U'Õ':
    case U'ò':
    case U'ó':
    case U'ô':
    case U'õ':
        return U'o';
    case U'Ù':
    case U'Ú':
    case U'Û':
    case U'ù':
    case U'ú':
    case U'û':
        return U'u';
    case U'Ü':
    case U'ü':
    case U'Ý':
    case U'ý':
    case U'ÿ':
        return U'y';
    case U'ß':
        return U's';
    default:
        return c + 0x100; // after every letter above
    }
}

} // namespace

namespace {

// The weighing from byte `from` on, where the texts have the same bytes
// before it and a character begins there in both.
int weighFrom(const char *a, int aLength, const char *b, int bLength, int from)
{
    auto *pa = reinterpret_cast<const unsigned char *>(a);
    auto *pb = reinterpret_cast<const unsigned char *>(b);
    const unsigned char *ea = pa + aLength;
    const unsigned char *eb = pb + bLength;
    pa += from;
    pb += from;
    while (pa < ea && pb < eb) {
        const char32_t wa = weight(nextCodePoint(pa, ea));
        const char32_t wb = weight(nextCodePoint(pb, eb));
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    // Equal but for case and accents: the bytes decide.
    const int common = std::min(aLength, bLength);
    // (Nothing to compare for an empty text, which may come without bytes.)
    const int byBytes = common > 0 ? std::memcmp(a, b, size_t(common)) : 0;
    if (byBytes != 0)
        return byBytes < 0 ? -1 : 1;
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

} // namespace

int danishCompareFromStart(const char *a, int aLength, const char *b, int bLength)
{
    return weighFrom(a, aLength, b, bLength, 0);
}

int danishCompare(const char *a, int aLength, const char *b, int bLength)
{
    // Equal texts are equal, and the bytes both texts begin with weigh the
    // same in both (a sort meets many equal and nearly equal texts, such as a
    // country's name on each of its coins). The weighing starts after the
    // last three plain ASCII bytes they share: a character before those is
    // read alike in both (its bytes and the room after it are the same), and
    // a broken sequence after them is read as it always was.
    auto *pa = reinterpret_cast<const unsigned char *>(a);
    auto *pb = reinterpret_cast<const unsigned char *>(b);
    int same = 0;
    const int shorter = std::min(aLength, bLength);
    while (same < shorter && pa[same] == pb[same])
        ++same;
    if (same == aLength && same == bLength)
        return 0;
    while (same > 0 && !(same >= 3 && pa[same - 1] < 0x80 && pa[same - 2] < 0x80 && pa[same - 3] < 0x80))
        --same;
    return weighFrom(a, aLength, b, bLength, same);
}

int danishCompare(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8();
    const QByteArray ub = b.toUtf8();
    return danishCompare(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
}

void registerDanishCollation(sqlite3 *db)
{
    sqlite3_create_collation_v2(
        db, "DANISH", SQLITE_UTF8, nullptr,
        [](void *, int aLength, const void *a, int bLength, const void *b) {
            return danishCompare(static_cast<const char *>(a), aLength, static_cast<const char *>(b), bLength);
        },
        nullptr);
}

} // namespace orv::db
