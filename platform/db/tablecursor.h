#pragma once

#include "platform/base/error.h"
#include "platform/db/filterexpression.h"
#include "platform/db/rowsource.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orv::db {

class Connection;
class Statement;

enum class FieldType { Integer, String, Memo, Blob };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int width = 0; // characters a String field holds; 0 for the other types
};

// A cursor over one table file: the rows it shows (after its master link and
// its filter, in its order), one current row, and the editing of that row.
//
// It never loads a whole table, nor a list of its rows: its row source counts
// what it shows and reads the rows around the ones asked for through the
// index of the order. Pictures are read only for the current row.
//
// Every failing operation throws orv::Error with the cursor's name as source.
// Hooks (after-insert, after-post, record updaters) may throw too; the error
// then ends the operation that ran them.
class TableCursor : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TableCursor(const QString &name, QObject *parent = nullptr);
    ~TableCursor() override;

    QString name() const { return objectName(); }

    // The folder holding the table files, and the file of this cursor, for
    // instance "Data" and "MontLand.DB". The table inside has the file's base name.
    void setDatabaseFolder(const QString &folder);
    QString databaseFolder() const { return m_folder; }
    void setTableName(const QString &fileName);
    QString tableName() const { return m_fileName; }
    // The fields and indexes the table must have. Opening checks them and
    // refuses a table that lacks any, naming the file and what is missing
    // (a file of the right name from another program or an older make would
    // otherwise open with blank fields and drop what is typed into them).
    void setRequiredStructure(const QStringList &fields, const QStringList &indexes);

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool canModify() const;

    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &field) const; // -1 when unknown
    const FieldDef &fieldDef(const QString &field) const;

    // Moving; each ends an edit in progress first (save if changed, else abandon).
    void first();
    void prior();
    void next();
    void last();
    void moveTo(int row); // 0-based among the rows shown
    bool isFirst() const; // on the first row, or no row at all
    bool isLast() const; // on the last row, or no row at all
    bool isEmpty() const { return rowCount() == 0; }

    // Holds the views while the cursor is walked row by row: while held (the
    // holds are counted) the cursor tells no grid, bound control or detail
    // cursor of its moves; the last release tells them once what changed in
    // between (other rows, another current row, another state).
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_viewHolds > 0; }
    int recNo() const { return m_pos; } // -1 without a row
    int rowCount() const; // rows shown, a row being inserted included
    int recordCount() const; // rows shown by the table, without a new row
    qint64 currentRowId() const; // 0 for a new or no row

    void insert(); // a new row before the current one
    void append(); // a new row after the last one
    void edit();
    void post();
    void cancel();
    void remove(); // Delete
    // Ends editing or inserting: the bound controls hand over their values,
    // then the row is saved if any field was assigned, abandoned otherwise.
    void checkBrowseMode();
    bool isModified() const { return !m_assigned.isEmpty(); }
    // True while inserting a row into which nothing was assigned after the
    // defaults of its after-insert hook.
    bool holdsOnlyDefaults() const { return m_state == State::Insert && m_assignments == m_defaultAssignments; }
    bool isAssigned(const QString &field) const;

    // Fields of the current row. A blank field, or any field when there is no
    // row, reads as 0 and as the empty text.
    QString fieldText(const QString &field) const;
    qint64 fieldInt(const QString &field) const;
    QByteArray fieldBlob(const QString &field) const;
    QVariant fieldValue(const QString &field) const;
    bool fieldIsNull(const QString &field) const;

    // Assigning needs editing or inserting. Text for an integer field must be a
    // whole number; text longer than its field is refused.
    void setFieldText(const QString &field, const QString &text);
    void setFieldInt(const QString &field, qint64 value);
    void setFieldBlob(const QString &field, const QByteArray &data);
    void clearField(const QString &field);

    // Reads a field of any shown row without moving; for grids and searches.
    QVariant valueAt(int row, int fieldIndex) const;
    QString textAt(int row, int fieldIndex) const;

    // Reads fields of the shown rows one after the other, in the cursor's
    // order, without moving the cursor: one query for all of them instead of
    // one per row. For walks such as a report's. The walk covers the rows
    // shown when it began, as they are when it reaches them; rows deleted
    // meanwhile end it early. Every call may throw orv::Error.
    class RowReader
    {
    public:
        ~RowReader();
        RowReader(const RowReader &) = delete;
        RowReader &operator=(const RowReader &) = delete;

        // To the next shown row (the first at the first call); false after
        // the last.
        bool next();
        // The row read, among the shown rows; -1 before the first.
        int row() const { return m_row; }
        // A field of the row, by its place in the fields asked for; a blank
        // field reads as the empty text.
        const QString &text(int field) const { return m_texts.at(field); }
        // The same field as stored (null for a blank number, or in a row
        // being inserted).
        const QVariant &value(int field) const { return m_values.at(field); }

    private:
        friend class TableCursor;
        RowReader(const TableCursor &cursor, const QStringList &fields);

        const TableCursor &m_cursor;
        std::unique_ptr<Statement> m_scan;
        int m_total = 0; // the rows shown when the walk began
        int m_newRow = -1; // where a row being inserted stands, -1 for none
        int m_row = -1;
        QStringList m_texts;
        QVariantList m_values;
    };
    std::unique_ptr<RowReader> readRows(const QStringList &fields) const;

    // The first shown row from `fromRow` on whose field text satisfies `match`,
    // or -1. Walks the order in SQLite and stops at the first match; the row
    // being edited is judged by what it holds now.
    int findRow(int fieldIndex, const std::function<bool(QStringView)> &match, int fromRow) const;
    // The shown rows as they are now (see RowSource::stamp); a row being
    // inserted makes every stamp new.
    RowSource::Stamp shownStamp() const;

    // Moves to the first shown row whose fields equal the values exactly.
    bool locate(const QString &fieldList, const QStringList &values);

    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // The condition on the rows this cursor shows (its master link and its
    // filter) as an SQL WHERE clause with ? for the values it appends to
    // `binds`; empty when it shows every row. For queries of its own over
    // the same rows, such as counts per group.
    QString rowsCondition(QVariantList &binds) const { return whereClause(binds); }

    void setIndexName(const QString &indexName);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString &fields);
    QString indexFieldNames() const { return m_indexFieldNames; }

    // Detail of `master`: shows the rows whose `field` equals the master's `field`.
    void setMasterSource(TableCursor *master, const QString &field);
    TableCursor *masterSource() const { return m_master; }

    // The highest value of an integer field in the whole table, whatever this
    // cursor shows; 0 for an empty table.
    qint64 tableMaximum(const QString &field) const;

    using Hook = std::function<void(TableCursor &)>;
    void setAfterInsert(Hook hook) { m_afterInsert = std::move(hook); }
    void setAfterPost(Hook hook) { m_afterPost = std::move(hook); }
    // Runs before every save and removal writes, for work that must come
    // first (finishing what another program left half done). Its error ends
    // the save; the edit stays.
    void setBeforeWrite(std::function<void()> hook) { m_beforeWrite = std::move(hook); }

    // A save of a row that another program changed or removed since this
    // cursor read it. Fields are in field order; pictures are not compared
    // and stay empty: keeping mine writes a picture only where the edit set
    // one (or, for a removed row, where it was read).
    struct RowConflict
    {
        qint64 rowId = 0;
        QVector<QVariant> read; // the row as this cursor read it
        QVector<QVariant> mine; // as the edit left it
        std::optional<QVector<QVariant>> theirs; // as stored now; nullopt: removed
    };
    enum class ConflictAnswer {
        KeepMine, // the row as the edit left it is saved whole (stored again if removed)
        TakeTheirs, // the edit is dropped and the stored row shown
        Stop // nothing is saved, the edit stays, and the save ends with orv::Abort
    };
    using ConflictResolver = std::function<ConflictAnswer(const TableCursor &, const RowConflict &)>;
    // Without a resolver such a save fails with an error and the edit stays.
    void setConflictResolver(ConflictResolver resolver) { m_resolveConflict = std::move(resolver); }

    // Bound controls register an updater that hands a pending change to the row.
    int addRecordUpdater(std::function<void()> updater);
    void removeRecordUpdater(int id);
    void updateRecord();

