#pragma once

#include "platform/SystemLog.h"

namespace vantrel::platform {

// syslog(3) under the identifier "vantrel"; journald collects it (journalctl -t vantrel).
class SyslogSystemLog final : public SystemLog {
public:
    SyslogSystemLog();
    void write(std::string_view subsystem, std::string_view category, LogType type,
               std::string_view line) override;

    static int priorityFor(LogType type);
};

}  // namespace vantrel::platform
