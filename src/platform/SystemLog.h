#pragma once

#include <string_view>

namespace vantrel::platform {

enum class LogType { Default, Info, Debug, Error, Fault };

// The system's log (journald/syslog here). Lines are published unredacted: callers never pass
// secrets or dictated text.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(std::string_view subsystem, std::string_view category, LogType type,
                       std::string_view line) = 0;
};

}  // namespace vantrel::platform
