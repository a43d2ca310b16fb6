#pragma once

#include "platform/controls/databound.h"

#include <QLineEdit>

namespace orv::ctl {

// A data edit box: shows its field as text and edits it.
//
// Typing starts editing the cursor's row (automatic editing); a box bound to a
// text field accepts no more characters than the field holds; Esc puts the
// stored text back; the box hands its text to the field when it loses the
// focus and when the row is saved or the cursor moves. A read-only box only
// shows its field.
class DBEdit : public QLineEdit, public DataEditControl
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget *parent = nullptr);

    // Read-only and modified as the field link has them (not QLineEdit's own):
    // a read-only box only shows its field; a modified one holds a change not
    // yet handed to the field.
    using DataEditControl::isModified;
    using DataEditControl::isReadOnly;
    using DataEditControl::setReadOnly;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void showField();
    void updateEditable();
    bool startEditing();
    void onTextEdited(const QString &text);

    bool m_showing = false;
};

// True for a key press that would change the text of a text box.
bool changesText(const QKeyEvent *event);

} // namespace orv::ctl
