#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QByteArray;
class QLabel;
class TQFormLocalizer;

namespace orv {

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

class LanguageFile
{
public:
    LanguageFile() = default;

    // Reads the text of a file. A file that is missing or cannot be read
    // loads as an empty file.
    static LanguageFile load(const QString &fileName);
    static LanguageFile fromBytes(const QByteArray &bytes);
    static LanguageFile parse(const QString &text);

    bool isEmpty() const { return m_sections.isEmpty(); }
    QStringList sectionNames() const;
    bool hasSection(const QString &section) const { return find(section) != nullptr; }
    // The entries of a section in file order, each key once (its first
    // occurrence); empty for a section that is not there.
    QList<LanguageEntry> entries(const QString &section) const;
    bool contains(const QString &section, const QString &key) const;
    // The value as written (not decoded), or `defaultValue`.
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;

private:
    struct Section
    {
        QString name;
        QList<LanguageEntry> entries;
    };
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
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

} // namespace orv

// The language source of the main window: the languages the program offers
// beside the Danish design texts, which of them is active, and the loaded
// file of the active language. Index -1 is Danish (no file); index i names
// entry i of the language list.
//
// Setting the active index drives the form localizers bound to the source:
// leaving Danish takes their snapshot, a language loads its file and
// translates, and the return to Danish restores the snapshot.
class TQLanguageSource : public QObject
{
    Q_OBJECT

public:
    explicit TQLanguageSource(QObject *parent = nullptr);
    ~TQLanguageSource() override;

    // Entries "Name=File", entry i is language index i. The file name is
    // used as it stands, so it is looked up in the working folder.
    QStringList Languages;

    int activeIndex() const { return m_activeIndex; }
    // Makes a language active. An index outside -1 .. count-1 fails with
    // "Index out of bounds (%d)" and changes nothing; the active index again
    // changes nothing.
    void setActiveIndex(int index);

    QString languageName(int index) const; // "Dansk" for -1
    QString languageFile(int index) const; // empty for -1

    // The file of the active language as loaded at activation (a missing
    // file loads empty); an empty file while Danish is active.
    const orv::LanguageFile &loadedFile() const { return m_loaded; }
    bool hasLoadedFile() const { return m_hasLoaded; }
    // The general settings of the loaded file (the defaults for Danish).
    orv::GeneralSettings generalSettings() const { return orv::GeneralSettings::read(m_loaded); }

    QList<TQFormLocalizer *> localizers() const;

signals:
    void activeIndexChanged(int previous, int index);

private:
    friend class TQFormLocalizer;
    void addLocalizer(TQFormLocalizer *localizer);
    void removeLocalizer(TQFormLocalizer *localizer);

    int m_activeIndex = -1;
    orv::LanguageFile m_loaded;
    bool m_hasLoaded = false;
    QList<QPointer<TQFormLocalizer>> m_localizers;
};

// The form localizer: translates the texts of one window - its captions,
// hints and grid column titles - from the loaded language file, and keeps
// the snapshot of the texts the window had when it last left Danish.
//
// The window is addressed generically. Its components are its widgets and
// actions that carry an object name, at any depth, in the order of the
// object tree; the inner parts of a composite control (the buttons of a
// record navigator, a grid's viewport, a spin box's edit) belong to that
// control and are no components of the window, nor are Qt's own helper
// objects (names beginning "qt_", which are passed through: tab pages sit in
// the tab widget's "qt_tabwidget_stackedwidget") or other windows the form
// happens to own (dialogs). Component names are compared without regard to
// case; of two components with one name the first counts.
//
// The translated properties map onto the widgets like this:
//   Caption  the window itself: its window title;
//            a label: its text (a data text shows its field and has none);
//            a button, check box or radio button: its text;
//            a group box (also the data radio group): its title;
//            a menu item (QAction): its text; a menu (QMenu) is the menu
//            item that opens it, so its caption is its title;
//            a tab page: its tab text in the QTabWidget;
//            any other widget with a QString property "caption": that one.
//            Panels and other plain containers have no text, so an entry
//            for them (like an empty caption) never has an effect.
//   Hint     a widget's tool tip; an action's (or menu's) own tool tip - the
//            text Qt derives from an action's caption when it has no tool
//            tip of its own counts as an empty hint.
//   Columns  a grid (QTableView or QTreeView): the horizontal header titles
//            of its model, in the model's column order, set through
//            setHeaderData(); for the platform's data grid, whose model
//            takes no header data, through its column list.
// Accelerator marks ("&") are part of the texts as the file gives them. The
// caption of `SoegLabel` (the search field) and the hint of `Help1` (the
// help target, whichever property holds it) are data, not texts: they never
// take part in translation, snapshot or restore.
class TQFormLocalizer : public QObject
{
    Q_OBJECT

public:
    // The localizer of `form`, owned by it.
    explicit TQFormLocalizer(QWidget *form);
    ~TQFormLocalizer() override;

    QWidget *form() const { return m_form; }

    // Binds the localizer to a language source; bind it while Danish is
    // active (before the window's first language is applied).
    void setLanguageSource(TQLanguageSource *source);
    TQLanguageSource *languageSource() const { return m_source; }

    // The translated properties.
    const QStringList PropNames{QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Columns")};

    // The texts recorded when the window last left Danish: keys as in the
    // language file, values in its value encoding. Empty while Danish is
    // active.
    const QList<orv::LanguageEntry> &snapshot() const { return m_snapshot; }

    // The reading order and character set last given to the window.
    Qt::LayoutDirection layoutDirection() const { return m_direction; }
    int fontCharSet() const { return m_charSet; }

    // The switching steps, as the language source runs them.
    // Records the present texts of the window (replacing any snapshot).
    void takeSnapshot();
    // Gives the window the reading order and character set of the file's
    // general settings, then applies the entries of the window's section
    // (named after the window: "Form1") in file order.
    void translate(const orv::LanguageFile &file);
    // The reading order and character set of `settings` for the window and
    // all its widgets.
    void applyGeneralSettings(const orv::GeneralSettings &settings);
    // Applies the snapshot's entries in order, then empties it.
    void restoreSnapshot();

    // Applies one entry of the window's section, its value as written in the
    // file. Returns whether a property took the value; an entry for a
    // missing component or property, for the search field or help target,
    // with an empty value, or for a text that is empty, is ignored.
    bool applyEntry(const QString &key, const QString &value);

    // The present text of a property, looked up by its file key ("Caption",
    // "TabSheet4.Caption", "DBGrid3.Columns" as a column list); a null
    // string when the key names no such property.
    QString presentText(const QString &key) const;

    // The components of the window in order (see above).
    QList<QObject *> components() const;

private:
    bool apply(const QString &key, const QString &value, const QList<QObject *> &components);

    QPointer<QWidget> m_form;
    QPointer<TQLanguageSource> m_source;
    QList<orv::LanguageEntry> m_snapshot;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    int m_charSet = orv::DEFAULT_CHARSET;
};

// The body of the language menu handlers (DanskClick .. DeutschClick) for
// language index `index`: makes it the active language, sets `sproget` to
// the language's own name, and gives the menu item of the language the check
// mark, taking it from the others. `items` are the language menu's items
// Dansk, English, Norsk, Svensk, Deutsch in this order (item i + 1 belongs to
// index i). An index out of bounds fails with "Index out of bounds (%d)"
// before anything changes.
void switchLanguage(TQLanguageSource &source, int index, QLabel *sproget, const QList<QAction *> &items);
