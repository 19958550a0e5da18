#pragma once

#include "platform/Clock.h"

#include <memory>
#include <mutex>
#include <string>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace vantrel {

// Short date and short time in the user's locale and time zone ("3/14/26, 9:00 AM" in en_US).
// One instance is shared (HistoryEntry::dateFormatter()); ICU formatters are not safe to use from
// two threads at once, so calls are serialised.
class HistoryDateFormatter {
public:
    HistoryDateFormatter();
    ~HistoryDateFormatter();
    HistoryDateFormatter(const HistoryDateFormatter&) = delete;
    HistoryDateFormatter& operator=(const HistoryDateFormatter&) = delete;

    std::string string(platform::WallTime time) const;

private:
    mutable std::mutex mutex_;
    std::unique_ptr<icu::DateFormat> format_;
};

}  // namespace vantrel
