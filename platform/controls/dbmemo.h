#pragma once

#include <QPlainTextEdit>

namespace orv::ctl {

class DataSource;
class FieldLink;

// A data memo: long text with a vertical scroll bar, edited like the data
// edit box (typing starts editing, Esc puts the stored text back, the text goes
// into the field when the memo loses the focus and when the row is saved).
// With wantTabs the Tab key inserts a tab character instead of moving on.
//
// A stored text longer than the memo's limit (64 KiB characters unless set)
// is not loaded whole: the memo shows its beginning and a note that says how
// long it is, and is read-only on that row, so the stored text is never
// replaced by the part that is shown.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    void setDataField(const QString &field);
    QString dataField() const;

    void setReadOnly(bool on);
    bool isReadOnly() const { return m_ownReadOnly; }
    void setWantTabs(bool on) { setTabChangesFocus(!on); }
    bool wantTabs() const { return !tabChangesFocus(); }

    static constexpr int DefaultTextLimit = 64 * 1024;
    void setTextLimit(int characters);
    int textLimit() const { return m_textLimit; }
    // Whether the current row's text is longer than the limit and only its
    // beginning is shown.
    bool isCut() const { return m_cut; }

    bool isModified() const;
    FieldLink *link() const { return m_link; }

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

    FieldLink *m_link;
    bool m_ownReadOnly = false;
    bool m_showing = false;
    bool m_cut = false;
    int m_textLimit = DefaultTextLimit;
};

} // namespace orv::ctl
