#include "app/startup.h"

#include "platform/base/error.h"
#include "platform/controls/dialogs.h"
#include "platform/report/printing.h"
#include "platform/system/helpviewer.h"

#include <QCoreApplication>
#include <QFont>

namespace orv::app {

void setUpFonts()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

void setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Orvinta"));
    ctl::setApplicationTitle(QStringLiteral("Orvinta"));
    sys::setApplicationHelpFile(QString()); // F1 names no help file
    // Errors of the report's preview and printing go to the standard error box.
    report::setErrorReporter([](const Error &error) { ctl::showError(error); });
    // The design's language is Danish, and so are Qt's own dialog texts.
    ctl::setStandardDialogLanguage(QStringLiteral("da"));
    setUpFonts();
}

} // namespace orv::app
