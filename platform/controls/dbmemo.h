#pragma once

#include "platform/controls/databound.h"

#include <QPlainTextEdit>

namespace orv::ctl {

// A data memo: long text with a vertical scroll bar, edited like the data
// edit box (typing starts editing, Esc puts the stored text back, the text goes
// into the field when the memo loses the focus and when the row is saved).
// With wantTabs the Tab key inserts a tab character instead of moving on.
//
// A stored text longer than the memo's limit (64 KiB characters unless set)
// is not loaded whole: the memo shows its beginning and a note that says how
// long it is, and is read-only on that row, so the stored text is never
// replaced by the part that is shown.
class DBMemo : public QPlainTextEdit, public DataEditControl
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget *parent = nullptr);

    // Read-only and modified as the field link has them (not
    // QPlainTextEdit's own).
    using DataEditControl::isModified;
    using DataEditControl::isReadOnly;
    using DataEditControl::setReadOnly;

    void setWantTabs(bool on) { setTabChangesFocus(!on); }
    bool wantTabs() const { return !tabChangesFocus(); }

    static constexpr int DefaultTextLimit = 64 * 1024;
    void setTextLimit(int characters);
    int textLimit() const { return m_textLimit; }
    // Whether the current row's text is longer than the limit and only its
    // beginning is shown.
    bool isCut() const { return m_cut; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void showField();
    void updateEditable();
    bool startEditing();
    void onTextChanged();

    bool m_showing = false;
    bool m_cut = false;
    int m_textLimit = DefaultTextLimit;
};

} // namespace orv::ctl
