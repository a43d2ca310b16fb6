/*
 * Switches a window between the texts it was built with and the texts of a language file.
 * LanguageSource::setActiveIndex reads the chosen file first and only then drives each bound
 * FormLocalizer: leaving index -1 records a snapshot of the design texts, any language translates,
 * and the return to -1 resets the general settings and replays the snapshot. A FormLocalizer
 * resolves each file key, a bare property for the window or "Name.Property" for a component,
 * against the named widgets and actions found by walking the object tree, and reads or writes
 * Caption, Hint or Columns through per-widget helpers. One ComponentMap per pass turns name
 * lookups into binary searches, and a TargetSet lets the first entry for a property win. Snapshot
 * values are kept in the file's value encoding, so restoring runs through the same apply path as a
 * file.
 */
#include "platform/language/localization.h"

#include "platform/base/error.h"
#include "platform/controls/dbgrid.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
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
#include <utility>
#include <vector>

namespace orv::lang {

// ---------------------------------------------------------------------------
// Language source

LanguageSource::LanguageSource(QObject *parent)
    : QObject(parent)
{
}

LanguageSource::~LanguageSource() = default;

void LanguageSource::setActiveIndex(qint64 index)
{
    // The check runs on the full 64-bit index, so a value beyond the int range fails here before
    // the int casts below.
    if (index < -1 || index >= Languages.size())
        throw orv::Error(QStringLiteral("Index out of bounds (%1)").arg(index));
    // Choosing the active index again returns early: no reload, no localizer call and no signal.
    if (index == m_activeIndex)
        return;
    // The file is read before anything changes, so a file refused leaves the
    // language as it was.
    LanguageFile loaded;
    if (index >= 0) {
        QString error;
        loaded = LanguageFile::load(languageFile(int(index)), &error);
        // Only a non-empty message aborts; a load that returns an empty file without a message
        // still makes the language active.
        if (!error.isEmpty())
            throw orv::Error(error);
    }
    const int previous = m_activeIndex;
    // Destroyed localizers are dropped from this copy, and every step below works on the same
    // list.
    const QList<FormLocalizer *> bound = localizers();

    // The previous file is dropped in all cases; for index -1 it stays empty and hasLoadedFile()
    // reports false.
    m_loaded = {};
    m_hasLoaded = false;
    // The snapshot is taken only when leaving -1, so for -1 → 0 → 1 → -1 the return restores the
    // design texts rather than those of language 0.
    if (previous == -1 && index >= 0) {
        for (FormLocalizer *localizer : bound)
            localizer->takeSnapshot();
    }
    // activeIndex() already reports the new index while the localizers translate or restore.
    m_activeIndex = int(index);
    if (index >= 0) {
        m_loaded = std::move(loaded);
        m_hasLoaded = true;
        for (FormLocalizer *localizer : bound)
            localizer->translate(m_loaded);
    } else {
        for (FormLocalizer *localizer : bound) {
            // Index -1 reads no file, so the default settings (left to right, DEFAULT_CHARSET) are
            // applied before the texts come back.
            localizer->applyGeneralSettings({});
            localizer->restoreSnapshot();
        }
    }
    // Emitted only after every localizer has finished, with the old and the new index.
    emit activeIndexChanged(previous, m_activeIndex);
}

QString LanguageSource::languageName(int index) const
{
    if (index < 0 || index >= Languages.size())
        return DesignLanguage;
    // The part before the first "=": "English=eng.lng" gives "English"; an entry without "=" is
    // all name.
    return Languages.at(index).section(QLatin1Char('='), 0, 0);
}

QString LanguageSource::languageFile(int index) const
{
    if (index < 0 || index >= Languages.size())
        return {};
    // Everything after the first "=", so "A=x=y.lng" gives "x=y.lng"; an entry without "=" gives
    // an empty file name.
    return Languages.at(index).section(QLatin1Char('='), 1);
}

QList<FormLocalizer *> LanguageSource::localizers() const
{
    QList<FormLocalizer *> list;
    // A destroyed localizer stays in m_localizers as a null pointer until removeLocalizer() prunes
    // it; it is skipped here.
    for (const QPointer<FormLocalizer> &l : m_localizers) {
        if (l)
            list << l.data();
    }
    return list;
}

void LanguageSource::addLocalizer(FormLocalizer *localizer)
{
    // A second bind of the same localizer is ignored, so it is translated once per switch.
    if (!localizers().contains(localizer))
        m_localizers << localizer;
}

void LanguageSource::removeLocalizer(FormLocalizer *localizer)
{
    // Also prunes the null pointers of destroyed localizers.
    m_localizers.removeIf([localizer](const QPointer<FormLocalizer> &l) { return !l || l == localizer; });
}

// ---------------------------------------------------------------------------
// Form localizer

namespace {

enum class Prop { None, Caption, Hint, Columns };

Prop propOf(QStringView name)
{
    // Property names are matched without regard to case: "caption" and "CAPTION" both give
    // Caption.
    if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
        return Prop::Caption;
    if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
        return Prop::Hint;
    if (name.compare(QLatin1String("Columns"), Qt::CaseInsensitive) == 0)
        return Prop::Columns;
    return Prop::None;
}

// The spelling used in snapshot keys and in the data-property check.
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

// A control that declares its children its own parts (the record navigator,
// the radio group, the picture box, the grid) by the class info "ownsParts".
bool declaresOwnParts(const QObject *object)
{
    const QMetaObject *mo = object->metaObject();
    const int index = mo->indexOfClassInfo("ownsParts");
    // Only the exact class info value "true" counts.
    return index >= 0 && qstrcmp(mo->classInfo(index).value(), "true") == 0;
}

// A control whose children are its own parts, not components of the window.
bool ownsItsParts(const QWidget *w)
{
    // A QMenu is a window too, but its actions are window components, so it is walked.
    if (w->isWindow() && !qobject_cast<const QMenu *>(w))
        return true; // a dialog or other window the form owns
    // Item views and other scroll areas keep their viewport and scroll bars as parts; a
    // QScrollArea is walked because its content widget holds window components.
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
    const auto *stack = qobject_cast<const QStackedWidget *>(parent);
    if (!stack)
        return parent->children();
    QObjectList list;
    // Pages in index order first, whatever order children() gives, then any other children.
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
    for (QObject *child : orderedChildren(parent)) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Only widgets and actions are components; other objects are neither collected nor walked.
        if (!widget && !qobject_cast<QAction *>(child))
            continue;
        const QString name = child->objectName();
        // An unnamed or "qt_" object is not collected but is still walked below, which is how tab
        // pages under the tab widget's stacked widget are found.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            out << child;
        // A control that owns its parts is collected itself, but nothing below it is.
        if (widget && !ownsItsParts(widget))
            collectComponents(widget, out);
    }
}

// What Qt reports as an action's tool tip when it has none of its own: the
// caption without accelerator marks and ellipsis.
QString derivedToolTip(const QAction *action)
{
    QString text = action->text().isEmpty() ? action->iconText() : action->text();
    text.remove(QStringLiteral("..."));
    // Removing at i and then advancing skips the next character, so "&&" leaves one "&": "Save
    // &As..." gives "Save As", "R&&D" gives "R&D".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text.trimmed();
}

QString actionHint(const QAction *action)
{
    const QString tip = action->toolTip();
    // A tool tip equal to the derived text counts as empty, so apply() leaves it alone.
    return tip == derivedToolTip(action) ? QString() : tip;
}

QTabWidget *tabWidgetOf(const QWidget *page, int *index)
{
    // Only the tab widget's own stacked widget may sit between a page and its QTabWidget; any
    // other parent ends the search.
    for (QWidget *p = page->parentWidget(); p; p = p->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
            *index = tabs->indexOf(const_cast<QWidget *>(page));
            // A widget below a tab widget that is not one of its pages is no tab page.
            return *index >= 0 ? tabs : nullptr;
        }
        if (p->objectName() != QLatin1String("qt_tabwidget_stackedwidget"))
            return nullptr;
    }
    return nullptr;
}

