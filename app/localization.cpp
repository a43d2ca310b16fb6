/*
 * Reads language files stored as Windows-1252 text in sections of key=value lines, decodes their
 * quoted and code-list values, and applies them to the captions, hints and column titles of a
 * form's named widgets and actions. TQLanguageSource holds the "name=file" language list and the
 * active index; changing the index loads the file and has every registered TQFormLocalizer
 * translate its form, or, on going back to -1, restore the texts it recorded. A localizer records
 * its form's own texts as a snapshot, encoded like file entries, when a language is first chosen
 * from -1. Restoring replays that snapshot through the same apply path a file uses. Keys name a
 * property of the form itself or "component.property", matched case-insensitively against
 * components found by walking the widget tree.
 */
#include "app/localization.h"

#include "platform/controls/dbgrid.h"
#include "platform/db/error.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaProperty>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <utility>

namespace orv {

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
    // Every code point up to 0x20 counts, so tab, CR, LF and space are all stripped; the no-break
    // space U+00A0 is not.
    return c.unicode() <= 0x20;
}

// Returns a copy without leading and trailing blanks; an empty or all-blank view gives an empty
// string.
QString stripped(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from).toString();
}

// Only ASCII digits pass, so a sign, a space or an empty piece is rejected before toULongLong sees
// it.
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
    // A piece that is not decimal, or too large for qulonglong, leaves ok false and is dropped.
    const qulonglong code = isDecimal(piece) ? piece.toULongLong(&ok) : 0;
    if (!ok)
        return;
    // Codes up to 255 are read as Windows-1252 bytes, so 128 gives U+20AC rather than U+0080, and
    // "#13#10" gives CR LF.
    if (code <= 0xFF) {
        out += windows1252Char(uchar(code));
        return;
    }
    // Above 0xFF the code is a Unicode scalar value; surrogates and values past U+10FFFF name no
    // character.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    const char32_t ucs4 = char32_t(code);
    // fromUcs4 writes a surrogate pair for codes above U+FFFF, so 128512 adds two UTF-16 units.
    out += QString::fromUcs4(&ucs4, 1);
}

} // namespace

// Bytes 0x80-0x9F go through the table; every other byte maps to the code point of the same
// number, as in Latin-1.
QChar windows1252Char(unsigned char code)
{
    // For example 0x93 reads table entry 0x13, giving U+201C.
    if (code >= 0x80 && code <= 0x9F)
        return QChar(kWindows1252High[code - 0x80]);
    return QChar(char16_t(code));
}

// Each byte becomes exactly one QChar, so the text has as many characters as there were bytes; no
// byte order mark is recognised.
QString fromWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char byte : bytes)
        text += windows1252Char(uchar(byte));
    return text;
}

// ---------------------------------------------------------------------------
// Value encoding

QString decodeLanguageValue(const QString &value)
{
    // The first pass replaces every "\"#" pair and the code list after it, up to the next double
    // quote, with its characters; the second pass unwraps a leading quoted part. For "a"#13#10"b"
    // the first pass gives "a, CR LF, b" plus the closing quote, and the second strips the outer
    // quotes to a CR LF b.
    static const QString pair = QStringLiteral("\"#");
    QString result;
    QStringView rest = value;
    for (;;) {
        const qsizetype at = rest.indexOf(pair);
        if (at < 0)
            break;
        result += rest.left(at);
        rest = rest.mid(at + pair.size());
        const qsizetype close = rest.indexOf(QLatin1Char('"'));
        if (close < 0)
            break; // no code list; the rest stays as it is
        // split keeps empty pieces, from "##" or a trailing "#", and appendCode drops them.
        for (QStringView piece : rest.left(close).split(QLatin1Char('#')))
            appendCode(result, piece);
        rest = rest.mid(close + 1);
    }
    result += rest;

    // Unquoting needs at least two characters and a leading double quote, so a lone quote is
    // returned unchanged. Inside, a doubled quote gives one quote, and the first single quote ends
    // the value, dropping what follows. Without a closing quote, everything after the opening one
    // is kept.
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
    // A text is written bare only when decoding would return it unchanged. It must be non-empty
    // and have no blank at either end, which stripping would remove. It must not start with a
    // quote (unquoting) or contain "\"#" (a code list), and it must have no control character,
    // since lines split on CR and LF. So "Open" stays bare, while " Open" becomes "\" Open\"".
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
    // inCodes tracks whether the output is inside a code list, so that a quote is written exactly
    // at each switch between a part and a list. "a\nb" becomes "\"a\"#10\"b\"", which
    // decodeLanguageValue turns back into "a\nb".
    bool inCodes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // At i == 0 the "#" would follow the opening quote. After a text quote, the doubled copy
        // would be followed by "#". Either way the output would contain "\"#".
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
    // The quote just written closed the code list, so one more forms an empty part. For example
    // "a\n" becomes "\"a\"#10\"\"".
    if (inCodes)
        out += QLatin1Char('"'); // an empty last part
    return out;
}

