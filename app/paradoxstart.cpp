/*
 * Runs the start-up offer to convert a Paradox collection. It first lets the collection code
 * finish or clear an interrupted conversion, and returns at once when no Paradox tables remain.
 * Otherwise it asks one question in the old collection's language and, on consent, shows a
 * progress dialog that the conversion's callback keeps current. It then reports the counts, the
 * backup folder, the report file and any problems. The same text table also serves
 * paradoxTextKeys() and paradoxText() for any language index.
 */
#include "app/paradoxstart.h"

#include "app/windowtexts.h"
#include "collection/paradoxconversion.h"
#include "platform/base/error.h"
#include "platform/controls/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace orv::app {

namespace {

// The Danish texts; %1, %2 ... are filled in where they are shown.
const WindowText kTexts[] = {
    {"Question1", "Datamappen %1 indeholder en samling i det gamle Paradox-format, som programmet ikke kan åbne "
                  "direkte."},
    {"Question2", "Ved konverteringen skrives samlingen over i programmets eget format. De gamle tabelfiler flyttes "
                  "uændrede til mappen %1, med en rapport om konverteringen ved siden af."},
    {"Question3", "Vælg Konvertér for at konvertere nu, eller Annuller for at afslutte programmet uden at ændre "
                  "noget."},
    {"Convert", "Konvertér"},
    {"Cancel", "Annuller"},
    {"Progress", "Konverterer samlingen: %1 af %2 rækker, %3 billeder"},
    {"Done", "Samlingen er konverteret: %1 rækker og %2 billeder."},
    {"Backup", "De gamle tabelfiler ligger uændrede i %1. Rapport: %2"},
    {"Problems", "Ikke alt kunne læses (%1):"},
    {"Failed", "Samlingen kunne ikke konverteres; intet er ændret."},
};
// Binds the Danish texts to the section "Paradox" of the language files; both the public lookups
// and the start-up question read through this one table.
constexpr WindowTextTable kTextTable("Paradox", kTexts);

// The absolute form of a path with the platform's separators, so a relative data folder such as
// the default "Data" is shown in full.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList paradoxTextKeys()
{
    return kTextTable.keys();
}

QString paradoxText(const QString &key, int language)
{
    return WindowTexts(kTextTable, language).text(key);
}

bool offerParadoxConversion(const QString &dataFolder)
{
    // Runs before the check, so the check sees the folder as it stands once any interrupted
    // conversion is finished or cleared.
    collection::finishInterruptedConversion(dataFolder);
    if (!collection::holdsParadoxTables(dataFolder))
        return true;

    const WindowTexts text(kTextTable, collection::paradoxLanguage(dataFolder));
    collection::ConversionOptions options;
    // The backup name shown in the question is built from the same options.today that the
    // conversion receives; the closing message uses the folder the result reports.
    const QString backup
        = QDir(dataFolder).filePath(QStringLiteral("Paradox-%1").arg(options.today.toString(Qt::ISODate)));
    const QString question = text("Question1").arg(native(dataFolder)) + QStringLiteral("\n\n")
                             + text("Question2").arg(native(backup)) + QStringLiteral("\n\n") + text("Question3");
    // Any answer but the first button (Konvertér), closing the box included, ends the program
    // before anything is converted.
    if (ctl::question(question, {text("Convert"), text("Cancel")}) != 0)
        return false;

    QProgressDialog progress;
    progress.setWindowTitle(ctl::applicationTitle());
    // With no cancel button and no auto close or reset, the dialog stays up at its last value
    // until the conversion returns, and the collector cannot stop it midway.
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumWidth(420);
    progress.setLabelText(text("Progress").arg(0).arg(0).arg(0));
    progress.show();
    // Lets the dialog paint before the conversion takes over the thread; the callback below does
    // the same after each update.
    QApplication::processEvents();
    const QString progressText = text("Progress");
    options.progress = [&](const collection::ConversionProgress &p) {
        // A maximum of at least 1 keeps the range off 0..0, which Qt draws as a busy bar; rows are
        // clamped to the total, so 0 total rows gives range 0..1 at value 0.
        progress.setMaximum(int(qMax<qint64>(p.totalRows, 1)));
        progress.setValue(int(qMin(p.rows, p.totalRows)));
        progress.setLabelText(progressText.arg(p.rows).arg(p.totalRows).arg(p.pictures));
        QApplication::processEvents();
    };

    collection::ConversionResult result;
    // Only Error is caught here; the dialog is closed before the message, so it is not left behind
    // the error box.
    try {
        result = collection::convertParadoxDataFolder(dataFolder, options);
    } catch (const Error &e) {
        progress.close();
        ctl::error(text("Failed") + QStringLiteral("\n\n") + e.displayText());
        return false;
    }
    progress.close();

    const QString done = text("Done").arg(result.rows).arg(result.pictures);
    const QString kept = text("Backup").arg(native(result.backupFolder), native(result.reportFile));
    if (result.complete()) {
        ctl::information(done + QStringLiteral("\n\n") + kept);
    } else {
        // At most 12 problems are listed, followed by "…": with 15 problems the box gives the
        // count 15 and lists the first 12.
        constexpr int shown = 12;
        QStringList lines = result.problems.mid(0, shown);
        if (result.problems.size() > shown)
            lines << QStringLiteral("…");
        ctl::warning(done + QStringLiteral("\n\n") + text("Problems").arg(result.problems.size()) + QLatin1Char('\n')
                     + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + kept);
    }
    // A partial conversion also lets the program go on; only a refusal or a failure returns false.
    return true;
}

} // namespace orv::app
