#pragma once

#include "platform/controls/dbgridmodel.h"

#include <QTableView>

class QLineEdit;

namespace orv::ctl {

class DataSource;
class GridDelegate;

// The data grid: a title row, a row indicator column, and one row per row of
// the cursor; the current row follows the cursor and moves it (clicks, arrow
// and page keys; every move saves a changed row first, as any cursor move does).
//
// A double click only emits doubleClicked (it opens no cell editor).
// Read-only, it only shows and moves. Editable (the default), typing into a cell starts
// editing the row, and the cell's text goes into the field when the cell is
// left or the row is saved; Enter and F2 open and close the cell editor; Tab
// moves to the next column; the Insert key starts a new row before the
// current one; Down on the last row appends one; a new row on which nothing
// was assigned is abandoned when the user moves off it or leaves the grid;
// Ctrl+Delete asks "Slet denne post?" and deletes the row on OK.
class DBGrid : public QTableView
{
    Q_OBJECT
    // Its child widgets are its own parts, not components of a window:
    // a form localizer leaves them alone.
    Q_CLASSINFO("ownsParts", "true")

public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_model->dataSource(); }

    void setColumns(const QList<DBGridColumn> &columns);
    QList<DBGridColumn> columns() const { return m_model->columns(); }

    void setReadOnly(bool on);
    bool isReadOnly() const { return !m_model->isEditable(); }

    // Whole rows highlighted instead of the current cell.
    void setRowSelect(bool on);

    DBGridModel *gridModel() const { return m_model; }
    // The open cell editor, if any.
    QLineEdit *cellEditor() const;
    // The column that is current (kept while the row changes).
    int currentColumn() const { return m_column; }
    void setCurrentColumn(int column);

protected:
    void changeEvent(QEvent *event) override;
    // For a grid over a model of a class derived from DBGridModel (taken over).
    DBGrid(DBGridModel *model, QWidget *parent);

    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void commitData(QWidget *editor) override;

public:
    // Typing never searches the rows: that would read every row.
    void keyboardSearch(const QString &) override { }

private:
    void fitRowsToFont();
    bool m_resetting = false; // the model is reading its rows again
    friend class GridDelegate;
    void syncToCursor();
    void applyColumnWidths();
    void onFocusChanged(QWidget *old, QWidget *now);
    bool contains(QWidget *widget) const;
    bool startEditing();
    bool closeCellEditor(bool commit);
    void takeEditorText();
    bool rowUnassigned() const;
    void keyDown();
    void keyUp();

    DBGridModel *m_model;
    GridDelegate *m_delegate;
    int m_column = 0;
    QStringList m_widthsFor; // the fields the column widths were set for
    bool m_syncing = false;
    bool m_committing = false;
};

} // namespace orv::ctl