// ---------------------------------------------------------------------------
// Column lists

QStringList parseColumnList(const QString &list)
{
    // Items are separated by commas, blanks around them are skipped, and a quoted item may hold
    // commas, blanks and doubled quotes. An unquoted item ends at a blank or a comma, so "a b"
    // gives two items. "a, \"b,c\" ,d" gives a, b,c and d, ",," yields an empty item between the
    // commas, and an empty list yields no items.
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
            // Only a comma that is the very last character adds the empty item: "a," gives "a" and
            // "", but "a, " gives just "a".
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
        // Just the items parseColumnList could not read back bare are quoted: empty ones and those
        // with blanks, commas or quotes. For example {"Name", "Due date", ""} gives Name,"Due
        // date","".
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

LanguageFile LanguageFile::load(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives a LanguageFile with no sections, so every lookup falls
    // back to its default.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromBytes(file.readAll());
}

LanguageFile LanguageFile::fromBytes(const QByteArray &bytes)
{
    return parse(fromWindows1252(bytes));
}

LanguageFile LanguageFile::parse(const QString &text)
{
    // Lines end at CR, LF or CR LF and are stripped; blank lines and lines starting with ";" are
    // skipped. Section names and keys are compared case-folded: a repeated header reopens the
    // earlier section, and within a section only the first of equal keys is kept. Lines before the
    // first header, or without "=", are ignored.
    LanguageFile file;
    Section *current = nullptr;
    QHash<QString, int> sectionIndex; // folded name -> index in m_sections
    QList<QSet<QString>> seenKeys; // per section: the folded keys it has

    const qsizetype n = text.size();
    qsizetype from = 0;
    // Using <= reads a last line that has no line break; after a final break, one empty line is
    // read and skipped.
    while (from <= n) {
        qsizetype end = from;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        const QString line = stripped(QStringView(text).mid(from, end - from));
        // The next line starts after CR LF, CR or LF.
        from = end + 1;
        // Only CR followed by LF advances two characters, so "a\r\r\nb" gives the lines "a", ""
        // and "b".
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n'))
            ++from;

        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // "[]" opens a section with an empty name, and "[ x ]" names it "x".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            const QString name = stripped(QStringView(line).mid(1, line.size() - 2));
            const QString folded = name.toCaseFolded();
            auto it = sectionIndex.constFind(folded);
            if (it == sectionIndex.cend()) {
                // sectionIndex stores positions in m_sections, and seenKeys grows in step, so one
                // index finds both the section and its key set.
                it = sectionIndex.insert(folded, int(file.m_sections.size()));
                file.m_sections.append(Section{name, QList<LanguageEntry>()});
                seenKeys.append(QSet<QString>());
            }
            // current is reset right after every append, so it never refers to storage that the
            // append may have moved.
            current = &file.m_sections[*it];
            continue;
        }
        if (!current)
            continue; // before the first section
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = stripped(QStringView(line).left(eq));
        // Only the first "=" splits, so a value may itself contain "=".
        const QString value = stripped(QStringView(line).mid(eq + 1));
        // The pointer difference recovers the section's position, picking its set in seenKeys.
        auto &seen = seenKeys[current - file.m_sections.data()];
        const QString folded = key.toCaseFolded();
        if (seen.contains(folded))
            continue; // the first occurrence counts
        seen.insert(folded);
        current->entries.append(LanguageEntry{key, value});
    }
    return file;
}

