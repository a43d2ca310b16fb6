/*
 * Binds a line edit to a field through its link. It shows the field's text on dataChanged and
 * follows the field's width and modifiability on stateChanged. Editing starts on the cursor before
 * a key, input method or other change alters the text, and edits mark the link modified. The
 * constructor's hand-over writes the text to the field, and leaving the box calls updateRecord.
 */
#include "platform/controls/dbedit.h"

#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/tablecursor.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace orv::ctl {

// Any standard editing shortcut counts as a change. So do Backspace and Delete, and a key whose
// text begins with a printable character without Control or Meta. Keys that bring no text, such as
// arrows, return false.
bool changesText(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::Delete)
        || event->matches(QKeySequence::Backspace) || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfLine)
        || event->matches(QKeySequence::DeleteCompleteLine))
        return true;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    return text.at(0).isPrint();
}

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent)
    , DataEditControl(this)
{
    m_link->setHandOver([this] { m_link->cursor()->setFieldText(m_link->fieldName(), text()); });
    connect(m_link, &FieldLink::dataChanged, this, &DBEdit::showField);
    connect(m_link, &FieldLink::stateChanged, this, &DBEdit::updateEditable);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
    updateEditable();
}

void DBEdit::showField()
{
    m_showing = true;
    updateEditable();
    setText(m_link->fieldText());
    m_showing = false;
}

void DBEdit::updateEditable()
{
    const int width = m_link->fieldWidth();
    // A field of unknown width (zero or less) gets 32767, the line edit's default maximum.
    const int limit = width > 0 ? width : 32767;
    if (maxLength() != limit)
        setMaxLength(limit);
    QLineEdit::setReadOnly(!m_link->canModify());
}

bool DBEdit::startEditing()
{
    bool editing = false;
    guarded([&] { editing = m_link->edit(); });
    return editing;
}

void DBEdit::keyPressEvent(QKeyEvent *event)
{
    // With an unsaved change, Escape resets the link, selects the text and consumes the key;
    // otherwise the line edit handles it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_link->isModified()) {
            m_link->reset();
            selectAll();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (changesText(event) && !m_link->isEditing()) {
        // Editing starts before the key changes the text; a box that cannot
        // start editing takes no change.
        if (!startEditing()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Only text committed by an input method needs editing; preedit updates pass through.
    if (!event->commitString().isEmpty() && !m_link->isEditing() && !startEditing()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void DBEdit::onTextEdited(const QString &typed)
{
    if (m_showing)
        return;
    // Starting editing can reshow the field over the change already made, so the typed text and
    // the caret position are restored afterwards.
    if (!m_link->isEditing()) {
        // A change that came in another way (the context menu, a drop).
        const int pos = cursorPosition();
        if (!startEditing()) {
            m_link->reset();
            return;
        }
        m_showing = true;
        setText(typed);
        setCursorPosition(pos);
        m_showing = false;
    }
    m_link->setModified();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Focus that goes to another window (a message box, a menu) is no exit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_link->isModified())
        return;
    // If the hand-over fails (guarded returns false), focus returns with the text selected to
    // correct it.
    if (!guarded([this] { m_link->updateRecord(); })) {
        selectAll();
        setFocus(Qt::OtherFocusReason);
    }
}

} // namespace orv::ctl
