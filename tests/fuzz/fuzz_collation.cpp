// libFuzzer target: the Danish collation is a total order. The input is three
// texts separated by zero bytes; their comparisons must be antisymmetric,
// transitive, equal only for the same bytes, and the same as when weighed
// from the first byte.

#include "platform/db/danishcollation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

int compare(std::string_view a, std::string_view b)
{
    return sign(orv::db::danishCompare(a.data(), int(a.size()), b.data(), int(b.size())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::string_view t[3];
    for (std::string_view &text : t) {
        const size_t end = rest.find('\0');
        text = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    for (const std::string_view &a : t) {
        if (compare(a, a) != 0)
            std::abort();
        for (const std::string_view &b : t) {
            const int ab = compare(a, b);
            if (ab != sign(orv::db::danishCompareFromStart(a.data(), int(a.size()), b.data(), int(b.size()))))
                std::abort(); // the quick path orders otherwise than the indexes were built
            if (ab != -compare(b, a))
                std::abort(); // not antisymmetric
            if ((ab == 0) != (a == b))
                std::abort(); // equal without being the same text
            for (const std::string_view &c : t) {
                if (ab <= 0 && compare(b, c) <= 0 && compare(a, c) > 0)
                    std::abort(); // not transitive
            }
        }
    }
    return 0;
}