QStringList LanguageFile::sectionNames() const
{
    QStringList names;
    for (const Section &s : m_sections)
        names << s.name;
    return names;
}

const LanguageFile::Section *LanguageFile::find(const QString &section) const
{
    // A linear, case-insensitive search that returns the first section whose name matches, or
    // null.
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

QList<LanguageEntry> LanguageFile::entries(const QString &section) const
{
    const Section *s = find(section);
    // Returns a copy of the entries in file order; an unknown section gives an empty list.
    return s ? s->entries : QList<LanguageEntry>{};
}

bool LanguageFile::contains(const QString &section, const QString &key) const
{
    if (const Section *s = find(section)) {
        for (const LanguageEntry &e : s->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

QString LanguageFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (const Section *s = find(section)) {
        for (const LanguageEntry &e : s->entries) {
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
        }
    }
    return defaultValue;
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
    // Names match regardless of case; an unknown or empty name gives DEFAULT_CHARSET.
    for (const Named &s : sets) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.value;
    }
    return DEFAULT_CHARSET;
}

// Both values are decoded first, so a quoted value works. BiDiMode keeps 1 to 3; a missing key, a
// non-number or any other number gives 0. For example "4" gives 0, and "\"2\"" decodes to 2 and is
// kept.
GeneralSettings GeneralSettings::read(const LanguageFile &file)
{
    static const QString section = QStringLiteral("General Settings");
    GeneralSettings settings;
    bool ok = false;
    const int mode
        = decodeLanguageValue(file.value(section, QStringLiteral("BiDiMode"), QStringLiteral("0"))).toInt(&ok);
    settings.biDiMode = (ok && mode >= 1 && mode <= 3) ? mode : 0;
    settings.fontCharSet = fontCharSetFromName(
        decodeLanguageValue(file.value(section, QStringLiteral("FontCharSet"), QStringLiteral("DEFAULT_CHARSET"))));
    return settings;
}

} // namespace orv

// ---------------------------------------------------------------------------
// Language source

TQLanguageSource::TQLanguageSource(QObject *parent)
    : QObject(parent)
    , Languages{QStringLiteral("English=English.lng"), QStringLiteral("Norsk=Norsk.lng"),
                QStringLiteral("Svensk=Svensk.lng"), QStringLiteral("Deutsch=Deutsch.lng")}
{
}

TQLanguageSource::~TQLanguageSource() = default;

void TQLanguageSource::setActiveIndex(int index)
{
    // -1 means no language, showing the form's own texts; anything below -1 or past the list
    // throws orv::Error.
    if (index < -1 || index >= Languages.size())
        throw orv::Error(QStringLiteral("Index out of bounds (%1)").arg(index));
    if (index == m_activeIndex)
        return;
    const int previous = m_activeIndex;
    // The localizer list is taken once, before the state changes, and the same list is used for
    // every call below.
    const QList<TQFormLocalizer *> bound = localizers();

    m_loaded = {};
    m_hasLoaded = false;
    // The snapshot is taken only when leaving -1, so it holds the form's own texts rather than a
    // translation. Moving between two languages translates over the previous one, so a key missing
    // from the new file keeps the old language's text.
    if (previous == -1 && index >= 0) {
        for (TQFormLocalizer *localizer : bound)
            localizer->takeSnapshot();
    }
    m_activeIndex = index;
    // m_loaded was cleared above, so after a switch to -1 no file remains loaded.
    if (index >= 0) {
        m_loaded = orv::LanguageFile::load(languageFile(index));
        m_hasLoaded = true;
        for (TQFormLocalizer *localizer : bound)
            localizer->translate(m_loaded);
    } else {
        for (TQFormLocalizer *localizer : bound) {
            // Default-constructed settings are applied before the recorded texts are replayed.
            localizer->applyGeneralSettings({});
            localizer->restoreSnapshot();
        }
    }
    // previous never equals index here, because equal indexes returned early.
    emit activeIndexChanged(previous, index);
}

QString TQLanguageSource::languageName(int index) const
{
    // Entries read "name=file", and the name is the part before the first "="; -1 or any index
    // outside the list gives "Dansk".
    if (index < 0 || index >= Languages.size())
        return QStringLiteral("Dansk");
    return Languages.at(index).section(QLatin1Char('='), 0, 0);
}

QString TQLanguageSource::languageFile(int index) const
{
    if (index < 0 || index >= Languages.size())
        return {};
    // section(..., 1) keeps everything after the first "=", while an index outside the list gives
    // an empty file name.
    return Languages.at(index).section(QLatin1Char('='), 1);
}

QList<TQFormLocalizer *> TQLanguageSource::localizers() const
{
    QList<TQFormLocalizer *> list;
    // m_localizers holds QPointers, so deleted localizers read as null and are left out.
    for (const QPointer<TQFormLocalizer> &l : m_localizers) {
        if (l)
            list << l.data();
    }
    return list;
}

void TQLanguageSource::addLocalizer(TQFormLocalizer *localizer)
{
    // Registering the same localizer twice keeps a single entry.
    if (!localizers().contains(localizer))
        m_localizers << localizer;
}

void TQLanguageSource::removeLocalizer(TQFormLocalizer *localizer)
{
    // Entries whose localizer has been deleted are dropped at the same time.
    m_localizers.removeIf([localizer](const QPointer<TQFormLocalizer> &l) { return !l || l == localizer; });
}

// ---------------------------------------------------------------------------
// Form localizer

namespace {

// The properties a key may name: the whole key for the form, or the part after the first dot for a
// component.
enum class Prop { None, Caption, Hint, Columns };

Prop propOf(QStringView name)
{
    // The match ignores case, so "caption" and "CAPTION" both give Caption.
    if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
        return Prop::Caption;
    if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
        return Prop::Hint;
    if (name.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0)
        return Prop::Columns;
    return Prop::None;
}

QString propName(Prop prop)
{
    switch (prop) {
    case Prop::Caption:
        return QStringLiteral("Caption");
    case Prop::Hint:
        return QStringLiteral("Hint");
    case Prop::Columns:
        return QStringLiteral("Columns");
    case Prop::None:
        break;
    }
    return {};
}

// The search field and the help target are data, not texts.
bool isData(const QObject *component, Prop prop)
{
    const QString name = component->objectName();
    // The match is by object name, ignoring case, and only for the named property. Such a
    // component's other properties are still texts.
    return (prop == Prop::Caption && name.compare(QLatin1String("SoegLabel"), Qt::CaseInsensitive) == 0)
           || (prop == Prop::Hint && name.compare(QLatin1String("Help1"), Qt::CaseInsensitive) == 0);
}

// A control that declares its children its own parts (the record navigator,
// the radio group, the picture box, the grid) by the class info "ownsParts".
bool declaresOwnParts(const QObject *object)
{
    const QMetaObject *mo = object->metaObject();
    const int index = mo->indexOfClassInfo("ownsParts");
    // The class info value must be exactly "true"; any other value, or none, means the children
    // are walked.
    return index >= 0 && qstrcmp(mo->classInfo(index).value(), "true") == 0;
}

// A control whose children are its own parts, not components of the window.
bool ownsItsParts(const QWidget *w)
{
    // A QMenu is a window too, but it is walked so that its actions count as components. A
    // QScrollArea's content is walked, while other scroll areas, such as item views and text
    // edits, keep their children to themselves.
    if (w->isWindow() && !qobject_cast<const QMenu *>(w))
        return true; // a dialog or other window the form owns
    if (qobject_cast<const QAbstractScrollArea *>(w))
        return !qobject_cast<const QScrollArea *>(w);
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLabel *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractSlider *>(w)
           || qobject_cast<const QTabBar *>(w) || declaresOwnParts(w);
}

// The children of an object in order. A stacked widget (the pages of a tab
// widget) reorders its children as pages are raised, so its pages come in
// page order.
QObjectList orderedChildren(const QObject *parent)
{
    // The order matters because resolve picks the first component with a matching name, and the
    // snapshot is recorded in this order. Pages come first by index, followed by any other
    // children of the stack.
    const auto *stack = qobject_cast<const QStackedWidget *>(parent);
    if (!stack)
        return parent->children();
    QObjectList list;
    for (int i = 0; i < stack->count(); ++i)
        list << stack->widget(i);
    for (QObject *child : parent->children()) {
        if (!list.contains(child))
            list << child;
    }
    return list;
}

void collectComponents(const QObject *parent, QList<QObject *> &out)
{
    // The walk is depth first, each parent before its children. Only widgets and actions with a
    // name not starting with "qt_" are collected, but unnamed widgets are still walked so that
    // named descendants are found.
    for (QObject *child : orderedChildren(parent)) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget && !qobject_cast<QAction *>(child))
            continue;
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            out << child;
        if (widget && !ownsItsParts(widget))
            collectComponents(widget, out);
    }
}

