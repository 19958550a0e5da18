#include "history/HistoryDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

namespace vantrel {

HistoryDateFormatter::HistoryDateFormatter()
    : format_(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kShort, icu::DateFormat::kShort)) {}

HistoryDateFormatter::~HistoryDateFormatter() = default;

std::string HistoryDateFormatter::string(platform::WallTime time) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    std::lock_guard lock(mutex_);
    if (!format_) return {};
    icu::UnicodeString text;
    format_->format(static_cast<UDate>(ms), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace vantrel
