// libFuzzer target: the filter parser on any text, and the builder's round
// trip: a parsed comparison built again parses to the same field and value.

#include "platform/db/filterexpression.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto parsed = orv::db::parseFilter(text);
    if (!parsed || parsed->field.isEmpty())
        return 0;
    const auto again = orv::db::parseFilter(orv::db::equalsFilter(parsed->field, parsed->value));
    if (!again || again->field != parsed->field || again->value != parsed->value)
        std::abort();
    return 0;
}