// What Qt reports as an action's tool tip when it has none of its own: the
// caption without accelerator marks and ellipsis.
QString derivedToolTip(const QAction *action)
{
    // The text, or the icon text when the text is empty, loses every "..." and "&" and is trimmed,
    // so "&Open..." gives "Open". After a removal the loop steps past the next character, so "&&"
    // leaves one "&".
    QString text = action->text().isEmpty() ? action->iconText() : action->text();
    text.remove(QStringLiteral("..."));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text.trimmed();
}

QString actionHint(const QAction *action)
{
    const QString tip = action->toolTip();
    // A tool tip equal to the derived one counts as no hint, so such an action reports an empty
    // Hint, which apply leaves alone.
    return tip == derivedToolTip(action) ? QString() : tip;
}

QTabWidget *tabWidgetOf(const QWidget *page, int *index)
{
    // A page's parent is the tab widget's inner stacked widget, and the walk passes through
    // nothing else, so a widget nested inside a page is not taken for a tab. Returns the tab
    // widget and sets *index to the page's tab, or returns null.
    for (QWidget *p = page->parentWidget(); p; p = p->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
            *index = tabs->indexOf(const_cast<QWidget *>(page));
            return *index >= 0 ? tabs : nullptr;
        }
        if (p->objectName() != QLatin1String("qt_tabwidget_stackedwidget"))
            return nullptr;
    }
    return nullptr;
}

