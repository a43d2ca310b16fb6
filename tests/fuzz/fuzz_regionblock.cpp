// libFuzzer target: reading a stored window shape (a region block) from any
// bytes; what it reads must lie inside the bounding box the block gives.

#include "platform/system/regionblock.h"

#include <QByteArray>
#include <QRegion>
#include <QtEndian>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QRegion> region = orv::sys::regionFromBlock(block);
    if (!region || region->isEmpty())
        return 0;
    const QRect box = region->boundingRect();
    const qint32 left = qFromLittleEndian<qint32>(block.constData() + 20);
    const qint32 top = qFromLittleEndian<qint32>(block.constData() + 24);
    const qint32 right = qFromLittleEndian<qint32>(block.constData() + 28);
    const qint32 bottom = qFromLittleEndian<qint32>(block.constData() + 32);
    if (box.left() < left || box.top() < top || box.right() + 1 > right || box.bottom() + 1 > bottom)
        std::abort(); // a rectangle outside the bounds the block declares
    return 0;
}
