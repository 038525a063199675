// Whatever lies in a live status file: the reader answers a status or nothing and never
// crashes, and a status it answers is written back to the same status.
#include "results/LiveStatus.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<LiveStatus> status = ParseLiveStatus(text);
    if (status && ParseLiveStatus(FormatLiveStatus(*status)) != status)
        std::abort();
    return 0;
}
