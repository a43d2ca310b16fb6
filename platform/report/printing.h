#pragma once

#include <functional>
#include <memory>

class QPrinter;
class QString;
class QWidget;

namespace orv {
class Error;
}

namespace orv::report {

class Report;

// Where reports are printed: the desktop's printers and print dialog, or,
// in tests (and only there), a stand-in that prints into files and answers
// the dialog without a person.
class PrintTarget
{
public:
    virtual ~PrintTarget() = default;
    // The default printer, or nullptr when no printer is installed.
    virtual std::unique_ptr<QPrinter> defaultPrinter() = 0;
    // The print dialog on `printer` (printer, copies, pages, orientation) for
    // a report of `pageCount` pages; false when it was cancelled.
    virtual bool choosePrinter(QPrinter &printer, int pageCount, QWidget *parent) = 0;
};

// Installs a target (not owned); nullptr prints on the desktop's printers again.
void setPrintTarget(PrintTarget *target);

// How errors of printing and laying out are shown: the program's standard
// error box. Until one is set, a plain message box captioned with the
// application's name.
void setErrorReporter(std::function<void(const Error &)> reporter);
void reportError(const Error &error);

// The print dialog that reports print through, for any other printing: a
// printer chosen for `pageCount` pages, false when cancelled.
bool choosePrinter(QPrinter &printer, int pageCount, QWidget *parent = nullptr);

// Prints straight to the default printer, without a dialog: lays the report
// out again and prints every page once. No printer: nothing happens and false
// is returned. Throws orv::Error for errors of the source or the printer.
bool printToDefaultPrinter(Report &report, QWidget *parent = nullptr);

// Lays the report out again and prints it on a printer chosen in the print
// dialog, whose choices start from the report's print defaults (one copy,
// one-sided, all pages; `currentPage` for "current page"). False when
// cancelled or the report has no page.
// Throws orv::Error.
bool printWithDialog(Report &report, QWidget *parent = nullptr, int currentPage = 1);

// Prints the laid-out report on a set-up printer: the printer's range of
// pages and its number of copies, with a progress window while the pages are
// produced (the window's "Annuller" stops the job). Throws orv::Error.
void printOn(Report &report, QPrinter &printer, QWidget *parent = nullptr, int currentPage = 1);

} // namespace orv::report
