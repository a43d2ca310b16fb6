#pragma once

#include <QLineEdit>

namespace orv::ctl {

class DataSource;
class FieldLink;

// A data edit box: shows its field as text and edits it.
//
// Typing starts editing the cursor's row (automatic editing); a box bound to a
// text field accepts no more characters than the field holds; Esc puts the
// stored text back; the box hands its text to the field when it loses the
// focus and when the row is saved or the cursor moves. A read-only box only
// shows its field.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const;

    void setReadOnly(bool on);
    bool isReadOnly() const;

    // True while the box holds a change not yet handed to the field.
    bool isModified() const;
    FieldLink *link() const { return m_link; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void showField();
    void updateEditable();
    bool startEditing();
    void onTextEdited(const QString &text);

    FieldLink *m_link;
    bool m_ownReadOnly = false;
    bool m_showing = false;
};

// True for a key press that would change the text of a text box.
bool changesText(const QKeyEvent *event);

} // namespace orv::ctl
