#include "app/Data.h"

#include "collection/schema.h"
#include "collection/transfer/importjournal.h"

#include "platform/controls/datasource.h"
#include "platform/db/sqlite.h"

#include <QDir>

using orv::db::TableCursor;

TDM *DM = nullptr;

TDM::TDM(QObject *parent, const QString &dataFolder)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    const std::pair<TableCursor *, const char *> tables[] = {
        {&LandTable, "MontLand.DB"}, {&RegentTable, "MontRege.DB"}, {&LegeringTable, "MontLege.DB"},
        {&MontTable, "MontReg.DB"},  {&MontAllTable, "MontReg.DB"}, {&ConfigTable, "Config.DB"},
    };
    for (const auto &[cursor, file] : tables) {
        cursor->setParent(this);
        cursor->setDatabaseFolder(dataFolder);
        cursor->setTableName(QString::fromLatin1(file));
    }

    // What each table must hold for the program to work with it: its fields,
    // and for the coin records the four orders of the overview.
    for (const auto &[cursor, file] : tables) {
        const orv::collection::TableDefinition *definition
            = orv::collection::tableDefinition(QString::fromLatin1(file));
        cursor->setRequiredStructure(definition->fieldNames(), definition->requiredIndexes());
    }

    // The coin cursor shows the current country's coins.
    MontTable.setIndexFieldNames(QStringLiteral("Land"));
    MontTable.setMasterSource(&LandTable, QStringLiteral("Land"));

    RegentTable.setAfterInsert([this](TableCursor &c) { RegentTableAfterInsert(c); });
    LegeringTable.setAfterInsert([this](TableCursor &c) { LegeringTableAfterInsert(c); });
    MontTable.setAfterInsert([this](TableCursor &c) { MontTableAfterInsert(c); });
    MontTable.setAfterPost([this](TableCursor &c) { MontTableAfterPost(c); });

    auto source = [this](const char *name, TableCursor *cursor) {
        return new orv::ctl::DataSource(QString::fromLatin1(name), cursor, this);
    };
    LandSource = source("LandSource", &LandTable);
    RegentSource = source("RegentSource", &RegentTable);
    LegeringSource = source("LegeringSource", &LegeringTable);
    MontSource = source("MontSource", &MontTable);
    MontAllSource = source("MontAllSource", &MontAllTable);
    ConfigSource = source("ConfigSource", &ConfigTable);

    // Before the program writes, an import another program left half done
    // is completed or undone, so no save lands in a half-imported collection.
    for (TableCursor *c : {&LandTable, &RegentTable, &LegeringTable, &MontTable, &MontAllTable, &ConfigTable})
        c->setBeforeWrite([this, c] { settleInterruptedImport(c->databaseFolder()); });
    // The window's settings are its own: the last window to close keeps its
    // size and language, as it always did.
    ConfigTable.setConflictResolver(
        [](const TableCursor &, const TableCursor::RowConflict &) { return TableCursor::ConflictAnswer::KeepMine; });
}

TDM::~TDM()
{
    // Cursors are members: detach them from the parent's ownership first.
    for (TableCursor *c : {&LandTable, &RegentTable, &LegeringTable, &MontTable, &MontAllTable, &ConfigTable})
        c->setParent(nullptr);
    if (DM == this)
        DM = nullptr;
}

void TDM::openAll()
{
    // Table files of an earlier version get today's definitions first.
    orv::collection::upgradeCollection(ConfigTable.databaseFolder());
    // An import cut off in the middle of its commit is completed or undone.
    settleInterruptedImport(ConfigTable.databaseFolder());
    for (TableCursor *c : {&ConfigTable, &LandTable, &RegentTable, &LegeringTable, &MontTable, &MontAllTable})
        c->open();
    noteDataVersions();
}

void TDM::settleInterruptedImport(const QString &folder)
{
    const orv::transfer::Settled settled = orv::transfer::finishInterruptedImport(folder);
    if (settled != orv::transfer::Settled::Nothing && interruptedImportSettled)
        interruptedImportSettled(settled == orv::transfer::Settled::Completed);
}

QList<qint64> TDM::dataVersions() const
{
    QList<qint64> versions;
    for (const TableCursor *c : {&LandTable, &RegentTable, &LegeringTable, &MontTable}) {
        if (!c->isOpen()) {
            versions << -1;
            continue;
        }
        // The cursors on a file share one connection; this is it.
        const auto conn = orv::db::Connection::open(QDir(c->databaseFolder()).filePath(c->tableName()));
        orv::db::Statement st(*conn, QStringLiteral("PRAGMA data_version"));
        versions << (st.step() ? st.columnInt(0) : -1);
    }
    return versions;
}

void TDM::noteDataVersions()
{
    m_dataVersions = dataVersions();
}

bool TDM::changedElsewhere() const
{
    const QList<qint64> now = dataVersions();
    for (qsizetype i = 0; i < now.size() && i < m_dataVersions.size(); ++i) {
        if (now.at(i) >= 0 && m_dataVersions.at(i) >= 0 && now.at(i) != m_dataVersions.at(i))
            return true;
    }
    return false;
}

void TDM::endAllEdits()
{
    for (TableCursor *c : {&MontTable, &MontAllTable, &RegentTable, &LegeringTable, &LandTable}) {
        if (!c->isOpen())
            continue;
        if (c->state() == TableCursor::State::Insert) {
            c->updateRecord(); // what the controls hold counts as typed
            if (c->holdsOnlyDefaults()) {
                c->cancel();
                continue;
            }
        }
        c->checkBrowseMode();
    }
}

void TDM::RegentTableAfterInsert(TableCursor &dataSet)
{
    dataSet.setFieldText(QStringLiteral("Land"), LandTable.fieldText(QStringLiteral("Land")));
    if (focusRegentGrid)
        focusRegentGrid();
}

void TDM::LegeringTableAfterInsert(TableCursor &)
{
    if (focusAlloyGrid)
        focusAlloyGrid();
}

void TDM::MontTableAfterInsert(TableCursor &dataSet)
{
    // The running number is one more than the highest in the whole table, so
    // no two coin records share one, whatever the overview's order or
    // selection; the overview does not move.
    dataSet.setFieldInt(QStringLiteral("Regnr"), MontAllTable.tableMaximum(QStringLiteral("Regnr")) + 1);
    dataSet.setFieldText(QStringLiteral("Land"), LandTable.fieldText(QStringLiteral("Land")));
    dataSet.setFieldText(QStringLiteral("Jubilaeum"), QStringLiteral("Nej"));
    if (focusYearBox)
        focusYearBox();
}

void TDM::MontTableAfterPost(TableCursor &)
{
    // The overview shows the saved record: reopen it in its order and under its
    // selection. An overview edit in progress is ended first, not thrown away.
    MontAllTable.checkBrowseMode();
    MontAllTable.close();
    MontAllTable.open();
}
