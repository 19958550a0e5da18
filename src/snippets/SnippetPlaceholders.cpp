#include "snippets/SnippetPlaceholders.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <memory>

namespace vantrel {
namespace {

constexpr std::string_view kDate = "{{date}}";
constexpr std::string_view kShortDate = "{{shortDate}}";
constexpr std::string_view kTime = "{{time}}";
constexpr std::string_view kClipboard = "{{clipboard}}";

// Left to right, non-overlapping, asking for each replacement in turn; the inserted text is never
// searched again.
template <typename Next>
std::string replaceEach(std::string_view text, std::string_view placeholder, Next next) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(placeholder, from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at - from)).append(next());
        from = at + placeholder.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string replaceAll(std::string_view text, std::string_view placeholder, std::string_view replacement) {
    return replaceEach(text, placeholder, [replacement] { return replacement; });
}

enum class Style { longDate, shortDate, shortTime };

std::string format(Style style, platform::WallTime now, const PlaceholderEnvironment& env) {
    const icu::Locale locale = env.localeId.empty() ? icu::Locale::getDefault() : icu::Locale(env.localeId.c_str());
    std::unique_ptr<icu::DateFormat> formatter(
        style == Style::shortTime ? icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale)
                                  : icu::DateFormat::createDateInstance(
                                        style == Style::longDate ? icu::DateFormat::kLong : icu::DateFormat::kShort, locale));
    if (!formatter) return {};
    if (!env.timeZoneId.empty())
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(env.timeZoneId)));
    const auto ms = std::chrono::duration_cast<std::chrono::duration<double, std::milli>>(now.time_since_epoch()).count();
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(ms), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

platform::WallTime now(const PlaceholderEnvironment& env) {
    return env.clock ? env.clock->wallNow() : std::chrono::system_clock::now();
}

}  // namespace

std::string resolveSnippetPlaceholders(std::string_view content, const PlaceholderEnvironment& environment) {
    std::string text(content);
    // Each placeholder reads the clock afresh.
    if (text.find(kDate) != std::string::npos)
        text = replaceAll(text, kDate, format(Style::longDate, now(environment), environment));
    if (text.find(kShortDate) != std::string::npos)
        text = replaceAll(text, kShortDate, format(Style::shortDate, now(environment), environment));
    if (text.find(kTime) != std::string::npos)
        text = replaceAll(text, kTime, format(Style::shortTime, now(environment), environment));
    if (environment.resolveClipboard && text.find(kClipboard) != std::string::npos) {
        const std::string clipboard =
            environment.clipboardText ? environment.clipboardText().value_or(std::string()) : std::string();
        if (text::isBlank(clipboard) || !text::isReadableText(clipboard)) {
            text = replaceAll(text, kClipboard, kClipboardUnavailable);
        } else {
            std::size_t budget = kMaxClipboardExpansionBytes;
            text = replaceEach(text, kClipboard, [&]() -> std::string_view {
                if (clipboard.size() > budget) return kClipboardTooLarge;
                budget -= clipboard.size();
                return clipboard;
            });
        }
    }
    return text;
}

PlaceholderEnvironment platformPlaceholderEnvironment() {
    const auto services = platform::Platform::current();
    PlaceholderEnvironment environment;
    environment.clock = services.clock.get();
    environment.clipboardText = [pasteboard = services.pasteboard]() -> std::optional<std::string> {
        if (!pasteboard) return std::nullopt;
        // One byte past the bound is enough to know the text is too large to put in.
        return pasteboard->stringPrefix(kMaxClipboardExpansionBytes + 1);
    };
    return environment;
}

std::string resolveSnippetPlaceholders(std::string_view content) {
    return resolveSnippetPlaceholders(content, platformPlaceholderEnvironment());
}

}  // namespace vantrel
