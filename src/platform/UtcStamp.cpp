#include "platform/UtcStamp.h"

#include <ctime>

namespace vantrel::platform {

std::string utcStamp(WallTime moment) {
    const std::time_t t = std::chrono::system_clock::to_time_t(moment);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace vantrel::platform