int captionProperty(const QObject *o)
{
    const int index = o->metaObject()->indexOfProperty("caption");
    if (index < 0)
        return -1;
    const QMetaProperty p = o->metaObject()->property(index);
    // A read-only or non-QString "caption" does not count; the result is the property index or -1.
    return (p.typeId() == QMetaType::QString && p.isWritable()) ? index : -1;
}

QAbstractItemView *gridOf(QObject *o)
{
    if (qobject_cast<QTableView *>(o) || qobject_cast<QTreeView *>(o))
        return static_cast<QAbstractItemView *>(o);
    return nullptr;
}

bool hasProp(QObject *o, bool isForm, Prop prop)
{
    switch (prop) {
    case Prop::Caption: {
        // The window, actions, menus, buttons and group boxes always have a caption, even when it
        // is empty.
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
        // A grid without a model has no Columns, and the window itself never does.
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
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return titles;
}

void setColumnTitles(QAbstractItemView *view, const QStringList &items)
{
    QAbstractItemModel *model = view->model();
    // Only the first min(items, columns) titles are set: 3 items on a 5-column model set columns
    // 0-2 and leave 3-4 as they are.
    const int count = std::min<int>(int(items.size()), model->columnCount());
    // Writing column 0 with EditRole serves as the probe; when the model accepts it, the loop
    // below writes column 0 again along with the rest.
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
        if (!model->setHeaderData(c, Qt::Horizontal, items.at(c), Qt::EditRole))
            model->setHeaderData(c, Qt::Horizontal, items.at(c), Qt::DisplayRole);
    }
}

// The present text of a Caption or Hint (the property must exist).
QString textOf(QObject *o, bool isForm, Prop prop)
{
    if (prop == Prop::Hint) {
        // Menus are tested before the QWidget fallback, because a menu's hint is the tool tip of
        // the action that opens it.
        if (auto *menu = qobject_cast<QMenu *>(o))
            return actionHint(menu->menuAction());
        if (auto *action = qobject_cast<QAction *>(o))
            return actionHint(action);
        return static_cast<QWidget *>(o)->toolTip();
    }
    // The window is tested first, whatever widget class it is, so its window title wins.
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
    // Reached only after hasProp() has confirmed the caption property, so captionProperty() gives
    // a valid index here.
    return o->metaObject()->property(captionProperty(o)).read(o).toString();
}

void setTextOf(QObject *o, bool isForm, Prop prop, const QString &text)
{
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

// A null object marks a key that resolves to nothing.
struct Target
{
    QObject *object = nullptr;
    bool isForm = false;
    Prop prop = Prop::None;
};

} // namespace

// The localizer is a child of the form, so it is deleted with the window.
FormLocalizer::FormLocalizer(QWidget *form)
    : QObject(form)
    , m_form(form)
{
}

FormLocalizer::~FormLocalizer()
{
    // Unbinds so the source no longer drives this localizer.
    if (m_source)
        m_source->removeLocalizer(this);
}

void FormLocalizer::setLanguageSource(LanguageSource *source)
{
    if (m_source == source)
        return;
    // On a change of source the localizer leaves the old one before joining the new one.
    if (m_source)
        m_source->removeLocalizer(this);
    m_source = source;
    if (m_source)
        m_source->addLocalizer(this);
}

QList<QObject *> FormLocalizer::components() const
{
    QList<QObject *> list;
    if (m_form)
        collectComponents(m_form, list);
    return list;
}

// The window's components by their case-folded names, the first of two with
// one name counting: built once per translation, so each entry of a file
// costs one lookup whatever the number of components.
class FormLocalizer::ComponentMap
{
public:
    explicit ComponentMap(const QList<QObject *> &components)
    {
        m_byName.reserve(components.size());
        for (QObject *c : components)
            m_byName.push_back({c->objectName(), c});
        // Stable: of two components with one name the first stays first.
        std::stable_sort(m_byName.begin(), m_byName.end(),
                         [](const Named &a, const Named &b) { return before(a.name, b.name); });
    }
    // The first component of that name, compared without regard to case;
    // nothing is allocated for a lookup.
    QObject *find(QStringView name) const
    {
        const auto it = std::lower_bound(m_byName.cbegin(), m_byName.cend(), name,
                                         [](const Named &a, QStringView n) { return before(a.name, n); });
        // lower_bound gives the first element not less than the name; after the stable sort, for
        // "Button1" and "button1" a lookup of "BUTTON1" gets whichever came first in the tree.
        return (it != m_byName.cend() && it->name.compare(name, Qt::CaseInsensitive) == 0) ? it->object : nullptr;
    }

private:
    struct Named
    {
        QString name;
        QObject *object;
    };
    static bool before(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

    std::vector<Named> m_byName;
};

void FormLocalizer::setDataProperties(QList<std::pair<QString, QString>> properties)
{
    m_dataProperties = std::move(properties);
}

bool FormLocalizer::isDataProperty(const QObject *component, QStringView property) const
{
    // The window is never a data property, even when a pair names its object name.
    if (component == m_form)
        return false;
    const QString name = component->objectName();
    return std::any_of(m_dataProperties.cbegin(), m_dataProperties.cend(), [&](const auto &p) {
        // A linear scan over the pairs, both parts compared without regard to case.
        return p.first.compare(name, Qt::CaseInsensitive) == 0 && p.second.compare(property, Qt::CaseInsensitive) == 0;
    });
}

namespace {

// The component and property a file key names; an empty target when there
// is none, or when the property holds data.
Target resolve(const FormLocalizer &localizer, QWidget *form, const FormLocalizer::ComponentMap &components,
               QStringView key)
{
    Target t;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    // No dot means the window's own property: "Caption" is the window title, "TabSheet4.Caption"
    // splits at the first dot, and "A.B.Caption" reads property "B.Caption" and resolves to
    // nothing.
    if (dot < 0) {
        t.object = form;
        t.isForm = true;
        t.prop = propOf(key);
    } else {
        t.object = components.find(key.left(dot));
        t.prop = propOf(key.mid(dot + 1));
    }
    if (!t.object || t.prop == Prop::None || !hasProp(t.object, t.isForm, t.prop)
        || localizer.isDataProperty(t.object, propName(t.prop)))
        return {};
    return t;
}

} // namespace

QString FormLocalizer::presentText(const QString &key) const
{
    const Target t = resolve(*this, m_form, ComponentMap(components()), key);
    if (!t.object)
        return {};
    if (t.prop == Prop::Columns) {
        const QString list = formatColumnList(columnTitles(gridOf(t.object)));
        // A found property with empty text gives "" rather than a null string, so callers can tell
        // it from a key that names nothing.
        return list.isNull() ? QStringLiteral("") : list;
    }
    const QString text = textOf(t.object, t.isForm, t.prop);
    return text.isNull() ? QStringLiteral("") : text;
}

bool FormLocalizer::applyEntry(const QString &key, const QString &value)
{
    // Without a seen set, each call applies its entry regardless of earlier calls.
    return apply(key, value, ComponentMap(components()), nullptr);
}

bool FormLocalizer::apply(QStringView key, QStringView value, const ComponentMap &components, TargetSet *seen)
{
    if (!m_form)
        return false;
    const Target t = resolve(*this, m_form, components, key);
    if (!t.object)
        return false;
    // Of a key given twice the first occurrence counts, also when its value
    // has no effect; two keys name one property only when they are the same
    // key (names and properties compared without regard to case).
    if (seen) {
        const auto target = std::make_pair(static_cast<const void *>(t.object), int(t.prop));
        if (seen->contains(target))
            return false;
        seen->insert(target);
    }
    // The limit applies to the value as written, before decoding: a 4097-character value is
    // ignored even if it would decode shorter.
    if (value.isEmpty() || value.size() > kMaxValueLength)
        return false;
    const QString text = decodeLanguageValue(value.toString());
    // A value that decodes to nothing never clears a text.
    if (text.isEmpty())
        return false;
    if (t.prop == Prop::Columns) {
        // Column titles are written even when the present titles are empty; only Caption and Hint
        // keep an empty text empty.
        setColumnTitles(gridOf(t.object), parseColumnList(text));
        return true;
    }
    if (textOf(t.object, t.isForm, t.prop).isEmpty())
        return false; // an empty text stays empty
    setTextOf(t.object, t.isForm, t.prop, text);
    return true;
}

void FormLocalizer::takeSnapshot()
{
    m_snapshot.clear();
    if (!m_form)
        return;
    // Each present, non-data property is recorded under the key a file would use: no prefix for
    // the window, "Name." for a component.
    auto record = [this](QObject *o, bool isForm, const QString &keyPrefix) {
        for (Prop prop : {Prop::Caption, Prop::Hint, Prop::Columns}) {
            if (!hasProp(o, isForm, prop) || isDataProperty(o, propName(prop)))
                continue;
            const QString text
                = prop == Prop::Columns ? formatColumnList(columnTitles(gridOf(o))) : textOf(o, isForm, prop);
            if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); }))
                continue; // empty or only spaces
            // Stored encoded, so restoreSnapshot() decodes it exactly as it decodes a file value
            // and quotes or control characters come back unchanged.
            m_snapshot.append({keyPrefix + propName(prop), encodeLanguageValue(text)});
        }
    };
    record(m_form, true, QString());
    for (QObject *c : components())
        record(c, false, c->objectName() + QLatin1Char('.'));
}

