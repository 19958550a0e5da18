#include "ui/menubar/MenuBarStatus.h"

#include <utility>

namespace vantrel::ui {
namespace {

constexpr std::pair<std::string_view, BrandMarkStatus> kMarkByStatus[] = {
    {"idle", BrandMarkStatus::idle},
    {"ready", BrandMarkStatus::idle},
    {"recording", BrandMarkStatus::recording},
    {"transcribing", BrandMarkStatus::processing},
    {"processing", BrandMarkStatus::processing},
    {"pasting", BrandMarkStatus::success},
};

}  // namespace

BrandMarkStatus brandMarkStatusFor(std::string_view currentStatus) {
    for (const auto& [status, mark] : kMarkByStatus)
        if (status == currentStatus) return mark;
    return BrandMarkStatus::idle;
}

PopoverLayout popoverLayoutFor(std::string_view currentStatus) {
    if (currentStatus == "recording") return PopoverLayout::recording;
    if (currentStatus == "processing" || currentStatus == "transcribing") return PopoverLayout::polishing;
    return PopoverLayout::rest;
}

bool isTimedStatus(std::string_view s) { return s == "recording" || s == "processing" || s == "transcribing"; }

std::string formatElapsed(std::int64_t seconds) {
    if (seconds > 59) return std::to_string(seconds / 60) + "m " + std::to_string(seconds % 60) + "s";
    return std::to_string(seconds) + "s";
}

}  // namespace vantrel::ui
