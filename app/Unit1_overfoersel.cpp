// Collections in and out, under "Funktioner" after the original menu items: the
// import of an OpenNumismat collection or CSV files, the export of the
// overview as CSV, a backup now, and the daily backup when the window closes.
// The work itself is the transfer library's; these handlers ask for the
// files, show the progress and read the collection again after an import.

#include "app/Data.h"
#include "app/Unit1.h"
#include "app/windowtexts.h"
#include "collection/transfer/backup.h"
#include "collection/transfer/exporter.h"
#include "collection/transfer/importer.h"
#include "collection/transfer/importjournal.h"
#include "platform/base/error.h"
#include "platform/controls/dialogs.h"
#include "platform/language/localization.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

namespace {

// The Danish texts; %1, %2 ... are filled in where they are shown. A key
// ending in "1" is the singular of the key without it.
const orv::app::WindowText kTexts[] = {
    {"Cancel", "Annuller"},
    {"ImportTitle", "Importér"},
    {"ImportFilter", "OpenNumismat-samling eller CSV (*.db *.csv);;Alle filer (*)"},
    {"Importing", "Importerer %1 …"},
    {"ImportAgain", "%1 er importeret i samlingen før. Importér mønterne en gang til?"},
    {"ImportCancelled", "Importen blev afbrudt. Samlingen er uændret."},
    {"Imported", "Importeret: %1, %2, %3, %4 og %5."},
    {"Coins0", "0 mønter"},
    {"Coins1", "1 mønt (nr. %1)"},
    {"Coins", "%1 mønter (nr. %2 til %3)"},
    {"Pictures1", "1 billede"},
    {"Pictures", "%1 billeder"},
    {"Countries1", "1 nyt land"},
    {"Countries", "%1 nye lande"},
    {"Regents1", "1 ny regent"},
    {"Regents", "%1 nye regenter"},
    {"Alloys1", "1 ny legering"},
    {"Alloys", "%1 nye legeringer"},
    {"Notes1", "1 værdi passede ikke, som den var:"},
    {"Notes", "%1 værdier passede ikke, som de var:"},
    {"MoreNotes", "… (alle %1 står i %2)"},
    {"ShowAll", "Vis alle"},
    {"ReportIn", "Hele rapporten står i %1."},
    {"ReportFailed", "Rapporten kunne ikke gemmes i %1."},
    // Where a remark of the import was met, and what it says; the keys follow
    // "Remark" with those of the transfer library.
    {"RemarkPlaceFile", "%1"},
    {"RemarkPlaceLine", "%1, linje %2"},
    {"RemarkPlaceColumn", "%1, linje %2, kolonne %3"},
    {"RemarkPlaceCoin", "%1, mønt %2"},
    {"RemarkPlaceTitledCoin", "%1, mønt %2 %3"},
    {"RemarkTextCut", "%1 er %2 tegn lang, feltet %1 rummer %3; afkortet, hele teksten står i bemærkningerne"},
    {"RemarkNoCountry", "intet land; registreret under \"Ukendt\""},
    {"RemarkCountryCut", "landet er %1 tegn langt, feltet Land rummer %2; registreret under %3, hele navnet står i "
                         "bemærkningerne"},
    {"RemarkManyUnits", "landet %1 har mere end to enheder (%2); de to første blev dets enheder"},
    {"RemarkYearNoNumber", "årstallet %1 er ikke et tal; det står i bemærkningerne"},
    {"RemarkYearOutside", "årstallet %1 ligger uden for %2 … %3; det står i bemærkningerne"},
    {"RemarkQuantityNoNumber", "antallet %1 er ikke et tal; det står i bemærkningerne"},
    {"RemarkQuantityOutside", "antallet %1 ligger uden for %2 … %3; det står i bemærkningerne"},
    {"RemarkUnitUnknown", "enheden %1 er ikke en af de to enheder for %2; pålydende står i bemærkningerne"},
    {"RemarkFaceValueLong", "pålydende %1 er længere, end feltet rummer; det står i bemærkningerne"},
    {"RemarkGradeUnmatched", "konserveringsgraden %1 svarer ikke til 0, 01, 1+, 1 eller 1-; den står i "
                             "bemærkningerne"},
    {"RemarkGradeSummary1", "konserveringsgraden %1 svarer ikke til 0, 01, 1+, 1 eller 1-: 1 mønt, den står i dens "
                            "bemærkninger"},
    {"RemarkGradeSummary", "konserveringsgraden %1 svarer ikke til 0, 01, 1+, 1 eller 1-: %2 mønter, den står i "
                           "deres bemærkninger"},
    {"RemarkRemarksCut", "bemærkningerne er %1 tegn lange, feltet Notater1 rummer %2; afkortet"},
    {"RemarkObverseMissing", "forsidens foto er ikke i filen; mønten har intet billede af forsiden"},
    {"RemarkReverseMissing", "bagsidens foto er ikke i filen; mønten har intet billede af bagsiden"},
    {"RemarkObverseUnreadable", "forsidens foto er ikke et billede, programmet kan vise; det er udeladt"},
    {"RemarkReverseUnreadable", "bagsidens foto er ikke et billede, programmet kan vise; det er udeladt"},
    {"RemarkNotWhole", "%1 er ikke et helt tal; feltet er tomt, og teksten er føjet til Notater1"},
    {"RemarkCountryKept", "landet %1 findes allerede i samlingen; dets enheder og noter dér er bevaret"},
    {"RemarkCountryAdded", "landet %1 var ikke i samlingen; det er tilføjet uden enheder"},
    {"RemarkNotLogged", "Importen kunne ikke noteres i %1, så en ny import af de samme filer bliver ikke afvist"},
    {"ExportTitle", "Eksportér oversigten til CSV"},
    {"ExportFilter", "CSV-filer (*.csv)"},
    {"Exporting", "Eksporterer oversigten …"},
    {"ExportCancelled", "Eksporten blev afbrudt. Der er ikke skrevet nogen fil."},
    {"Exported1", "Oversigten (1 mønt) er gemt i %1."},
    {"Exported", "Oversigten (%1 mønter) er gemt i %2."},
    {"BackupTitle", "Sikkerhedskopiér samlingen til en ny mappe"},
    {"BackupFilter", "Mapper (*)"},
    {"BackingUp", "Sikkerhedskopierer samlingen …"},
    {"BackupCancelled", "Sikkerhedskopieringen blev afbrudt. Der er ikke skrevet noget."},
    {"BackedUp", "Sikkerhedskopien af samlingen er gemt i %1."},
    {"DailyBackupFailed", "Dagens sikkerhedskopi af samlingen kunne ikke laves: %1"},
    // A save of a record that another program changed or deleted since the
    // window showed it.
    {"ConflictChanged", "Posten er ændret af et andet program, efter at den blev vist her."},
    {"ConflictRemoved", "Posten er slettet af et andet program, efter at den blev vist her."},
    {"ConflictLine", "%1: din udgave «%2», den anden «%3»"},
    {"ConflictQuestion", "Hvilken udgave skal gemmes?"},
    {"ConflictKeepMine", "Gem min udgave"},
    {"ConflictTakeTheirs", "Brug den anden udgave"},
    {"ConflictLeaveRemoved", "Lad den være slettet"},
    // An import another program began and did not finish, found and settled.
    {"SettledCompleted", "En import i samlingen blev afbrudt, før den var helt færdig. Den er nu gjort færdig."},
    {"SettledUndone", "En import i samlingen blev afbrudt, før den var færdig. Den er nu fortrudt, så samlingen er "
                      "som før importen; det, andre programmer har gemt imens, er bevaret."},
};
constexpr orv::app::WindowTextTable kTextTable("Transfer", kTexts);

// The texts of one language, its file read once.
class Texts : public orv::app::WindowTexts
{
public:
    explicit Texts(int language)
        : WindowTexts(kTextTable, language)
    {
    }
    // A remark of the import in this language: where, then what.
    QString remark(const orv::transfer::ImportRemark &r) const
    {
        return r.text([this](const QString &key) { return text(QStringLiteral("Remark") + key); });
    }
    // The singular text for one, the plural otherwise, with the number as %1.
    QString count(const char *key, qint64 n) const
    {
        return n == 1 ? (*this)((QByteArray(key) + '1').constData()) : (*this)(key).arg(n);
    }
};

// A progress dialog that can be cancelled; its function reports to it.
class ProgressWindow
{
public:
    ProgressWindow(QWidget *parent, const Texts &texts, const QString &label)
        : m_dialog(label, texts("Cancel"), 0, 0, parent)
    {
        m_dialog.setObjectName(QStringLiteral("ProgressDialog"));
        m_dialog.setWindowTitle(orv::ctl::applicationTitle());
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

} // namespace

QStringList orv::app::transferTextKeys()
{
    return kTextTable.keys();
}

QString orv::app::transferText(const QString &key, int language)
{
    return Texts(language).text(key);
}

QString orv::app::importSummary(const orv::transfer::ImportReport &r, int language, const QString &reportFile)
{
    const Texts t(language);
    const QString coins = r.coins == 0   ? t("Coins0")
                          : r.coins == 1 ? t("Coins1").arg(r.firstRegnr)
                                         : t("Coins").arg(r.coins).arg(r.firstRegnr).arg(r.lastRegnr);
    QString text = t("Imported")
                       .arg(coins, t.count("Pictures", r.pictures), t.count("Countries", r.countries),
                            t.count("Regents", r.regents), t.count("Alloys", r.alloys));
    if (!r.notes.isEmpty()) {
        const qsizetype shown = reportFile.isNull() ? r.notes.size() : std::min(r.notes.size(), kShownImportNotes);
        text += QStringLiteral("\n\n") + t.count("Notes", r.notes.size());
        for (qsizetype i = 0; i < shown; ++i)
            text += QLatin1Char('\n') + t.remark(r.notes.at(i));
        if (shown < r.notes.size())
            text += QLatin1Char('\n')
                    + (reportFile.isEmpty()
                           ? QStringLiteral("…")
                           : t("MoreNotes").arg(r.notes.size()).arg(QDir::toNativeSeparators(reportFile)));
    }
    return text;
}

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
    dm.noteDataVersions();
    refreshCount();
}

void TForm1::reloadIfChangedElsewhere()
{
    if (!m_dm || !m_dm->LandTable.isOpen())
        return;
    // An import another program began and did not finish (it was killed)
    // left a note; it is settled first, as the next start would settle it,
    // so the window never works on a half-imported collection. Settling
    // removes only the import's own rows, so it is safe during an edit too.
    m_dm->settleInterruptedImport(dataFolderOf(*m_dm));
    // An edit in progress is not thrown away; the next look finds the
    // change still there, and its save meets the other program's version.
    for (const orv::db::TableCursor *c :
         {&m_dm->LandTable, &m_dm->RegentTable, &m_dm->LegeringTable, &m_dm->MontTable, &m_dm->MontAllTable}) {
        if (c->isEditing())
            return;
    }
    if (m_dm->changedElsewhere())
        reloadCollection();
}

namespace {

QString shownValue(const QVariant &value)
{
    QString text = value.toString().simplified();
    constexpr int kLongest = 60;
    if (text.size() > kLongest)
        text = text.left(kLongest - 1) + QStringLiteral("…");
    return text;
}

} // namespace

void TForm1::bindConflicts()
{
    // Told after the window's own work is done, never in the middle of a save.
    m_dm->interruptedImportSettled = [this](bool completed) {
        QTimer::singleShot(0, this, [this, completed] {
            const Texts t(QLanguageSource1->activeIndex());
            orv::ctl::information(completed ? t("SettledCompleted") : t("SettledUndone"));
            reloadIfChangedElsewhere();
        });
    };
    using orv::db::TableCursor;
    auto resolve = [this](const TableCursor &cursor, const TableCursor::RowConflict &conflict) {
        const Texts t(QLanguageSource1->activeIndex());
        QStringList lines{conflict.theirs ? t("ConflictChanged") : t("ConflictRemoved")};
        if (conflict.theirs) {
            // The fields in which the two versions differ, the other
            // program's next to the user's.
            for (int i = 0; i < cursor.fields().size(); ++i) {
                if (cursor.fields().at(i).type == orv::db::FieldType::Blob)
                    continue;
                const QString mine = shownValue(conflict.mine.value(i));
                const QString theirs = shownValue(conflict.theirs->value(i));
                if (mine != theirs)
                    lines << t("ConflictLine").arg(fieldLabel(cursor, cursor.fields().at(i).name), mine, theirs);
            }
        }
        lines << t("ConflictQuestion");
        // Closing the box keeps the edit, unsaved.
        const int answer
            = orv::ctl::question(lines.join(QLatin1Char('\n')),
                                 {t("ConflictKeepMine"),
                                  conflict.theirs ? t("ConflictTakeTheirs") : t("ConflictLeaveRemoved"), t("Cancel")});
        return answer == 0   ? TableCursor::ConflictAnswer::KeepMine
               : answer == 1 ? TableCursor::ConflictAnswer::TakeTheirs
                             : TableCursor::ConflictAnswer::Stop;
    };
    for (TableCursor *c :
         {&m_dm->LandTable, &m_dm->RegentTable, &m_dm->LegeringTable, &m_dm->MontTable, &m_dm->MontAllTable})
        c->setConflictResolver(resolve);
}

static void showImportSummary(const Texts &t, const orv::transfer::ImportReport &report, int language,
                              const QString &programFolder)
{
    if (report.notes.size() <= orv::app::kShownImportNotes) {
        orv::ctl::information(orv::app::importSummary(report, language, QString()));
        return;
    }
    // More notes than a box can hold: all of them go into a report file
    // beside the data folder, which "Vis alle" opens.
    const QString file = QDir(programFolder).filePath(QStringLiteral("Importrapport.txt"));
    QSaveFile out(file);
    const QByteArray bytes = orv::app::importSummary(report, language, QString()).toUtf8() + '\n';
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        orv::ctl::information(orv::app::importSummary(report, language, QStringLiteral("")) + QStringLiteral("\n\n")
                              + t("ReportFailed").arg(QDir::toNativeSeparators(file)));
        return;
    }
    if (orv::ctl::information(orv::app::importSummary(report, language, file), {QStringLiteral("OK"), t("ShowAll")})
            == 1
        && !QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        orv::ctl::information(t("ReportIn").arg(QDir::toNativeSeparators(file)));
}

void TForm1::Importer1Click()
{
    handle("Importer1Click", [this] {
        const Texts t(QLanguageSource1->activeIndex());
        const QString file = orv::ctl::openFile(t("ImportTitle"), t("ImportFilter"));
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
                ProgressWindow progress(this, t, t("Importing").arg(info.fileName()));
                report = orv::transfer::importFiles(dataFolderOf(*m_dm), sources, options, progress.function());
                break;
            } catch (const orv::transfer::AlreadyImported &) {
                if (options.again || !orv::ctl::confirm(t("ImportAgain").arg(info.fileName())))
                    return;
                options.again = true;
            } catch (const orv::transfer::Cancelled &) {
                orv::ctl::information(t("ImportCancelled"));
                return;
            }
        }
        reloadCollection();
        showImportSummary(t, report, QLanguageSource1->activeIndex(), programFolderOf(*m_dm));
    });
}

