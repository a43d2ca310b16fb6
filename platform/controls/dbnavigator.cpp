/*
 * Builds ten tool buttons in the fixed Button order, runs the cursor actions for them and keeps
 * their enabled state in step with the cursor through a CursorWatcher. The constructor creates the
 * buttons and connects every watcher signal to updateButtons. setVisibleButtons shows or hides
 * buttons, and layoutButtons shares the width among the visible ones on each resize. A click runs
 * doAction inside guarded, emits clicked only when the action ended without an error, and always
 * refreshes the buttons afterwards. m_buttons is indexed by the Button value throughout, so its
 * order must match the enum, both name tables and the Glyph range.
 */
#include "platform/controls/dbnavigator.h"

#include "platform/controls/datasource.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/glyphs.h"
#include "platform/db/tablecursor.h"

#include <QEvent>
#include <QToolButton>

namespace orv::ctl {

namespace {

// Indexed by Button value; each entry becomes part of the object name, so Delete gives
// "navDelete".
const char *const kButtonNames[DBNavigator::ButtonCount]
    = {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"};

// What a screen reader says for a button without a hint of its own: the
// platform's Danish words, like the rest of its dialogs.
QString spokenName(int button)
{
    static const char *const names[DBNavigator::ButtonCount]
        = {"Første", "Forrige", "Næste", "Sidste", "Ny", "Slet", "Ret", "Gem", "Fortryd", "Opdater"};
    return QString::fromUtf8(names[button]);
}

Glyph glyphOf(DBNavigator::Button which)
{
    // Relies on the glyphs First through Refresh being consecutive and in Button order; for
    // example, Delete (5) maps to Glyph::First + 5.
    return static_cast<Glyph>(int(Glyph::First) + int(which));
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent)
{
    // Checks only that the glyph span has ButtonCount entries, not the order inside it.
    static_assert(int(Glyph::Refresh) - int(Glyph::First) == DBNavigator::ButtonCount - 1);
    setCursor(Qt::PointingHandCursor);
    // The widget and each button take no focus, so a click leaves the keyboard focus on the
    // control that had it.
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        const auto which = static_cast<Button>(i);
        b->setObjectName(QStringLiteral("nav") + QString::fromLatin1(kButtonNames[i]));
        b->setAccessibleName(spokenName(i));
        b->setIcon(glyphIcon(glyphOf(which)));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // `which` is captured by value, so each button's lambda keeps its own Button.
        connect(b, &QToolButton::clicked, this, [this, which] { onClicked(which); });
        m_buttons << b;
    }
    // The buttons follow every change of the cursor, not only their own clicks.
    for (auto signal : {&CursorWatcher::rebound, &CursorWatcher::dataSetChanged, &CursorWatcher::scrolled,
                        &CursorWatcher::stateChanged, &CursorWatcher::cursorDestroyed})
        connect(&m_watcher, signal, this, &DBNavigator::updateButtons);
    // With no data source yet there is no cursor, so every button starts disabled.
    updateButtons();
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    // Visibility goes by position in the fixed order, so the list's order and any duplicates make
    // no difference; an empty list hides every button.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons.at(i)->setVisible(buttons.contains(static_cast<Button>(i)));
    layoutButtons();
}

QList<DBNavigator::Button> DBNavigator::visibleButtons() const
{
    QList<Button> out;
    for (int i = 0; i < ButtonCount; ++i) {
        // isHidden reports the explicit setting even while the navigator itself is not shown,
        // which isVisible would not.
        if (!m_buttons.at(i)->isHidden())
            out << static_cast<Button>(i);
    }
    return out;
}

void DBNavigator::setHints(const QStringList &hints)
{
    m_hints = hints;
    for (int i = 0; i < ButtonCount; ++i) {
        const QString hint = hints.value(i);
        m_buttons.at(i)->setToolTip(hint);
        m_buttons.at(i)->setAccessibleName(hint.isEmpty() ? spokenName(i) : hint);
    }
}

void DBNavigator::updateButtons()
{
    const db::TableCursor *c = m_watcher.cursor();
    // The navigator's own enabled state is part of `open`, so disabling the navigator disables
    // every button; changeEvent calls this again on EnabledChange.
    const bool open = isEnabled() && c && c->isOpen();
    const bool modify = open && c->canModify();
    const bool editing = open && c->isEditing();
    const bool hasRow = open && c->rowCount() > 0;
    const bool notFirst = open && !c->isFirst();
    const bool notLast = open && !c->isLast();
    // Indexed by Button. For example, a modifiable cursor in edit mode gets Insert, Post and
    // Cancel enabled and Edit disabled.
    const bool enabled[ButtonCount] = {
        notFirst,
        notFirst,
        notLast,
        notLast, // moves
        modify, // Insert
        modify && hasRow, // Delete
        modify && !editing, // Edit
        editing, // Post
        editing, // Cancel
        open, // Refresh
    };
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons.at(i)->setEnabled(enabled[i]);
}

void DBNavigator::layoutButtons()
{
    // The visible buttons share the width; the first ones take what is left over.
    QList<QToolButton *> shown;
    for (QToolButton *b : std::as_const(m_buttons)) {
        if (!b->isHidden())
            shown << b;
    }
    if (shown.isEmpty())
        return;
    const int n = int(shown.size());
    const int each = width() / n;
    // For example, width 100 with 3 visible buttons gives each = 33 and extra = 1, so the widths
    // are 34, 33, 33 at x = 0, 34, 67.
    int extra = width() - each * n;
    int x = 0;
    // Pictures of 16 x 16 (drawn sharp at any pixel ratio), smaller only
    // where the buttons are too small for them.
    const int side = std::clamp(std::min(each, height()) - 6, 8, 16);
    for (QToolButton *b : std::as_const(shown)) {
        const int w = each + (extra > 0 ? 1 : 0);
        if (extra > 0)
            --extra;
        b->setGeometry(x, 0, w, height());
        b->setIconSize(QSize(side, side));
        x += w;
    }
}

QSize DBNavigator::sizeHint() const
{
    // 25 pixels per visible button, and at least one button's width even when all are hidden.
    return QSize(25 * std::max<int>(1, int(visibleButtons().size())), 25);
}

void DBNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void DBNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
}

// Acts even for a disabled button and returns silently when there is no cursor; exceptions from
// the cursor reach the caller.
void DBNavigator::doAction(Button which)
{
    db::TableCursor *c = m_watcher.cursor();
    if (!c)
        return;
    switch (which) {
    case First:
        c->first();
        break;
    case Prior:
        c->prior();
        break;
    case Next:
        c->next();
        break;
    case Last:
        c->last();
        break;
    case Insert:
        c->insert();
        break;
    case Delete:
        // With confirmation on, a cancelled box leaves the row in place, because confirm is true
        // only for OK.
        if (!m_confirmDelete || confirm(QStringLiteral("Slet denne post?")))
            c->remove();
        break;
    case Edit:
        c->edit();
        break;
    case Post:
        c->post();
        break;
    case Cancel:
        c->cancel();
        break;
    case Refresh:
        // Read the rows again where the cursor stands: the cursor re-reads
        // its rows whenever its order is set, keeping the current row.
        c->checkBrowseMode();
        c->setIndexFieldNames(c->indexFieldNames());
        break;
    }
}

void DBNavigator::onClicked(Button which)
{
    // When doAction throws, guarded shows the error and clicked is not emitted; the buttons are
    // refreshed either way, since a failed action may still have changed the cursor's state.
    if (guarded([&] { doAction(which); }))
        emit clicked(which);
    updateButtons();
}

} // namespace orv::ctl
