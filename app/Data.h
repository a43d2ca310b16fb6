#pragma once

#include "platform/db/tablecursor.h"

#include <QObject>

#include <functional>

namespace orv::ctl {
class DataSource;
}

// The data module: the six cursors on the five table files of the data folder,
// a data source for each, and the handlers that give new rows their defaults
// and refresh the overview after a coin record is saved.
//
// It never includes a widget: where a handler moves the focus in the main
// window it asks through the focus requests below, which the window connects.
class TDM : public QObject
{
    Q_OBJECT

public:
    explicit TDM(QObject *parent = nullptr, const QString &dataFolder = QStringLiteral("Data"));
    ~TDM() override;

    orv::db::TableCursor LandTable{QStringLiteral("LandTable")};
    orv::db::TableCursor RegentTable{QStringLiteral("RegentTable")};
    orv::db::TableCursor LegeringTable{QStringLiteral("LegeringTable")};
    orv::db::TableCursor MontTable{QStringLiteral("MontTable")};
    orv::db::TableCursor MontAllTable{QStringLiteral("MontAllTable")};
    orv::db::TableCursor ConfigTable{QStringLiteral("ConfigTable")};

    orv::ctl::DataSource *LandSource = nullptr;
    orv::ctl::DataSource *RegentSource = nullptr;
    orv::ctl::DataSource *LegeringSource = nullptr;
    orv::ctl::DataSource *MontSource = nullptr;
    orv::ctl::DataSource *MontAllSource = nullptr;
    orv::ctl::DataSource *ConfigSource = nullptr;

    // Opens the cursors in the order start-up needs: settings, countries,
    // regents, alloys, coins, overview. Stops at the first that fails.
    void openAll();

    // Ends every edit in progress when the window closes (saved when changed,
    // abandoned otherwise), coin records first. A new row into which the
    // user put nothing, only the defaults the program set, is abandoned.
    // Throws when a save fails; the rest stay as they are.
    void endAllEdits();

    // Whether another program (a command-line import, a second copy) has
    // saved into the table files of the lists since noteDataVersions() last
    // ran, by SQLite's data_version of the program's own connection to each
    // file; the program's own saves do not count. A cursor that is not open
    // counts as unchanged.
    bool changedElsewhere() const;
    // Remembers the files' state as the cursors see it now; after opening or
    // reading the collection again.
    void noteDataVersions();

    void RegentTableAfterInsert(orv::db::TableCursor &dataSet);
    void LegeringTableAfterInsert(orv::db::TableCursor &dataSet);
    void MontTableAfterInsert(orv::db::TableCursor &dataSet);
    void MontTableAfterPost(orv::db::TableCursor &dataSet);

    // The main window's answers to the handlers' focus requests.
    std::function<void()> focusRegentGrid; // DBGrid4, on its Regent column
    std::function<void()> focusAlloyGrid; // DBGrid5
    // Told when an import another program left half done was settled before
    // the collection was opened or written: completed, or undone.
    std::function<void(bool completed)> interruptedImportSettled;
    std::function<void()> focusYearBox; // DBEdit4

    // Completes or undoes an import another program left half done, and
    // says so through interruptedImportSettled.
    void settleInterruptedImport(const QString &folder);

private:
    QList<qint64> dataVersions() const;

    QList<qint64> m_dataVersions;
};

// The one data module of the program, created at start-up after the main window.
extern TDM *DM;