void TForm1::Eksporter1Click()
{
    handle("Eksporter1Click", [this] {
        const Texts t(QLanguageSource1->activeIndex());
        const QString file = orv::ctl::saveFile(t("ExportTitle"), t("ExportFilter"),
                                                QDir(programFolderOf(*m_dm)).filePath(QStringLiteral("Oversigt.csv")));
        if (file.isEmpty())
            return;
        orv::db::TableCursor &overview = m_dm->MontAllTable;
        overview.checkBrowseMode();
        // An import another program left half done is settled first, and the
        // overview read again if anything changed, so the file holds what
        // the window shows after it.
        reloadIfChangedElsewhere();
        // The coin fields without the pictures, as the CSV export writes them,
        // in the overview's order and under its selection.
        QStringList names;
        for (const orv::db::FieldDef &f : overview.fields()) {
            if (f.type != orv::db::FieldType::Blob)
                names << f.name;
        }
        const int shown = overview.recordCount();
        int rows = 0;
        try {
            ProgressWindow progress(this, t, t("Exporting"));
            const orv::transfer::Progress report = progress.function();
            orv::transfer::CsvFileWriter writer(file);
            writer.writeHeader(names);
            QVariantList values(names.size());
            // One walk in the overview's order: the rows as they stand when it
            // begins, none twice, and no blank records for rows another
            // program removed meanwhile.
            const auto reader = overview.readRows(names);
            while (reader->next()) {
                for (int c = 0; c < names.size(); ++c)
                    values[c] = reader->value(c);
                writer.writeRow(values);
                if ((rows & 1023) == 0 && !report(rows, std::max(shown, rows)))
                    throw orv::transfer::Cancelled(QString());
                ++rows;
            }
            writer.commit();
        } catch (const orv::transfer::Cancelled &) {
            orv::ctl::information(t("ExportCancelled"));
            return;
        }
        const QString where = QDir::toNativeSeparators(file);
        orv::ctl::information(rows == 1 ? t("Exported1").arg(where) : t("Exported").arg(rows).arg(where));
    });
}

void TForm1::Sikkerhedskopi1Click()
{
    handle("Sikkerhedskopi1Click", [this] {
        const Texts t(QLanguageSource1->activeIndex());
        // The dialog starts in Backup/ beside the data folder, made if missing.
        QDir(programFolderOf(*m_dm)).mkpath(QStringLiteral("Backup"));
        const QString suggested
            = QDir(programFolderOf(*m_dm))
                  .filePath(QStringLiteral("Backup/")
                            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss")));
        const QString folder = orv::ctl::saveFile(t("BackupTitle"), t("BackupFilter"), suggested);
        if (folder.isEmpty())
            return;
        m_dm->endAllEdits();
        try {
            ProgressWindow progress(this, t, t("BackingUp"));
            orv::transfer::backupCollection(dataFolderOf(*m_dm), folder, progress.function());
        } catch (const orv::transfer::Cancelled &) {
            orv::ctl::information(t("BackupCancelled"));
            return;
        }
        orv::ctl::information(t("BackedUp").arg(QDir::toNativeSeparators(folder)));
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
        orv::ctl::warning(orv::app::transferText(QStringLiteral("DailyBackupFailed"), QLanguageSource1->activeIndex())
                              .arg(e.displayText()));
    }
}
