/*
 * Prints reports through a print target that can be swapped out: the desktop's default printer and
 * print dialog, or a target installed with setPrintTarget(). Both print paths set the report's
 * print defaults and lay the report out, then call printPages(). printPages() turns the printer's
 * chosen range, copies and collation into a list of page numbers and hands them to
 * Report::render() with a progress window that can cancel the job. printWithDialog() may lay the
 * report out on paper turned the other way for the job, and on leaving by any path it lays it out
 * again in the report's own orientation. Errors go to an installed reporter or, without one, to a
 * plain message box.
 */
#include "platform/report/printing.h"

#include "platform/base/error.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QMessageBox>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

namespace orv::report {

namespace {

// The desktop's printers and its print dialog.
class DesktopPrintTarget final : public PrintTarget
{
public:
    // Null when the system has no default printer. The printer is made in high-resolution mode, so
    // render() paints at the printer's own resolution.
    std::unique_ptr<QPrinter> defaultPrinter() override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return nullptr;
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }

    bool choosePrinter(QPrinter &printer, int pageCount, QWidget *parent) override
    {
        QPrintDialog dialog(&printer, parent);
        // The dialog offers printing to a file, page ranges, collation, page size and the current
        // page. setMinMax keeps the page numbers the dialog accepts between 1 and the report's
        // page count.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize
                          | QAbstractPrintDialog::PrintCurrentPage);
        dialog.setMinMax(1, pageCount);
        return dialog.exec() == QDialog::Accepted;
    }
};

// The installed target, which is not owned here; null selects the desktop target. The reporter,
// when set, replaces the message box in reportError().
PrintTarget *g_target = nullptr;
std::function<void(const Error &)> g_reporter;

PrintTarget &target()
{
    // Made on first use and kept for the program's life, so removing a test target brings the
    // desktop one back.
    static DesktopPrintTarget desktop;
    return g_target ? *g_target : desktop;
}

// The report's print defaults: one copy, one-sided, all pages, in the
// report's orientation.
void setDefaults(QPrinter &printer, const Report &report)
{
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageOrientation(report.page().landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(report.title());
}

// The pages of a job in the order they are produced, copies included when
// the printer does not make them itself.
QList<int> jobPages(const Report &report, const QPrinter &printer, int currentPage)
{
    QList<int> range;
    const int count = report.pageCount();
    switch (printer.printRange()) {
    case QPrinter::PageRange: {
        // A range that reaches past the last page stops at it. Without explicit ranges, a fromPage
        // below 1 starts at page 1 and a toPage of 0 means the last page.
        const QPageRanges ranges = printer.pageRanges();
        if (!ranges.isEmpty()) {
            for (const QPageRanges::Range &r : ranges.toRangeList()) {
                for (int p = r.from; p <= r.to && p <= count; ++p)
                    range.append(p);
            }
        } else {
            const int from = std::max(1, printer.fromPage());
            const int to = printer.toPage() > 0 ? std::min(count, printer.toPage()) : count;
            for (int p = from; p <= to; ++p)
                range.append(p);
        }
        break;
    }
    case QPrinter::CurrentPage:
        // The current page is printed only when it is one of the report's pages; otherwise the job
        // is empty and nothing prints.
        if (currentPage >= 1 && currentPage <= count)
            range.append(currentPage);
        break;
    case QPrinter::AllPages:
    // Selection has no meaning for a report, so it prints every page.
    case QPrinter::Selection:
        for (int p = 1; p <= count; ++p)
            range.append(p);
        break;
    }
    // A printer that makes copies itself gets each page once; otherwise the copies are produced
    // here. Example with pages 1–2 and three copies: collated gives 1,2,1,2,1,2, uncollated gives
    // 1,1,1,2,2,2.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (copies == 1 || range.isEmpty())
        return range;
    QList<int> pages;
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            pages += range;
    } else {
        for (int p : std::as_const(range)) {
            for (int c = 0; c < copies; ++c)
                pages.append(p);
        }
    }
    return pages;
}

void printPages(Report &report, QPrinter &printer, QWidget *parent, int currentPage)
{
    const QList<int> pages = jobPages(report, printer, currentPage);
    if (pages.isEmpty())
        return;
    // The window appears only when the job lasts longer than 500 ms, and it closes itself when the
    // value reaches the page count. Being application modal, it keeps the user from acting on the
    // report while pages are produced.
    QProgressDialog progress(parent);
    progress.setWindowTitle(report.title());
    progress.setLabelText(QStringLiteral("Udskriver..."));
    progress.setCancelButtonText(QStringLiteral("Annuller"));
    progress.setRange(0, int(pages.size()));
    progress.setMinimumDuration(500);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setAutoClose(true);
    // Called after each page. Returning false stops render() before the next page, and abort()
    // discards what the printer has received so far.
    report.render(printer, pages, [&](int done, int total) {
        progress.setLabelText(QStringLiteral("Udskriver side %1 af %2").arg(done).arg(total));
        progress.setValue(done);
        if (progress.wasCanceled()) {
            printer.abort();
            return false;
        }
        return true;
    });
}

} // namespace

bool choosePrinter(QPrinter &printer, int pageCount, QWidget *parent)
{
    return target().choosePrinter(printer, pageCount, parent);
}

void setPrintTarget(PrintTarget *target)
{
    g_target = target;
}

void setErrorReporter(std::function<void(const Error &)> reporter)
{
    g_reporter = std::move(reporter);
}

void reportError(const Error &error)
{
    // An installed reporter takes every error; the message box is used only when none is set.
    if (g_reporter) {
        g_reporter(error);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), error.displayText());
    box.setDefaultButton(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    box.exec();
}

bool printToDefaultPrinter(Report &report, QWidget *parent)
{
    std::unique_ptr<QPrinter> printer = target().defaultPrinter();
    if (!printer)
        return false;
    // The defaults select all pages, so the current page passed below plays no part in which pages
    // print.
    setDefaults(*printer, report);
    report.layOut();
    printPages(report, *printer, parent, 1);
    return true;
}

bool printWithDialog(Report &report, QWidget *parent, int currentPage)
{
    // Laid out here only when needed, to give the dialog its page count; the job lays the report
    // out again below.
    if (!report.isLaidOut())
        report.layOut();
    if (report.pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    setDefaults(printer, report);
    if (!target().choosePrinter(printer, report.pageCount(), parent))
        return false;
    // The report is produced again from its source as it is now, on paper
    // turned as the dialog chose; afterwards it is laid out on its own paper.
    const bool landscape = report.page().landscape;
    // turned is true when the dialog chose the other orientation. landscape != turned then flips
    // the report's orientation for the job: a portrait report printed landscape gets landscape set
    // to true.
    const bool turned = (printer.pageLayout().orientation() == QPageLayout::Landscape) != landscape;
    struct Restore
    {
        Report &report;
        bool landscape;
        bool turned;
        // Runs on every way out of printWithDialog(), an exception included. It lays the report
        // out on its own paper again only when the job turned it.
        ~Restore()
        {
            if (!turned)
                return;
            report.page().landscape = landscape;
            try {
                report.layOut();
            } catch (...) {
                // The job's own error, if any, is the one reported.
            }
        }
    } restore{report, landscape, turned};
    report.page().landscape = landscape != turned;
    report.layOut();
    printOn(report, printer, parent, currentPage);
    return true;
}

void printOn(Report &report, QPrinter &printer, QWidget *parent, int currentPage)
{
    printPages(report, printer, parent, currentPage);
}

} // namespace orv::report
