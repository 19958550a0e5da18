#include "ui/rewrite/model/RewriteModeEditModel.h"

#include "app/SettingsLimits.h"
#include "app/Uuid.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <array>

namespace vantrel {
namespace {

struct IconName {
    std::string_view symbol;
    std::string_view name;
};

constexpr std::array<IconName, 15> kIconNames{{
    {"sparkles", "Sparkles"},
    {"briefcase", "Briefcase"},
    {"envelope", "Envelope"},
    {"bird", "Bird"},
    {"text.quote", "Quote"},
    {"newspaper", "Newspaper"},
    {"book", "Book"},
    {"graduationcap", "Graduation Cap"},
    {"hammer", "Hammer"},
    {"command", "Command Key"},
    {"doc.text", "Document"},
    {"bubble.left", "Speech Bubble"},
    {"person", "Person"},
    {"building", "Building"},
    {"globe", "Globe"},
}};

}  // namespace

std::string_view RewriteModeEditModel::iconName(std::string_view symbol) {
    for (const auto& entry : kIconNames)
        if (entry.symbol == symbol) return entry.name;
    return "Icon";
}

RewriteModeEditModel::RewriteModeEditModel(std::optional<RewriteMode> mode, std::size_t storedModes)
    : mode_(std::move(mode)) {
    if (!mode_) {
        atCapacity_ = storedModes >= SettingsLimits::kMaxRewriteModes;
        return;
    }
    name = mode_->name;
    prompt = mode_->prompt;
    voiceCue = mode_->voiceCue.value_or("");
    icon = mode_->icon;
}

std::optional<std::string> RewriteModeEditModel::limitProblem() const {
    // Measured as saved: the cue as build() stores it, whatever id it gets.
    if (!SettingsLimits::fits(build([] { return std::string(); }))) return SettingsLimits::tooLargeMessage("rewrite mode");
    if (atCapacity_)
        return "Vantrel keeps at most " + std::to_string(SettingsLimits::kMaxRewriteModes) +
               " rewrite modes; delete one before adding another.";
    return std::nullopt;
}

RewriteMode RewriteModeEditModel::build(const std::function<std::string()>& makeId) const {
    RewriteMode out;
    out.id = mode_ ? mode_->id : (makeId ? makeId() : Uuid::random().string());
    out.name = name;
    out.prompt = prompt;
    // Emptiness is tested before trimming: a field of blanks gives a present, empty cue.
    if (!voiceCue.empty())
        out.voiceCue = text::toUtf8(text::trimmed(text::lowercased(text::fromUtf8(voiceCue))));
    out.isEnabled = mode_ ? mode_->isEnabled : true;
    out.icon = icon;
    return out;
}

}  // namespace vantrel
