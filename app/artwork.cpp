/*
 * Builds icons from the program's resources: artwork loads a named picture at 16 and 32 pixels,
 * adding a greyed file for the disabled state only where it exists, and programIcon gathers the
 * coins picture at four sizes.
 */
#include "app/artwork.h"

#include <QFile>
#include <QSize>
#include <QString>

namespace orv::app {

QIcon artwork(const QString &name)
{
    QIcon icon;
    for (int size : {16, 32}) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size), QIcon::Normal);
        const QString greyed = QStringLiteral(":/icons/%1-disabled-%2.png").arg(name).arg(size);
        if (QFile::exists(greyed))
            icon.addFile(greyed, QSize(size, size), QIcon::Disabled);
    }
    return icon;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/coins-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace orv::app
