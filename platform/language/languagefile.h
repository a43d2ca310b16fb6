#pragma once

// The language files of a window's translations: the reader, the value
// encoding, column lists and the general settings. Qt Core only.

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QByteArray;

namespace orv::lang {

// ---------------------------------------------------------------------------
// Language files
//
// A language file is INI-style text in the Windows Western code page
// (Windows-1252) with CR LF, CR or LF line ends. Every line is stripped of
// leading and trailing spaces and control characters; empty lines and lines
// beginning with ";" are skipped; "[name]" starts a section; lines before the
// first section are skipped; "key=value" is an entry (key and value
// stripped, split at the first "="); a line without "=" has no effect.
// Section names and keys are compared without regard to case, and of a key
// given twice in a section the first occurrence counts. A section name given
// twice continues the section of its first occurrence.
// ---------------------------------------------------------------------------

// The text of Windows-1252 bytes: 0x80-0x9F are the code page's own signs
// (the five codes it leaves free stand for the control characters of the
// same number), all other bytes are Latin-1.
QString fromWindows1252(const QByteArray &bytes);
// The character of a Windows-1252 code (0-255).
QChar windows1252Char(unsigned char code);

// Decodes a value as written in a language file: a plain value stands for
// itself; a value in double quotes may hold doubled double quotes and
// leading or trailing spaces; a code list "#13#10 between two quoted parts
// puts in characters by their decimal code (codes up to 255 in the file's
// code page, higher ones as Unicode code points; a code that is not a
// number is dropped).
QString decodeLanguageValue(const QString &value);
// The value that decodeLanguageValue() turns back into `text`: the text
// itself where that is safe, otherwise the text in double quotes with
// control characters (and any "#" that would start a code list) written as
// codes.
QString encodeLanguageValue(const QString &text);

// The items of a column list: separated by ","; an item in double quotes
// holds doubled double quotes, spaces and commas; outside double quotes a
// space (or any control character) also ends an item.
QStringList parseColumnList(const QString &list);
// The list text that parseColumnList() reads back as `items`.
QString formatColumnList(const QStringList &items);

struct LanguageEntry
{
    QString key;
    QString value; // as written in the file, not yet decoded

    friend bool operator==(const LanguageEntry &, const LanguageEntry &) = default;
};

// A parsed language file. It keeps the decoded text once and every section
// header and entry as positions in it, so its memory grows with the file and
// not with the number of sections or entries.
class LanguageFile
{
public:
    LanguageFile() = default;

    // A language file is a few kilobytes; a larger one is no language file.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Reads a file. A file that is missing, or a folder, loads as an empty
    // file. A file that is too large (over kMaxFileSize bytes) or is no
    // regular file (a pipe, a device) is not read: it loads as an empty file
    // and `error`, if given, receives the message that says why.
    static LanguageFile load(const QString &fileName, QString *error = nullptr);
    static LanguageFile fromBytes(const QByteArray &bytes);
    static LanguageFile parse(const QString &text);

    bool isEmpty() const { return m_sections.isEmpty(); }
    // The section names in the order of their first occurrence, each once.
    QStringList sectionNames() const;
    bool hasSection(const QString &section) const;
    // The entries of a section in file order, each key once (its first
    // occurrence); empty for a section that is not there.
    QList<LanguageEntry> entries(const QString &section) const;
    // Every entry of a section in file order as views into the file's text,
    // a key given twice every time: for a reader that looks each entry up
    // anyway and keeps the first occurrence of what it names.
    void forEachEntry(const QString &section, const std::function<void(QStringView key, QStringView value)> &f) const;
    bool contains(const QString &section, const QString &key) const;
    // The value as written (not decoded), or `defaultValue`.
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;

private:
    struct Span
    {
        qint32 from = 0;
        qint32 size = 0;
    };
    struct Entry
    {
        qint32 section; // index of the header the entry follows
        Span key;
        Span value;
    };

    QStringView view(Span span) const { return QStringView(m_text).mid(span.from, span.size); }
    // Whether the header at `index` names `section`.
    bool headerIs(qint32 index, QStringView section) const;
    // The first entry of `key` in `section`, or nullptr.
    const Entry *findEntry(const QString &section, const QString &key) const;

    QString m_text;
    QList<Span> m_sections; // every section header's name, in file order
    QList<Entry> m_entries; // every entry, in file order
};

// The Windows character sets a language file may name.
enum FontCharSet : int {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    MAC_CHARSET = 77,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    JOHAB_CHARSET = 130,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    BALTIC_CHARSET = 186,
    RUSSIAN_CHARSET = 204,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    OEM_CHARSET = 255,
};
// The character set of a name, compared without regard to case;
// DEFAULT_CHARSET for any other text.
int fontCharSetFromName(const QString &name);

// The section "General Settings": the reading order and the character set.
struct GeneralSettings
{
    // 0 left to right; 1 right to left; 2 right to left, alignment
    // unchanged; 3 right-to-left reading order only.
    int biDiMode = 0;
    int fontCharSet = DEFAULT_CHARSET;

    // Any right-to-left mode lays the window out from the right; Qt has no
    // separate reading-order-only mode.
    Qt::LayoutDirection layoutDirection() const { return biDiMode == 0 ? Qt::LeftToRight : Qt::RightToLeft; }

    // "BiDiMode" (any value but 1, 2 or 3 counts as 0) and "FontCharSet"
    // (DEFAULT_CHARSET unless a known name), the defaults when missing.
    static GeneralSettings read(const LanguageFile &file);

    friend bool operator==(const GeneralSettings &, const GeneralSettings &) = default;
};

} // namespace orv::lang
