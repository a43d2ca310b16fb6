#pragma once

#include <QByteArray>
#include <QObject>

class QWidget;

namespace orv::sys {

// Clips its owner window to a shape stored as a region block (regionblock.h).
// It starts inactive; activate() applies the shape once. Without shape data,
// or with a damaged block, the window stays rectangular.
class WindowShaper final : public QObject
{
    Q_OBJECT

public:
    explicit WindowShaper(QWidget *owner);

    void setShapeData(const QByteArray &block) { m_shapeData = block; }
    const QByteArray &shapeData() const { return m_shapeData; }

    // Reads the shape data from a file or resource; false when it cannot be read.
    bool loadShapeData(const QString &fileName);

    bool isActive() const { return m_active; }

    // When there is shape data and the shaper is not active yet: marks it
    // active and makes the region the owner's mask.
    void activate();

private:
    QWidget *m_owner;
    QByteArray m_shapeData;
    bool m_active = false;
};

} // namespace orv::sys
