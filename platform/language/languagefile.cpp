/*
 * Reads language files: the bytes are decoded as Windows-1252 into one text, and parse() records
 * the section headers and key=value entries as spans into that text, each entry tagged with the
 * index of the last header above it. Every lookup compares section and key names
 * case-insensitively, and where a name repeats, the first occurrence wins. Values may carry a
 * quoted form with code lists ("part"#13#10"part"): decodeLanguageValue undoes it and
 * encodeLanguageValue writes it. Column lists are comma-separated items that may be double-quoted.
 * GeneralSettings reads two values of the "General Settings" section through the same lookups.
 */
#include "platform/language/languagefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>

namespace orv::lang {

// ---------------------------------------------------------------------------
// Windows-1252

namespace {

// 0x80-0x9F of Windows-1252; the codes the page leaves free (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the control characters of the same number.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Spaces and control characters, as the line and value stripping sees them.
bool isBlank(QChar c)
{
    // Every code up to and including the space counts as blank, so tab, CR, LF and the other C0
    // controls are stripped too, while U+00A0 is not.
    return c.unicode() <= 0x20;
}

// Only a non-empty run of ASCII digits passes, so a sign, a space or another script's digits never
// reach toULongLong.
bool isDecimal(QStringView piece)
{
    if (piece.isEmpty())
        return false;
    for (QChar c : piece) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Appends the character of a code from a code list; codes that name no
// character are dropped like codes that are not numbers.
void appendCode(QString &out, QStringView piece)
{
    bool ok = false;
    // A piece that is not all digits skips the conversion and leaves ok false; a run of digits too
    // large for 64 bits also comes back with ok false and is dropped.
    const qulonglong code = isDecimal(piece) ? piece.toULongLong(&ok) : 0;
    if (!ok)
        return;
    // Codes up to 255 map as bytes of the file do, so "#150" gives the same character as byte 150
    // and not U+0096.
    if (code <= 0xFF) {
        out += windows1252Char(uchar(code));
        return;
    }
    // Beyond U+10FFFF, or in the surrogate range D800-DFFF, a code names no character; "#55296"
    // (0xD800) adds nothing.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    const char32_t ucs4 = char32_t(code);
    out += QString::fromUcs4(&ucs4, 1);
}

} // namespace

// Only 0x80-0x9F differ from Latin-1; for them, code - 0x80 indexes the 32 entries of the table,
// and every other byte keeps its own code point.
QChar windows1252Char(unsigned char code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(kWindows1252High[code - 0x80]);
    return QChar(char16_t(code));
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    // Each byte gives exactly one UTF-16 unit, so the reserve is exact.
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += windows1252Char(uchar(byte));
    return text;
}

// ---------------------------------------------------------------------------
// Value encoding

QString decodeLanguageValue(const QString &value)
{
    static const QString pair = QStringLiteral("\"#");
    QString result;
    QStringView rest = value;
    // Trace of "Line"#13#10"two": the text before the first "# ("Line) is copied, 13 and 10 up to
    // the next double quote become CR and LF, and the remaining two" is appended, giving "Line CR
    // LF two".
    for (;;) {
        const qsizetype at = rest.indexOf(pair);
        if (at < 0)
            break;
        result += rest.left(at);
        rest = rest.mid(at + pair.size());
        const qsizetype close = rest.indexOf(QLatin1Char('"'));
        if (close < 0)
            break; // no code list; the rest stays as it is
        // Empty pieces, as in "##", fail isDecimal and are dropped like any other piece that is
        // not a number.
        for (QStringView piece : rest.left(close).split(QLatin1Char('#')))
            appendCode(result, piece);
        rest = rest.mid(close + 1);
    }
    result += rest;

    // Unquoting runs after the codes are expanded: a doubled quote gives one quote, and the first
    // lone quote ends the value, so "a""b"x gives a"b. A lone " of size 1 stays as it is.
    if (result.size() >= 2 && result.at(0) == QLatin1Char('"')) {
        QString quoted;
        for (qsizetype i = 1; i < result.size(); ++i) {
            const QChar c = result.at(i);
            if (c == QLatin1Char('"')) {
                if (i + 1 < result.size() && result.at(i + 1) == QLatin1Char('"')) {
                    quoted += c;
                    ++i;
                    continue;
                }
                break;
            }
            quoted += c;
        }
        return quoted;
    }
    return result;
}

QString encodeLanguageValue(const QString &text)
{
    // Text is left bare only when reading it back changes nothing: parse strips blanks at either
    // end, a leading quote would be unquoted, "# would start a code list, and a control character
    // would break the line. So Save stays bare, while " Save" or "a TAB b" are quoted.
    const bool plain = !text.isEmpty() && !isBlank(text.front()) && !isBlank(text.back())
                       && text.front() != QLatin1Char('"') && !text.contains(QStringLiteral("\"#"))
                       && std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
    if (plain)
        return text;

    // Quoted parts with code lists between them: "part"#13#10"part". Inside a
    // part a double quote is doubled; a "#" that would follow a double quote
    // (at the start of the value, or after a double quote of the text) is
    // written as a code so that it cannot start a code list.
    QString out = QStringLiteral("\"");
    bool inCodes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Examples: a LF b gives "a"#10"b". #1 gives ""#35"1", which decodes to "#1" and unquotes
        // to #1; writing it bare after the opening quote would have made "#1 a code list.
        const bool hashAfterQuote = c == QLatin1Char('#') && ((i == 0) || text.at(i - 1) == QLatin1Char('"'));
        if (c.unicode() < 0x20 || hashAfterQuote) {
            if (!inCodes)
                out += QLatin1Char('"'); // closes the part; the code list follows
            out += QLatin1Char('#') + QString::number(c.unicode());
            inCodes = true;
            continue;
        }
        if (inCodes) {
            out += QLatin1Char('"'); // closes the code list; a new part starts
            inCodes = false;
        }
        out += c;
        if (c == QLatin1Char('"'))
            out += c;
    }
    out += QLatin1Char('"');
    if (inCodes)
        out += QLatin1Char('"'); // an empty last part
    return out;
}

// ---------------------------------------------------------------------------
// Column lists

QStringList parseColumnList(const QString &list)
{
    // Items are separated by commas or blanks, with blanks around them ignored. For a, "b,c" ,""
    // the result is a, b,c and an empty item; a,,b gives a, an empty item and b, and a b gives two
    // items.
    QStringList items;
    const qsizetype n = list.size();
    qsizetype p = 0;
    auto skipBlanks = [&] {
        while (p < n && isBlank(list.at(p)))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (list.at(p) == QLatin1Char('"')) {
            ++p;
            // An opening quote with no closing one takes the item to the end of the list.
            while (p < n) {
                if (list.at(p) == QLatin1Char('"')) {
                    if (p + 1 < n && list.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p; // the closing double quote
                    break;
                }
                item += list.at(p++);
            }
        } else {
            const qsizetype from = p;
            while (p < n && !isBlank(list.at(p)) && list.at(p) != QLatin1Char(','))
                ++p;
            item = list.mid(from, p - from);
        }
        items << item;
        skipBlanks();
        if (p < n && list.at(p) == QLatin1Char(',')) {
            // Only a comma that is the very last character adds this item, because the loop stops
            // at the end of the list: "a," gives a and an empty item.
            if (p + 1 == n)
                items << QString(); // a comma at the end leaves an empty last item
            ++p;
            skipBlanks();
        }
    }
    return items;
}

QString formatColumnList(const QStringList &items)
{
    QStringList out;
    for (const QString &item : items) {
        // Items that are empty or hold a blank, a comma or a quote are quoted, so parseColumnList
        // reads the same list back: a, "b c" and an empty item give a,"b c","".
        const bool quote = item.isEmpty() || std::any_of(item.cbegin(), item.cend(), [](QChar c) {
                               return isBlank(c) || c == QLatin1Char(',') || c == QLatin1Char('"');
                           });
        if (quote) {
            QString doubled = item;
            doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            out << QLatin1Char('"') + doubled + QLatin1Char('"');
        } else {
            out << item;
        }
    }
    return out.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------
// Language file

LanguageFile LanguageFile::load(const QString &fileName, QString *error)
{
    // A missing file, a directory or a file that will not open returns an empty file without
    // touching *error, so only these refusals report a message.
    auto refuse = [&](const QString &message) {
        if (error)
            *error = message;
        return LanguageFile();
    };
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return {};
    // Opening a pipe would wait for a writer, and a device never ends.
    if (!info.isFile())
        return refuse(QStringLiteral("The language file %1 is not a file").arg(fileName));
    const QString tooLarge
        = QStringLiteral("The language file %1 is larger than %2 KB").arg(fileName).arg(kMaxFileSize / 1024);
    if (info.size() > kMaxFileSize)
        return refuse(tooLarge);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file may have grown since it was looked at.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        return refuse(tooLarge);
    return fromBytes(bytes);
}

LanguageFile LanguageFile::fromBytes(const QByteArray &bytes)
{
    return parse(fromWindows1252(bytes));
}

LanguageFile LanguageFile::parse(const QString &text)
{
    LanguageFile file;
    // Positions are 32-bit: a text beyond that (4 GB of memory) is read up to
    // there.
    file.m_text
        = text.size() > std::numeric_limits<qint32>::max() ? text.left(std::numeric_limits<qint32>::max()) : text;
    const QString &t = file.m_text;
    auto strippedSpan = [&t](qsizetype from, qsizetype to) {
        while (from < to && isBlank(t.at(from)))
            ++from;
        while (to > from && isBlank(t.at(to - 1)))
            --to;
        return Span{qint32(from), qint32(to - from)};
    };

    const qsizetype n = t.size();
    qsizetype from = 0;
    // Using <= lets a text that ends in a line break, or an empty text, run one last empty line,
    // which is then skipped as empty.
    while (from <= n) {
        qsizetype end = from;
        while (end < n && t.at(end) != QLatin1Char('\r') && t.at(end) != QLatin1Char('\n'))
            ++end;
        const Span line = strippedSpan(from, end);
        // The next line starts after CR LF, CR or LF.
        from = end + 1;
        if (end < n && t.at(end) == QLatin1Char('\r') && end + 1 < n && t.at(end + 1) == QLatin1Char('\n'))
            ++from;

        const QStringView content = file.view(line);
        // Lines are stripped first, so an indented ";" line is still a comment.
        if (content.isEmpty() || content.startsWith(QLatin1Char(';')))
            continue;
        // The header name is stripped inside the brackets, so [ Name ] gives Name and [] gives an
        // empty name.
        if (content.size() >= 2 && content.startsWith(QLatin1Char('[')) && content.endsWith(QLatin1Char(']'))) {
            file.m_sections.append(strippedSpan(line.from + 1, line.from + line.size - 1));
            continue;
        }
        if (file.m_sections.isEmpty())
            continue; // before the first section
        // The first "=" splits the line, so a = b=c gives key a and value b=c; a line with no "="
        // is ignored.
        const qsizetype eq = content.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        file.m_entries.append(Entry{qint32(file.m_sections.size() - 1), strippedSpan(line.from, line.from + eq),
                                    strippedSpan(line.from + eq + 1, line.from + line.size)});
    }
    file.m_sections.squeeze();
    file.m_entries.squeeze();
    return file;
}

bool LanguageFile::headerIs(qint32 index, QStringView section) const
{
    return view(m_sections.at(index)).compare(section, Qt::CaseInsensitive) == 0;
}

// Each name is kept in the spelling of its first header; later headers that fold to the same case
// are left out.
QStringList LanguageFile::sectionNames() const
{
    QStringList names;
    QSet<QString> seen;
    for (const Span &header : m_sections) {
        const QString name = view(header).toString();
        const QString folded = name.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            names << name;
        }
    }
    return names;
}

bool LanguageFile::hasSection(const QString &section) const
{
    for (qint32 i = 0; i < m_sections.size(); ++i) {
        if (headerIs(i, section))
            return true;
    }
    return false;
}

QList<LanguageEntry> LanguageFile::entries(const QString &section) const
{
    // A section name given twice continues the section of its first
    // occurrence, so the entries under every header of that name count.
    QList<bool> matches(m_sections.size());
    for (qint32 i = 0; i < m_sections.size(); ++i)
        matches[i] = headerIs(i, section);
    QList<LanguageEntry> list;
    QSet<QString> seen;
    for (const Entry &e : m_entries) {
        if (!matches.at(e.section))
            continue;
        const QString folded = view(e.key).toString().toCaseFolded();
        if (seen.contains(folded))
            continue; // the first occurrence counts
        seen.insert(folded);
        list.append(LanguageEntry{view(e.key).toString(), view(e.value).toString()});
    }
    return list;
}

// Unlike entries(), repeated keys all reach f, in file order. The views point into m_text and stay
// valid only while this file lives.
void LanguageFile::forEachEntry(const QString &section,
                                const std::function<void(QStringView key, QStringView value)> &f) const
{
    QList<bool> matches(m_sections.size());
    for (qint32 i = 0; i < m_sections.size(); ++i)
        matches[i] = headerIs(i, section);
    for (const Entry &e : m_entries) {
        if (matches.at(e.section))
            f(view(e.key), view(e.value));
    }
}

// Entries are scanned in file order across every header of that name, so the first occurrence
// wins, as it does in entries().
const LanguageFile::Entry *LanguageFile::findEntry(const QString &section, const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (view(e.key).compare(key, Qt::CaseInsensitive) == 0 && headerIs(e.section, section))
            return &e;
    }
    return nullptr;
}

bool LanguageFile::contains(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

// The default applies only when the key is absent; an empty value returns empty. The value comes
// back raw, not decoded.
QString LanguageFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *e = findEntry(section, key);
    return e ? view(e->value).toString() : defaultValue;
}

// ---------------------------------------------------------------------------
// General settings

int fontCharSetFromName(const QString &name)
{
    struct Named
    {
        const char *name;
        int value;
    };
    static const Named sets[] = {
        {"ANSI_CHARSET", ANSI_CHARSET},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
        {"SYMBOL_CHARSET", SYMBOL_CHARSET},
        {"MAC_CHARSET", MAC_CHARSET},
        {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
        {"HANGEUL_CHARSET", HANGEUL_CHARSET},
        {"JOHAB_CHARSET", JOHAB_CHARSET},
        {"GB2312_CHARSET", GB2312_CHARSET},
        {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
        {"GREEK_CHARSET", GREEK_CHARSET},
        {"TURKISH_CHARSET", TURKISH_CHARSET},
        {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
        {"HEBREW_CHARSET", HEBREW_CHARSET},
        {"ARABIC_CHARSET", ARABIC_CHARSET},
        {"BALTIC_CHARSET", BALTIC_CHARSET},
        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
        {"THAI_CHARSET", THAI_CHARSET},
        {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
        {"OEM_CHARSET", OEM_CHARSET},
    };
    // Names match case-insensitively, and an unknown name gives DEFAULT_CHARSET.
    for (const Named &s : sets) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.value;
    }
    return DEFAULT_CHARSET;
}

GeneralSettings GeneralSettings::read(const LanguageFile &file)
{
    static const QString section = QStringLiteral("General Settings");
    GeneralSettings settings;
    bool ok = false;
    const int mode
        = decodeLanguageValue(file.value(section, QStringLiteral("BiDiMode"), QStringLiteral("0"))).toInt(&ok);
    // A non-number or a number outside 1-3 gives 0: "2" gives 2, "7" gives 0 and "x" gives 0.
    settings.biDiMode = (ok && mode >= 1 && mode <= 3) ? mode : 0;
    settings.fontCharSet = fontCharSetFromName(
        decodeLanguageValue(file.value(section, QStringLiteral("FontCharSet"), QStringLiteral("DEFAULT_CHARSET"))));
    return settings;
}

} // namespace orv::lang
