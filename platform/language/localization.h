#pragma once

#include "platform/language/languagefile.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace orv::lang {

class FormLocalizer;

// The language source of a window: the languages the program offers
// beside the design language (the texts the window was built with), which of
// them is active, and the loaded file of the active language. Index -1 is the
// design language (no file); index i names entry i of the language list.
//
// Setting the active index drives the form localizers bound to the source:
// leaving Danish takes their snapshot, a language loads its file and
// translates, and the return to Danish restores the snapshot.
class LanguageSource : public QObject
{
    Q_OBJECT

public:
    explicit LanguageSource(QObject *parent = nullptr);
    ~LanguageSource() override;

    // Entries "Name=File", entry i is language index i. The file name is
    // used as it stands, so it is looked up in the working folder.
    QStringList Languages;
    // The name of the design language, index -1.
    QString DesignLanguage;

    int activeIndex() const { return m_activeIndex; }
    // Makes a language active. An index outside -1 .. count-1 fails with
    // "Index out of bounds (%d)" (the whole 64-bit value) and changes
    // nothing; the active index again changes nothing. A language file that
    // is too large to be one (see LanguageFile::load), or is no file, fails
    // with its message and changes nothing either.
    void setActiveIndex(qint64 index);

    QString languageName(int index) const; // DesignLanguage for -1
    QString languageFile(int index) const; // empty for -1

    // The file of the active language as loaded at activation (a missing
    // file loads empty); an empty file while the design language is active.
    const LanguageFile &loadedFile() const { return m_loaded; }
    bool hasLoadedFile() const { return m_hasLoaded; }
    // The general settings of the loaded file (the defaults for Danish).
    GeneralSettings generalSettings() const { return GeneralSettings::read(m_loaded); }

    QList<FormLocalizer *> localizers() const;

signals:
    void activeIndexChanged(int previous, int index);

private:
    friend class FormLocalizer;
    void addLocalizer(FormLocalizer *localizer);
    void removeLocalizer(FormLocalizer *localizer);

    int m_activeIndex = -1;
    LanguageFile m_loaded;
    bool m_hasLoaded = false;
    QList<QPointer<FormLocalizer>> m_localizers;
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
// Accelerator marks ("&") are part of the texts as the file gives them.
// Properties the window uses to hold data rather than texts (named by
// setDataProperties()) never take part in translation, snapshot or restore.
//
// A value longer than kMaxValueLength characters as written is no text any
// window can show: its entry is ignored like a malformed line.
class FormLocalizer : public QObject
{
    Q_OBJECT

public:
    // The localizer of `form`, owned by it.
    explicit FormLocalizer(QWidget *form);
    ~FormLocalizer() override;

    QWidget *form() const { return m_form; }

    // The longest value (as written in the file) an entry may have.
    static constexpr qsizetype kMaxValueLength = 4096;

    // Binds the localizer to a language source; bind it while the design
    // language is active (before the window's first language is applied).
    void setLanguageSource(LanguageSource *source);
    LanguageSource *languageSource() const { return m_source; }

    // The translated properties.
    const QStringList PropNames{QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Columns")};

    // The properties that hold data, not texts, as pairs of a component name
    // and a property name ("Caption", "Hint"), both compared without regard
    // to case. Set them before the first language is applied.
    void setDataProperties(QList<std::pair<QString, QString>> properties);
    // Whether a property of a component holds data (the window itself never
    // does).
    bool isDataProperty(const QObject *component, QStringView property) const;

    // The texts recorded when the window last left Danish: keys as in the
    // language file, values in its value encoding. Empty while Danish is
    // active.
    const QList<LanguageEntry> &snapshot() const { return m_snapshot; }

    // The reading order and character set last given to the window.
    Qt::LayoutDirection layoutDirection() const { return m_direction; }
    int fontCharSet() const { return m_charSet; }

    // The switching steps, as the language source runs them.
    // Records the present texts of the window (replacing any snapshot).
    void takeSnapshot();
    // Gives the window the reading order and character set of the file's
    // general settings, then applies the entries of the window's section
    // (named after the window: "Form1") in file order.
    void translate(const LanguageFile &file);
    // The reading order and character set of `settings` for the window and
    // all its widgets.
    void applyGeneralSettings(const GeneralSettings &settings);
    // Applies the snapshot's entries in order, then empties it.
    void restoreSnapshot();

    // Applies one entry of the window's section, its value as written in the
    // file. Returns whether a property took the value; an entry for a
    // missing component or property, for a data property, with an empty or
    // over-long value, or for a text that is empty, is ignored.
    bool applyEntry(const QString &key, const QString &value);

    // The present text of a property, looked up by its file key ("Caption",
    // "TabSheet4.Caption", "DBGrid3.Columns" as a column list); a null
    // string when the key names no such property.
    QString presentText(const QString &key) const;

    // The components of the window in order (see above).
    QList<QObject *> components() const;

    // The components by name, as one translation looks them up.
    class ComponentMap;

private:
    // The properties an entry has named so far in one translation.
    using TargetSet = QSet<std::pair<const void *, int>>;
    bool apply(QStringView key, QStringView value, const ComponentMap &components, TargetSet *seen);

    QPointer<QWidget> m_form;
    QPointer<LanguageSource> m_source;
    QList<LanguageEntry> m_snapshot;
    QList<std::pair<QString, QString>> m_dataProperties;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    int m_charSet = DEFAULT_CHARSET;
};

} // namespace orv::lang
