/*
 * Keeps a shape block and, on the first activate(), makes it the owner's mask, or clears the mask
 * when the block yields no usable region.
 */
#include "platform/system/windowshaper.h"

#include "platform/system/regionblock.h"

#include <QFile>
#include <QWidget>

namespace orv::sys {

WindowShaper::WindowShaper(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
}

bool WindowShaper::loadShapeData(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_shapeData = file.readAll();
    return true;
}

void WindowShaper::activate()
{
    if (m_shapeData.isEmpty() || m_active)
        return;
    // Marked active even when the block turns out damaged, so later calls never parse it again.
    m_active = true;
    const std::optional<QRegion> region = regionFromBlock(m_shapeData);
    if (region && !region->isEmpty())
        m_owner->setMask(*region);
    else
        m_owner->clearMask();
}

} // namespace orv::sys