signals:
    void stateChanged();
    void dataSetChanged(); // opened, closed, reordered, refiltered or reloaded
    void scrolled(); // another row became current
    void recordChanged(const QString &field); // empty: the whole current row

private:
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void failSql(const std::exception &error, const char *action) const;
    // Runs a read of the row source; a failure becomes the cursor's message.
    template<typename F>
    auto reading(F &&read) const -> decltype(read())
    {
        try {
            return read();
        } catch (const Error &) {
            throw;
        } catch (const std::exception &e) {
            failSql(e, "read");
        }
    }
    void requireOpen() const;
    void requireEditing() const;
    void readSchema();
    QList<OrderKey> indexKeys(const QString &indexName) const;
    void checkRequiredStructure(const QString &file) const;
    QList<OrderKey> orderKeys() const;
    QString whereClause(QVariantList &binds, QList<Equality> *equalities = nullptr) const;
    void reload(qint64 keepRowId, int fallbackPos);
    void loadCurrent();
    // The stored fields of a shown row (nullptr for a new row or none).
    const RowSource::Row *rowAt(int row) const;
    qint64 idAt(int row) const;
    QByteArray readBlob(qint64 rowId, int fieldIndex) const;
    void setCurrent(int pos);
    void masterChanged(bool force);
    void detailsCheckBrowse();
    void notifyDetails(bool force);
    // Tells the views (and the details) that the shown rows or the current
    // row changed; with stateToo, that the editing state changed as well.
    void announceRows(bool stateToo, bool forceDetails);
    void beginInsert(int pos);
    void assign(int fieldIndex, const QVariant &value);
    QVariant convertText(const FieldDef &def, const QString &text) const;
    // The value a field of the edit buffer is stored as.
    QVariant storedValue(int fieldIndex) const;
    // Another program's saves into the file, by SQLite's data_version.
    qint64 outsideVersion() const;
    // Every change of the file the connection has seen, -1 when unknown.
    qint64 fileVersion() const;
    // The stored fields of row `rowId` as the row source reads them; nullopt
    // when there is no such row.
    std::optional<QVector<QVariant>> storedRow(qint64 rowId) const;
    bool sameStoredFields(const QVector<QVariant> &a, const QVector<QVariant> &b) const;
    // Writes the edit of the current row; false when the user took the other
    // program's version instead (the edit is then gone).
    bool writeEdit(const QStringList &cols, const QVariantList &values);
    QString masterValue() const;

    QString m_folder = QStringLiteral("Data");
    QString m_fileName;
    QString m_table;
    std::shared_ptr<Connection> m_conn;
    QList<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;
    QStringList m_selectColumns; // non-blob columns in field order
    QList<int> m_selectedFields;
    QList<OrderKey> m_primaryKeys;
    int m_rowIdField = -1; // the field that is the row id, -1 for none
    QStringList m_requiredFields;
    QStringList m_requiredIndexes;
    mutable QHash<QString, QList<OrderKey>> m_orderByIndex; // index name -> its keys

    State m_state = State::Inactive;
    mutable RowSource m_rows; // the stored rows shown, in order
    int m_pos = -1;
    qint64 m_currentId = 0; // 0 for a new row or none
    int m_insertPos = -1; // where the row being inserted stands among the shown rows
    int m_insertReturn = -1; // the row that was current when inserting began

    QVector<QVariant> m_buffer; // current row, blobs as loaded
    QVector<bool> m_blobLoaded;
    QVector<QVariant> m_original; // current row as stored, while editing
    qint64 m_loadStamp = -1; // fileVersion() when the current row was loaded
    qint64 m_readVersion = -1; // outsideVersion() when the edit began, -1: compare
    QSet<int> m_assigned;
    quint64 m_assignments = 0; // every assignment to a field counts
    quint64 m_defaultAssignments = 0; // the count when the after-insert hook was done

    QString m_filterText;
    std::optional<FilterExpression> m_filterExpr;
    bool m_filtered = false;
    QString m_indexName;
    QString m_indexFieldNames;

    TableCursor *m_master = nullptr;
    QString m_masterField;
    QString m_builtForMasterValue;
    QList<TableCursor *> m_details;

    Hook m_afterInsert;
    Hook m_afterPost;
    std::function<void()> m_beforeWrite;
    ConflictResolver m_resolveConflict;
    QHash<int, std::function<void()>> m_updaters;
    int m_nextUpdater = 1;
    bool m_updating = false;

    // The views' hold: its count, and what was true when it began.
    int m_viewHolds = 0;
    bool m_heldSignalsBlocked = false;
    qint64 m_heldRowId = 0;
    int m_heldPos = -1;
    State m_heldState = State::Inactive;
    quint64 m_heldReloads = 0;
    bool m_heldDetails = false; // the details are owed a notice
    bool m_heldDetailsForce = false;
    quint64 m_reloads = 0; // times the shown rows were read or dropped
};

} // namespace orv::db