int captionProperty(const QObject *o)
{
    // The fallback for other controls is a writable QString property named "caption", with -1 when
    // there is none.
    const int index = o->metaObject()->indexOfProperty("caption");
    if (index < 0)
        return -1;
    const QMetaProperty p = o->metaObject()->property(index);
    return (p.typeId() == QMetaType::QString && p.isWritable()) ? index : -1;
}

QAbstractItemView *gridOf(QObject *o)
{
    // Table and tree views count as grids; other item views do not.
    if (qobject_cast<QTableView *>(o) || qobject_cast<QTreeView *>(o))
        return static_cast<QAbstractItemView *>(o);
    return nullptr;
}

bool hasProp(QObject *o, bool isForm, Prop prop)
{
    switch (prop) {
    case Prop::Caption: {
        // A form or a standard text control always has a Caption, a label of DBText type has none,
        // a tab page has one through its tab, and any other object needs a "caption" property.
        // Every widget and action has a Hint, and Columns needs a grid with a model and is never
        // the form's.
        if (isForm || qobject_cast<QAction *>(o) || qobject_cast<QMenu *>(o) || qobject_cast<QAbstractButton *>(o)
            || qobject_cast<QGroupBox *>(o))
            return true;
        if (qobject_cast<QLabel *>(o))
            return !o->inherits("orv::ctl::DBText");
        int index = -1;
        if (auto *w = qobject_cast<QWidget *>(o); w && tabWidgetOf(w, &index))
            return true;
        return captionProperty(o) >= 0;
    }
    case Prop::Hint:
        return qobject_cast<QWidget *>(o) || qobject_cast<QAction *>(o);
    case Prop::Columns:
        return !isForm && gridOf(o) && gridOf(o)->model();
    case Prop::None:
        break;
    }
    return false;
}

