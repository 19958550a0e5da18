#include "app/SettingsLimits.h"

#include "app/AppSettings.h"
#include "app/SettingsKeys.h"

namespace vantrel {
namespace {

// Collects what one field lost into a phrase of the warning.
class FieldReport {
public:
    FieldReport(std::vector<std::string>& out, const char* field) : out_(out), field_(field) {}
    ~FieldReport() {
        std::string text;
        if (oversized_ > 0)
            text = std::to_string(oversized_) + (oversized_ == 1 ? " entry" : " entries") + " over " +
                   std::to_string(sizeLimit_) + " bytes left out";
        if (total_ > 0)
            text += (text.empty() ? "" : ", ") + std::string("only the first ") + std::to_string(countLimit_) + " of " +
                    std::to_string(total_) + " kept";
        if (!text.empty()) out_.push_back(std::string(field_) + ": " + text);
    }
    void oversized(std::size_t limit) {
        ++oversized_;
        sizeLimit_ = limit;
    }
    void overCount(std::size_t limit, std::size_t total) {
        countLimit_ = limit;
        total_ = total;
    }

private:
    std::vector<std::string>& out_;
    const char* field_;
    std::size_t oversized_ = 0, sizeLimit_ = 0, countLimit_ = 0, total_ = 0;
};

// Keeps the elements that `fits`, in order, up to `maxCount` of them.
template <typename Container, typename Fits>
void bound(Container& items, std::size_t maxCount, std::size_t sizeLimit, Fits fits, FieldReport& report) {
    Container kept;
    std::size_t fitting = 0;
    for (auto& item : items) {
        if (!fits(item)) {
            report.oversized(sizeLimit);
            continue;
        }
        if (++fitting <= maxCount) kept.insert(kept.end(), std::move(item));
    }
    if (fitting > maxCount) report.overCount(maxCount, fitting);
    items = std::move(kept);
}

void boundWords(std::vector<std::string>& words, const char* field, std::vector<std::string>& out) {
    FieldReport report(out, field);
    bound(words, SettingsLimits::kMaxListEntries, SettingsLimits::kMaxWordBytes,
          [](const std::string& w) { return w.size() <= SettingsLimits::kMaxWordBytes; }, report);
}

}  // namespace

bool SettingsLimits::fits(const Snippet& x) { return x.title.size() + x.cue.size() + x.content.size() <= kMaxSnippetBytes; }

bool SettingsLimits::fits(const RewriteMode& m) {
    return m.name.size() + m.prompt.size() + m.voiceCue.value_or("").size() <= kMaxRewriteModeBytes;
}

static_assert(SettingsLimits::kMaxSnippetBytes == SettingsLimits::kMaxRewriteModeBytes, "one message names both limits");

std::string SettingsLimits::tooLargeMessage(std::string_view what) {
    return "This " + std::string(what) + " is too large to keep: its text may hold at most " +
           std::to_string(kMaxSnippetBytes / 1024) + " KB in all.";
}

std::vector<std::string> SettingsLimits::apply(AppSettings& s) {
    std::vector<std::string> out;
    boundWords(s.protectedWords, SettingsKey::protectedWords, out);
    boundWords(s.customKeywords, SettingsKey::customKeywords, out);
    {
        FieldReport report(out, SettingsKey::customReplacements);
        bound(s.customReplacements, kMaxListEntries, kMaxReplacementBytes,
              [](const auto& pair) { return pair.first.size() <= kMaxWordBytes && pair.second.size() <= kMaxReplacementBytes; },
              report);
    }
    {
        FieldReport report(out, SettingsKey::snippets);
        bound(s.snippets, kMaxSnippets, kMaxSnippetBytes,
              [](const Snippet& x) { return fits(x); }, report);
    }
    {
        FieldReport report(out, SettingsKey::rewriteModes);
        bound(s.rewriteModes, kMaxRewriteModes, kMaxRewriteModeBytes,
              [](const RewriteMode& m) { return fits(m); }, report);
    }
    return out;
}

}  // namespace vantrel
