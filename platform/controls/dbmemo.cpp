/*
 * A plain-text editor bound to a text field; a text longer than the limit is shown cut, with a
 * notice, and read-only, so the cut text is never written back. Typing, input methods, pasting and
 * context-menu edits all start editing first, and a refused edit leaves the text as it was. The
 * hand-over writes the plain text unless it is cut, and leaving the box writes a pending change.
 */
#include "platform/controls/dbmemo.h"

#include "platform/controls/dbedit.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/fieldlink.h"
#include "platform/db/tablecursor.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace orv::ctl {

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
    , DataEditControl(this)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    m_link->setHandOver([this] {
        if (!m_cut)
            m_link->cursor()->setFieldText(m_link->fieldName(), toPlainText());
    });
    connect(m_link, &FieldLink::dataChanged, this, &DBMemo::showField);
    connect(m_link, &FieldLink::stateChanged, this, &DBMemo::updateEditable);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
    updateEditable();
}

void DBMemo::setTextLimit(int characters)
{
    // At least 1, so keep - 1 in showField is a valid index.
    m_textLimit = qMax(characters, 1);
    showField();
}

void DBMemo::showField()
{
    QString text = m_link->fieldText();
    m_cut = text.size() > m_textLimit;
    if (m_cut) {
        const qsizetype whole = text.size();
        qsizetype keep = m_textLimit;
        // Keeps a surrogate pair whole: the kept text ends before a high surrogate.
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        // Appends a notice giving the whole length and the number of characters kept.
        text += QStringLiteral("\n\n[Teksten er for lang til at blive vist her: %L1 tegn, heraf vises de første %L2. "
                               "Den gemte tekst er uændret og kan ikke rettes her.]")
                    .arg(whole)
                    .arg(keep);
    }
    updateEditable();
    // Unchanged text is not set again, which keeps the cursor position and undo history.
    if (text == toPlainText())
        return;
    // Tells onTextChanged that this change comes from the field, not the user.
    m_showing = true;
    setPlainText(text);
    m_showing = false;
}

void DBMemo::updateEditable()
{
    QPlainTextEdit::setReadOnly(m_cut || !m_link->canModify());
}

bool DBMemo::startEditing()
{
    bool editing = false;
    guarded([&] { editing = m_link->edit(); });
    return editing;
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_link->isModified()) {
            m_link->reset();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool tab = event->key() == Qt::Key_Tab && wantTabs();
    // Only keys that change the text start editing; a refused edit swallows the key.
    if ((changesText(event) || newLine || tab) && !m_link->isEditing() && !isReadOnly() && !m_cut) {
        if (!startEditing()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().isEmpty() && !m_link->isEditing() && (m_cut || !startEditing())) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void DBMemo::insertFromMimeData(const QMimeData *source)
{
    if (!m_link->isEditing() && (m_cut || !startEditing()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::onTextChanged()
{
    if (m_showing)
        return;
    if (!m_link->isEditing()) {
        // A change that came in another way (the context menu).
        const QString typed = toPlainText();
        if (!startEditing()) {
            // A refused edit puts the field's text back.
            m_link->reset();
            return;
        }
        // Starting the edit may show the field again and replace the typed text, so the typed text
        // is restored.
        if (toPlainText() != typed) {
            m_showing = true;
            setPlainText(typed);
            m_showing = false;
        }
    }
    m_link->setModified();
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_link->isModified())
        return;
    // A failed update keeps the focus here, with the change still pending.
    if (!guarded([this] { m_link->updateRecord(); }))
        setFocus(Qt::OtherFocusReason);
}

} // namespace orv::ctl