QStringList columnTitles(QAbstractItemView *view)
{
    QStringList titles;
    const QAbstractItemModel *model = view->model();
    // One title per model column, from the horizontal header's display role.
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

void setColumnTitles(QAbstractItemView *view, const QStringList &items)
{
    QAbstractItemModel *model = view->model();
    // Titles past the column count are ignored, and columns without a title keep theirs.
    const int count = std::min<int>(int(items.size()), model->columnCount());
    // The first title is tried on the model; if a DBGrid's model refuses it, every title goes into
    // the grid's column list instead.
    if (auto *grid = qobject_cast<orv::ctl::DBGrid *>(view);
        grid && count > 0 && !model->setHeaderData(0, Qt::Horizontal, items.at(0), Qt::EditRole)) {
        // The data grid's model takes no header data: its titles are part of
        // its column list.
        QList<orv::ctl::DBGridColumn> columns = grid->columns();
        for (int c = 0; c < count && c < columns.size(); ++c)
            columns[c].title = items.at(c);
        grid->setColumns(columns);
        return;
    }
    for (int c = 0; c < count; ++c) {
        // EditRole is tried first, and DisplayRole only if the model refuses it.
        if (!model->setHeaderData(c, Qt::Horizontal, items.at(c), Qt::EditRole))
            model->setHeaderData(c, Qt::Horizontal, items.at(c), Qt::DisplayRole);
    }
}

// The present text of a Caption or Hint (the property must exist).
QString textOf(QObject *o, bool isForm, Prop prop)
{
    // A menu is also a widget, so it is tested first, because its hint lives in its menu action.
    // The last fallback reads the "caption" property, which hasProp has ensured exists.
    if (prop == Prop::Hint) {
        if (auto *menu = qobject_cast<QMenu *>(o))
            return actionHint(menu->menuAction());
        if (auto *action = qobject_cast<QAction *>(o))
            return actionHint(action);
        return static_cast<QWidget *>(o)->toolTip();
    }
    if (isForm)
        return static_cast<QWidget *>(o)->windowTitle();
    if (auto *menu = qobject_cast<QMenu *>(o))
        return menu->title();
    if (auto *action = qobject_cast<QAction *>(o))
        return action->text();
    if (auto *button = qobject_cast<QAbstractButton *>(o))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(o))
        return label->text();
    if (auto *box = qobject_cast<QGroupBox *>(o))
        return box->title();
    int index = -1;
    if (QTabWidget *tabs = tabWidgetOf(static_cast<QWidget *>(o), &index))
        return tabs->tabText(index);
    return o->metaObject()->property(captionProperty(o)).read(o).toString();
}

