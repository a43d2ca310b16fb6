#include "app/startup.h"

#include "platform/controls/dialogs.h"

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
    setUpFonts();
}

} // namespace orv::app
