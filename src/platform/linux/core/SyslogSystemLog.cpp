#include "platform/linux/core/SyslogSystemLog.h"

#include <syslog.h>

#include <mutex>
#include <string>

namespace vantrel::platform {

SyslogSystemLog::SyslogSystemLog() {
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog("vantrel", LOG_PID, LOG_USER); });
}

int SyslogSystemLog::priorityFor(LogType type) {
    switch (type) {
        case LogType::Default: return LOG_NOTICE;
        case LogType::Info: return LOG_INFO;
        case LogType::Debug: return LOG_DEBUG;
        case LogType::Error: return LOG_ERR;
        case LogType::Fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void SyslogSystemLog::write(std::string_view, std::string_view, LogType type, std::string_view line) {
    // The line already names its category; it is passed as data, never as a format.
    const std::string text(line);
    ::syslog(priorityFor(type), "%s", text.c_str());
}

}  // namespace vantrel::platform
