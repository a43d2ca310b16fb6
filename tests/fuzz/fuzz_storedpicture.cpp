// libFuzzer target: reading a stored picture - its size from the header and
// the preview chunk it may carry - from any bytes a picture field may hold.

#include "platform/controls/dbimage.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)orv::ctl::pictures::size(bytes);
    const QImage preview = orv::ctl::pictures::preview(bytes);
    (void)preview.size();
    return 0;
}