void FormLocalizer::applyGeneralSettings(const GeneralSettings &settings)
{
    // Kept even without a form, so layoutDirection() and fontCharSet() report what was last given.
    m_charSet = settings.fontCharSet;
    m_direction = settings.layoutDirection();
    if (!m_form)
        return;
    // Every widget gets the reading order itself rather than through its
    // parent, so the form's own windows (its menus) get it too.
    m_form->setLayoutDirection(m_direction);
    for (QWidget *w : m_form->findChildren<QWidget *>())
        w->setLayoutDirection(m_direction);
}

void FormLocalizer::translate(const LanguageFile &file)
{
    // General settings are applied before the entries, even when the file has no section for this
    // window.
    applyGeneralSettings(GeneralSettings::read(file));
    if (!m_form)
        return;
    // One pass over the section's entries as the file holds them, each found
    // through one map of the components: no copy of the entries, and no
    // allocation for an entry that names no component.
    const ComponentMap all(components());
    TargetSet seen;
    // The section is named after the window's object name; forEachEntry yields repeated keys, and
    // the seen set keeps the first.
    file.forEachEntry(m_form->objectName(), [&](QStringView key, QStringView value) { apply(key, value, all, &seen); });
}

void FormLocalizer::restoreSnapshot()
{
    // The snapshot is emptied before replaying, so snapshot() is empty afterwards.
    const QList<LanguageEntry> entries = std::exchange(m_snapshot, {});
    const ComponentMap all(components());
    for (const LanguageEntry &entry : entries)
        apply(entry.key, entry.value, all, nullptr);
}

} // namespace orv::lang
