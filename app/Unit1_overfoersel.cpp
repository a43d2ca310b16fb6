// Collections in and out, under "Funktioner" after the original menu items: the
// import of an OpenNumismat collection or CSV files, the export of the
// overview as CSV, a backup now, and the daily backup when the window closes.
// The work itself is the transfer library's; these handlers ask for the
// files, show the progress and read the collection again after an import.

#include "app/Data.h"
#include "app/Unit1.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "platform/base/error.h"
#include "platform/controls/dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

// A progress dialog that can be cancelled; its function reports to it.
class ProgressWindow
{
public:
    ProgressWindow(QWidget *parent, const QString &label)
        : m_dialog(label, QStringLiteral("Annuller"), 0, 0, parent)
    {
        m_dialog.setObjectName(QStringLiteral("ProgressDialog"));
        m_dialog.setWindowTitle(QStringLiteral("Orvinta"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(400);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setMinimumWidth(420);
    }
    orv::transfer::Progress function()
    {
        return [this](qint64 done, qint64 total) {
            const int max = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
            if (m_dialog.maximum() != max)
                m_dialog.setMaximum(max);
            m_dialog.setValue(int(std::min<qint64>(done, std::max(max, 0))));
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

QString dataFolderOf(const TDM &dm)
{
    return QFileInfo(dm.LandTable.databaseFolder()).absoluteFilePath();
}

QString programFolderOf(const TDM &dm)
{
    return QFileInfo(dataFolderOf(dm)).path();
}

QString importSummary(const orv::transfer::ImportReport &r)
{
    QString text = QStringLiteral("Importeret: %1 mønter").arg(r.coins);
    if (r.coins > 0)
        text += QStringLiteral(" (nr. %1 til %2)").arg(r.firstRegnr).arg(r.lastRegnr);
    text += QStringLiteral(", %1 billeder, %2 nye lande, %3 nye regenter og %4 nye legeringer.")
                .arg(r.pictures)
                .arg(r.countries)
                .arg(r.regents)
                .arg(r.alloys);
    if (!r.notes.isEmpty()) {
        constexpr int kShown = 12;
        text += QStringLiteral("\n\n%1 værdier passede ikke, som de var; de står i bemærkningerne:\n")
                    .arg(r.notes.size());
        text += r.notes.mid(0, kShown).join(QLatin1Char('\n'));
        if (r.notes.size() > kShown)
            text += QStringLiteral("\n…");
    }
    return text;
}

} // namespace

void TForm1::reloadCollection()
{
    TDM &dm = *m_dm;
    const QString country = dm.LandTable.fieldText(QStringLiteral("Land"));
    for (orv::db::TableCursor *c : {&dm.MontAllTable, &dm.MontTable, &dm.LegeringTable, &dm.RegentTable, &dm.LandTable})
        c->close();
    dm.LandTable.open();
    if (!country.isEmpty())
        dm.LandTable.locate(QStringLiteral("Land"), {country});
    for (orv::db::TableCursor *c : {&dm.RegentTable, &dm.LegeringTable, &dm.MontTable, &dm.MontAllTable})
        c->open();
    refreshCount();
}

void TForm1::Importer1Click()
{
    handle("Importer1Click", [this] {
        const QString file = orv::ctl::openFile(
            QStringLiteral("Importér"), QStringLiteral("OpenNumismat-samling eller CSV (*.db *.csv);;Alle filer (*)"));
        if (file.isEmpty())
            return;
        // One file of an export folder stands for the whole export.
        QStringList sources{file};
        const QFileInfo info(file);
        const QStringList exportFiles = orv::transfer::exportFileNames();
        if (exportFiles.contains(info.fileName())
            && std::all_of(exportFiles.begin(), exportFiles.end(),
                           [&](const QString &f) { return QFileInfo::exists(info.dir().filePath(f)); }))
            sources = {info.path()};

        m_dm->endAllEdits();
        orv::transfer::ImportOptions options;
        orv::transfer::ImportReport report;
        for (;;) {
            try {
                ProgressWindow progress(this, QStringLiteral("Importerer %1 …").arg(info.fileName()));
                report = orv::transfer::importFiles(dataFolderOf(*m_dm), sources, options, progress.function());
                break;
            } catch (const orv::transfer::AlreadyImported &) {
                if (options.again
                    || !orv::ctl::confirm(QStringLiteral("%1 er importeret i samlingen før. Importér mønterne en gang "
                                                         "til?")
                                              .arg(info.fileName())))
                    return;
                options.again = true;
            } catch (const orv::transfer::Cancelled &) {
                orv::ctl::information(QStringLiteral("Importen blev afbrudt. Samlingen er uændret."));
                return;
            }
        }
        reloadCollection();
        orv::ctl::information(importSummary(report));
    });
}

void TForm1::Eksporter1Click()
{
    handle("Eksporter1Click", [this] {
        const QString file
            = orv::ctl::saveFile(QStringLiteral("Eksportér oversigten til CSV"), QStringLiteral("CSV-filer (*.csv)"),
                                 QDir(programFolderOf(*m_dm)).filePath(QStringLiteral("Oversigt.csv")));
        if (file.isEmpty())
            return;
        orv::db::TableCursor &overview = m_dm->MontAllTable;
        overview.checkBrowseMode();
        // The coin fields without the pictures, as the CSV export writes them,
        // in the overview's order and under its selection.
        QStringList names;
        QList<int> indexes;
        for (int i = 0; i < overview.fields().size(); ++i) {
            if (overview.fields().at(i).type != orv::db::FieldType::Blob) {
                names << overview.fields().at(i).name;
                indexes << i;
            }
        }
        const int rows = overview.recordCount();
        try {
            ProgressWindow progress(this, QStringLiteral("Eksporterer oversigten …"));
            const orv::transfer::Progress report = progress.function();
            orv::transfer::CsvFileWriter writer(file);
            writer.writeHeader(names);
            QVariantList values(indexes.size());
            for (int row = 0; row < rows; ++row) {
                for (int c = 0; c < indexes.size(); ++c)
                    values[c] = overview.valueAt(row, indexes.at(c));
                writer.writeRow(values);
                if ((row & 1023) == 0 && !report(row, rows))
                    throw orv::transfer::Cancelled(QString());
            }
            writer.commit();
        } catch (const orv::transfer::Cancelled &) {
            orv::ctl::information(QStringLiteral("Eksporten blev afbrudt. Der er ikke skrevet nogen fil."));
            return;
        }
        orv::ctl::information(
            QStringLiteral("Oversigten (%1 mønter) er gemt i %2.").arg(rows).arg(QDir::toNativeSeparators(file)));
    });
}

void TForm1::Sikkerhedskopi1Click()
{
    handle("Sikkerhedskopi1Click", [this] {
        // The dialog starts in Backup/ beside the data folder, made if missing.
        QDir(programFolderOf(*m_dm)).mkpath(QStringLiteral("Backup"));
        const QString suggested
            = QDir(programFolderOf(*m_dm))
                  .filePath(QStringLiteral("Backup/")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
        const QString folder = orv::ctl::saveFile(QStringLiteral("Sikkerhedskopiér samlingen til en ny mappe"),
                                                  QStringLiteral("Mapper (*)"), suggested);
        if (folder.isEmpty())
            return;
        m_dm->endAllEdits();
        try {
            ProgressWindow progress(this, QStringLiteral("Sikkerhedskopierer samlingen …"));
            orv::transfer::backupCollection(dataFolderOf(*m_dm), folder, progress.function());
        } catch (const orv::transfer::Cancelled &) {
            orv::ctl::information(QStringLiteral("Sikkerhedskopieringen blev afbrudt. Der er ikke skrevet noget."));
            return;
        }
        orv::ctl::information(
            QStringLiteral("Sikkerhedskopien af samlingen er gemt i %1.").arg(QDir::toNativeSeparators(folder)));
    });
}

void TForm1::keepDailyBackup()
{
    // Only a collection that was opened is backed up: a missing or unreadable
    // data folder has been reported at start-up already.
    if (!m_dm || !m_dm->LandTable.isOpen())
        return;
    try {
        orv::transfer::dailyBackup(dataFolderOf(*m_dm), QDate::currentDate());
    } catch (const orv::Error &e) {
        orv::ctl::warning(
            QStringLiteral("Dagens sikkerhedskopi af samlingen kunne ikke laves: %1").arg(e.displayText()));
    }
}
