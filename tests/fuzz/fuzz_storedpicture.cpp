// libFuzzer target: reading a stored picture - its size from the header and
// the preview it may carry - from any bytes a picture field may hold.

#include "platform/picture/storedpicture.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)orv::picture::size(bytes);
    const QImage preview = orv::picture::preview(bytes);
    (void)preview.size();
    return 0;
}
