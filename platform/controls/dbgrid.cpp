#include "platform/controls/dbgrid.h"

#include "platform/controls/datasource.h"
#include "platform/controls/dbedit.h"
#include "platform/controls/dialogs.h"
#include "platform/db/tablecursor.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace orv::ctl {

// The in-place editor of a cell. Typing starts editing the row; F2 closes it.
class GridCellEditor : public QLineEdit
{
public:
    explicit GridCellEditor(QWidget *parent)
        : QLineEdit(parent)
    {
        setFrame(false);
        connect(this, &QLineEdit::textEdited, this, [this](const QString &typed) {
            if (m_cursorEditing())
                return;
            // A change that came in another way (the context menu).
            if (!m_startEditing()) {
                undo();
                setModified(false);
                return;
            }
            setText(typed);
            setModified(true);
        });
    }

    std::function<bool()> m_startEditing;
    std::function<bool()> m_cursorEditing;
    std::function<void()> m_toggle;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
            m_toggle();
            event->accept();
            return;
        }
        if (changesText(event) && !m_cursorEditing() && !m_startEditing()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(DBGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *editor = new GridCellEditor(parent);
        const int width = m_grid->gridModel()->fieldWidth(index.column());
        if (width > 0)
            editor->setMaxLength(width);
        editor->m_startEditing = [grid = m_grid] { return grid->startEditing(); };
        editor->m_cursorEditing = [grid = m_grid] {
            const db::TableCursor *c = grid->gridModel()->cursor();
            return c && c->isEditing();
        };
        editor->m_toggle = [grid = m_grid] { grid->closeCellEditor(true); };
        m_editor = editor;
        m_column = index.column();
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        if (line->isModified())
            return; // what the user typed stays
        line->setText(index.data(Qt::EditRole).toString());
        line->setModified(false);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = static_cast<QLineEdit *>(editor);
        if (!line->isModified())
            return; // nothing typed: nothing is assigned
        line->setModified(false);
        model->setData(index, line->text(), Qt::EditRole);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        if (editor == m_editor) {
            m_editor = nullptr;
            m_column = -1;
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    QLineEdit *editor() const { return m_editor; }
    int column() const { return m_column; }

    mutable QPointer<QLineEdit> m_editor;
    mutable int m_column = -1;

private:
    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent)
    : DBGrid(new DBGridModel, parent)
{
}

void DBGrid::fitRowsToFont()
{
    QHeaderView *rows = verticalHeader();
    const int line = fontMetrics().height();
    rows->setMinimumSectionSize(line + 2);
    rows->setDefaultSectionSize(line + 4);
    rows->setFixedWidth(std::max(14, line));
}

void DBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) // the rows grow and shrink with the text
        fitRowsToFont();
}

DBGrid::DBGrid(DBGridModel *model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
    , m_delegate(new GridDelegate(this))
{
    m_model->setParent(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToFont();
    rows->setHighlightSections(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    setReadOnly(false);

    connect(m_model, &DBGridModel::currentRowChanged, this, &DBGrid::syncToCursor);
    connect(m_model, &DBGridModel::currentRowReset, this, [this] {
        // An open cell editor would hand over text of a row shown afresh.
        if (QLineEdit *editor = m_delegate->editor()) {
            editor->setModified(false);
            QTableView::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        }
    });
    // While the rows are read again the view loses and picks its current cell
    // on its own; that is no move by the user, and the cursor stays.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_resetting = true; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_resetting = false;
        applyColumnWidths();
    });
    connect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    // Before the row is saved or the cursor moves, the text of an open cell
    // editor and any refused text go into the fields.
    m_model->setRecordUpdater([this] {
        takeEditorText();
        m_model->handOverPending();
    });
}

DBGrid::~DBGrid()
{
    // The cell editor goes with the view, before the model that holds the
    // hand-over: it leaves the cursor now. The focus it gives up on its way
    // out is no longer this grid's concern (the grid is half gone by then).
    disconnect(qApp, &QApplication::focusChanged, this, &DBGrid::onFocusChanged);
    m_model->setRecordUpdater({});
}

void DBGrid::setDataSource(DataSource *source)
{
    m_model->setDataSource(source);
    syncToCursor();
}

void DBGrid::setColumns(const QList<DBGridColumn> &columns)
{
    m_model->setColumns(columns);
    m_widthsFor.clear();
    applyColumnWidths();
}

void DBGrid::applyColumnWidths()
{
    const QList<DBGridColumn> cols = m_model->columns();
    QStringList fields;
    for (const DBGridColumn &c : cols)
        fields << c.field;
    if (fields == m_widthsFor)
        return; // widths the user may have changed stay
    // The widths follow the fields' own widths, known once the cursor is open.
    const db::TableCursor *c = m_model->cursor();
    if (c && c->isOpen())
        m_widthsFor = fields;
    const int charWidth = fontMetrics().averageCharWidth();
    for (int i = 0; i < cols.size(); ++i) {
        int width = cols.at(i).width;
        if (width < 0) {
            const int chars = m_model->fieldWidth(i);
            // Long text fields are cut at twenty characters, so that a whole row of
            // the overview fits the window.
            width = charWidth * std::clamp(chars > 0 ? chars : 20, 6, 20) + 8;
            width = std::max(width, fontMetrics().horizontalAdvance(cols.at(i).title) + 12);
        }
        setColumnWidth(i, width);
    }
}

void DBGrid::setReadOnly(bool on)
{
    m_model->setEditable(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(!on);
    syncToCursor();
}

void DBGrid::setRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    syncToCursor();
}

QLineEdit *DBGrid::cellEditor() const
{
    return m_delegate->editor();
}

void DBGrid::setCurrentColumn(int column)
{
    m_column = std::max(0, column);
    syncToCursor();
}

bool DBGrid::contains(QWidget *widget) const
{
    return widget && (widget == this || isAncestorOf(widget));
}

void DBGrid::syncToCursor()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_model->currentRow();
    const int columns = m_model->columnCount();
    if (row >= 0 && row < m_model->rowCount() && columns > 0) {
        const QModelIndex index = m_model->index(row, std::clamp(m_column, 0, columns - 1));
        if (currentIndex() != index || !selectionModel()->isSelected(index))
            setCurrentIndex(index);
        scrollTo(index);
    } else if (currentIndex().isValid()) {
        selectionModel()->clear();
    }
    viewport()->update();
    m_syncing = false;
}