void setTextOf(QObject *o, bool isForm, Prop prop, const QString &text)
{
    // Each branch mirrors textOf, so a text read for the snapshot is written back to the same
    // place.
    if (prop == Prop::Hint) {
        if (auto *menu = qobject_cast<QMenu *>(o))
            menu->menuAction()->setToolTip(text);
        else if (auto *action = qobject_cast<QAction *>(o))
            action->setToolTip(text);
        else
            static_cast<QWidget *>(o)->setToolTip(text);
        return;
    }
    if (isForm) {
        static_cast<QWidget *>(o)->setWindowTitle(text);
    } else if (auto *menu = qobject_cast<QMenu *>(o)) {
        menu->setTitle(text);
    } else if (auto *action = qobject_cast<QAction *>(o)) {
        action->setText(text);
    } else if (auto *button = qobject_cast<QAbstractButton *>(o)) {
        button->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(o)) {
        label->setText(text);
    } else if (auto *box = qobject_cast<QGroupBox *>(o)) {
        box->setTitle(text);
    } else {
        int index = -1;
        if (QTabWidget *tabs = tabWidgetOf(static_cast<QWidget *>(o), &index))
            tabs->setTabText(index, text);
        else
            o->metaObject()->property(captionProperty(o)).write(o, text);
    }
}

// A resolved key: the object, whether it is the form itself, and the property. A null object means
// the key names nothing usable.
struct Target
{
    QObject *object = nullptr;
    bool isForm = false;
    Prop prop = Prop::None;
};

} // namespace

// The localizer is a child of the form and is deleted with it.
TQFormLocalizer::TQFormLocalizer(QWidget *form)
    : QObject(form)
    , m_form(form)
{
}

TQFormLocalizer::~TQFormLocalizer()
{
    if (m_source)
        m_source->removeLocalizer(this);
}

// Moving to another source first unregisters from the old one, and a null source only unregisters.
// Registering applies nothing; the form changes at the next setActiveIndex.
void TQFormLocalizer::setLanguageSource(TQLanguageSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->removeLocalizer(this);
    m_source = source;
    if (m_source)
        m_source->addLocalizer(this);
}

QList<QObject *> TQFormLocalizer::components() const
{
    // The component list is rebuilt on each call, so widgets added later are found; translate and
    // restoreSnapshot build it once and pass it to apply.
    QList<QObject *> list;
    if (m_form)
        collectComponents(m_form, list);
    return list;
}

namespace {

// The component and property a file key names, given the components in
// order; an empty target when there is none.
Target resolve(QWidget *form, const QList<QObject *> &components, const QString &key)
{
    // A key without a dot, such as "Caption", names the form. Otherwise the part before the first
    // dot names the first component in walk order with that name, ignoring case. The target is
    // then dropped if the object lacks the property or isData marks it as data.
    Target t;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        t.object = form;
        t.isForm = true;
        t.prop = propOf(key);
    } else {
        const QStringView name = QStringView(key).left(dot);
        for (QObject *c : components) {
            if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) {
                t.object = c;
                break;
            }
        }
        t.prop = propOf(QStringView(key).mid(dot + 1));
    }
    if (!t.object || t.prop == Prop::None || !hasProp(t.object, t.isForm, t.prop) || isData(t.object, t.prop))
        return {};
    return t;
}

} // namespace

QString TQFormLocalizer::presentText(const QString &key) const
{
    const Target t = resolve(m_form, components(), key);
    if (!t.object)
        return {};
    // A property that exists gives "" rather than a null string, so callers can tell an empty text
    // from a key naming nothing.
    if (t.prop == Prop::Columns) {
        const QString list = orv::formatColumnList(columnTitles(gridOf(t.object)));
        return list.isNull() ? QStringLiteral("") : list;
    }
    const QString text = textOf(t.object, t.isForm, t.prop);
    return text.isNull() ? QStringLiteral("") : text;
}

bool TQFormLocalizer::applyEntry(const QString &key, const QString &value)
{
    return apply(key, value, components());
}