bool DBGrid::startEditing()
{
    bool editing = false;
    guarded([&] {
        DataSource *source = m_model->dataSource();
        editing = !isReadOnly() && source && source->edit();
    });
    return editing;
}

void DBGrid::takeEditorText()
{
    QLineEdit *editor = m_delegate->editor();
    if (!editor || !editor->isModified() || m_delegate->column() < 0)
        return;
    m_model->setPendingText(m_delegate->column(), editor->text());
    editor->setModified(false);
}

bool DBGrid::closeCellEditor(bool commit)
{
    QLineEdit *editor = m_delegate->editor();
    if (!editor)
        return true;
    bool ok = true;
    if (commit && editor->isModified()) {
        const QString text = editor->text();
        const int column = m_delegate->column();
        editor->setModified(false);
        ok = guarded([&] { m_model->setCellText(column, text); });
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus(Qt::OtherFocusReason);
    return ok;
}

void DBGrid::commitData(QWidget *editor)
{
    // A message box shown while the text is handed over takes the focus from
    // the editor, which would hand it over a second time.
    if (m_committing)
        return;
    m_committing = true;
    QTableView::commitData(editor);
    m_committing = false;
}

bool DBGrid::rowUnassigned() const
{
    const db::TableCursor *c = m_model->cursor();
    const QLineEdit *editor = m_delegate->editor();
    return c && !c->isModified() && !m_model->hasPending() && !(editor && editor->isModified());
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    const bool hadPending = m_model->hasPending();
    QTableView::currentChanged(current, previous); // hands over and closes an open cell editor
    if (m_syncing || m_resetting || !current.isValid())
        return;
    m_column = current.column();
    db::TableCursor *c = m_model->cursor();
    if (!c || current.row() == m_model->currentRow())
        return;
    if (!hadPending && m_model->hasPending()) {
        // The cell's text was just refused: the row stays.
        syncToCursor();
        return;
    }
    const int row = current.row();
    guarded([&] { c->moveTo(row); });
    syncToCursor();
}

void DBGrid::keyDown()
{
    db::TableCursor *c = m_model->cursor();
    guarded([&] {
        if (c->state() == db::TableCursor::State::Insert && rowUnassigned()) {
            // A new row with nothing in it: abandoned, or kept when it is the last.
            if (!c->isLast())
                c->cancel();
            return;
        }
        if (c->isLast()) {
            if (!isReadOnly() && c->canModify())
                c->append();
            return;
        }
        c->next();
    });
    syncToCursor();
}

void DBGrid::keyUp()
{
    db::TableCursor *c = m_model->cursor();
    guarded([&] {
        if (c->state() == db::TableCursor::State::Insert && rowUnassigned() && c->isLast()) {
            c->cancel();
            return;
        }
        c->prior();
    });
    syncToCursor();
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    db::TableCursor *c = m_model->cursor();
    if (!c || !c->isOpen()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool editable = !isReadOnly();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Insert:
        if (editable && mods == Qt::NoModifier) {
            if (closeCellEditor(true))
                guarded([&] { c->insert(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (editable && mods == Qt::ControlModifier) {
            closeCellEditor(false);
            guarded([&] {
                if (confirm(QStringLiteral("Slet denne post?")))
                    c->remove();
            });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (mods == Qt::NoModifier) {
            if (closeCellEditor(true))
                keyDown();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        if (mods == Qt::NoModifier) {
            if (closeCellEditor(true))
                keyUp();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (state() == QAbstractItemView::EditingState) {
            event->accept(); // the cell editor closes by itself
            return;
        }
        if (editable && currentIndex().isValid() && (m_model->flags(currentIndex()) & Qt::ItemIsEditable))
            edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
        event->accept();
        return;
    case Qt::Key_Escape:
        if (editable && (m_model->hasPending() || c->isEditing())) {
            if (m_model->hasPending())
                m_model->dropPending();
            else
                guarded([&] { c->cancel(); });
            event->accept();
            return;
        }
        break;
    default:
        // Typing into an empty grid starts a new row to type into.
        if (editable && m_model->rowCount() == 0 && changesText(event) && c->canModify()) {
            if (startEditing() && m_model->rowCount() > 0) {
                syncToCursor();
                edit(currentIndex(), QAbstractItemView::AnyKeyPressed, event);
            }
            event->accept();
            return;
        }
        break;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    if (!contains(old) || !now || contains(now) || now->window() != window())
        return;
    // Leaving the grid abandons a new row on which nothing was assigned.
    db::TableCursor *c = m_model->cursor();
    if (!isReadOnly() && c && c->state() == db::TableCursor::State::Insert && rowUnassigned())
        guarded([&] { c->cancel(); });
}

} // namespace orv::ctl