bool TQFormLocalizer::apply(const QString &key, const QString &value, const QList<QObject *> &components)
{
    // Returns whether a text was set: an empty value, an unresolved key, or a value decoding to
    // nothing changes nothing.
    if (!m_form || value.isEmpty())
        return false;
    const Target t = resolve(m_form, components, key);
    if (!t.object)
        return false;
    const QString text = orv::decodeLanguageValue(value);
    if (text.isEmpty())
        return false;
    // Column titles are set even when the grid has none yet, unlike captions and hints.
    if (t.prop == Prop::Columns) {
        setColumnTitles(gridOf(t.object), orv::parseColumnList(text));
        return true;
    }
    if (textOf(t.object, t.isForm, t.prop).isEmpty())
        return false; // an empty text stays empty
    setTextOf(t.object, t.isForm, t.prop, text);
    return true;
}

void TQFormLocalizer::takeSnapshot()
{
    // Each Caption, Hint and Columns text is recorded as a file entry: the key as resolve reads it
    // and the value encoded. For example, a button named Ok with caption "&Ok" gives "Ok.Caption"
    // = "&Ok".
    m_snapshot.clear();
    if (!m_form)
        return;
    auto record = [this](QObject *o, bool isForm, const QString &keyPrefix) {
        for (Prop prop : {Prop::Caption, Prop::Hint, Prop::Columns}) {
            if (!hasProp(o, isForm, prop) || (!isForm && isData(o, prop)))
                continue;
            const QString text
                = prop == Prop::Columns ? orv::formatColumnList(columnTitles(gridOf(o))) : textOf(o, isForm, prop);
            // Texts that are empty or only spaces are skipped; apply would refuse an empty text
            // anyway.
            if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); }))
                continue; // empty or only spaces
            m_snapshot.append({keyPrefix + propName(prop), orv::encodeLanguageValue(text)});
        }
    };
    record(m_form, true, QString());
    for (QObject *c : components())
        record(c, false, c->objectName() + QLatin1Char('.'));
}

void TQFormLocalizer::applyGeneralSettings(const orv::GeneralSettings &settings)
{
    m_charSet = settings.fontCharSet;
    m_direction = settings.layoutDirection();
    if (!m_form)
        return;
    // Every widget gets the reading order itself rather than through its
    // parent, so the form's own windows (its menus) get it too.
    m_form->setLayoutDirection(m_direction);
    // findChildren searches all descendants, so every widget under the form gets the direction set
    // directly.
    for (QWidget *w : m_form->findChildren<QWidget *>())
        w->setLayoutDirection(m_direction);
}

void TQFormLocalizer::translate(const orv::LanguageFile &file)
{
    // Settings are applied first, then the section named after the form's objectName, entry by
    // entry in file order against one component list.
    applyGeneralSettings(orv::GeneralSettings::read(file));
    if (!m_form)
        return;
    const QList<QObject *> all = components();
    for (const orv::LanguageEntry &entry : file.entries(m_form->objectName()))
        apply(entry.key, entry.value, all);
}

void TQFormLocalizer::restoreSnapshot()
{
    // The snapshot is emptied as it is replayed, so the next switch away from -1 records afresh.
    const QList<orv::LanguageEntry> entries = std::exchange(m_snapshot, {});
    const QList<QObject *> all = components();
    for (const orv::LanguageEntry &entry : entries)
        apply(entry.key, entry.value, all);
}

// ---------------------------------------------------------------------------

void switchLanguage(TQLanguageSource &source, int index, QLabel *sproget, const QList<QAction *> &items)
{
    // setActiveIndex runs first, so an index out of range throws before the label or menu items
    // change.
    source.setActiveIndex(index);
    if (sproget)
        sproget->setText(source.languageName(index));
    // items[0] stands for -1 and items[i] for language i-1. The chosen item is made checkable and
    // checked, and every other item is unchecked; index 1 checks items[2].
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction *item = items.at(i);
        if (!item)
            continue;
        if (i == index + 1)
            item->setCheckable(true);
        item->setChecked(i == index + 1);
    }
}
