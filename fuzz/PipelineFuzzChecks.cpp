/*
 * Polishes one fuzz input under a fixed list of requests and returns a message for the first rule
 * that a result breaks. The facts the rules need (placeholders, words, addresses) are taken from
 * the input once, before the loop, and each request then gets a fresh polisher. A last pass with a
 * secure field expects the text back unchanged. The platform must be in place before any
 * polishing, so that step comes first.
 */
#include "PipelineFuzzChecks.h"

#include "platform/memory/MemoryPlatform.h"
#include "polish/PolishUtilities.h"
#include "polish/RuleBasedPolisher.h"
#include "polish/Stage1Normalization.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <memory>
#include <vector>

namespace vantrel::fuzz {
namespace {

class SilentSystemLog final : public platform::SystemLog {
public:
    void write(std::string_view, std::string_view, platform::LogType, std::string_view) override {}
};

// The polisher logs through the platform; a fuzz run keeps nothing of it. A test that installed
// its own platform keeps it.
void ensurePlatform() {
    // The initialiser runs once per process. A std::logic_error from current() is taken to mean
    // that no platform is installed; any other exception escapes, and the next call tries again.
    static const bool installed = [] {
        try {
            platform::Platform::current();
            return true;
        } catch (const std::logic_error&) {
        }
        // Never deleted, so no destructor runs for it at exit while other statics may still be in
        // use.
        static auto* memory = new platform::memory::MemoryPlatform();
        memory->paths->setApplicationSupportAvailable(false);
        platform::Platform::update([](platform::Services& s) { s.systemLog = std::make_shared<SilentSystemLog>(); });
        return true;
    }();
    (void)installed;
}

std::vector<IntelligenceContext> requests() {
    std::vector<IntelligenceContext> out;
    IntelligenceContext base;
    base.protectedWords = {"Acme", "C++"};
    base.customKeywords = {"kubectl"};
    out.push_back(base);
    // Copied from base, so the protected words and keywords stay the same and only the style
    // settings differ.
    IntelligenceContext casual = base;
    casual.tone = RefinementTone::casual;
    casual.conciseness = Conciseness::elaborate;
    casual.jargonHandling = JargonHandling::simplify;
    out.push_back(casual);
    IntelligenceContext email = base;
    email.tone = RefinementTone::email;
    email.conciseness = Conciseness::brief;
    email.jargonHandling = JargonHandling::explain;
    email.punctuationMode = PunctuationMode::none;
    email.autoCorrectHesitations = false;
    out.push_back(email);
    return out;
}

bool isTrimmed(std::string_view s) {
    // An empty text passes, since trimming leaves it equal to itself; losing all words is caught
    // by a separate check.
    const icu::UnicodeString u = text::fromUtf8(s);
    return text::trimmed(u) == u;
}

}  // namespace

std::optional<std::string> checkRuleBasedPipeline(std::string_view bytes) {
    ensurePlatform();
    // Invalid UTF-8 is replaced here, so the exact comparisons below measure the polisher and not
    // the decoding.
    const std::string input = text::toUtf8(text::fromUtf8(bytes));
    const bool inputHasPlaceholders = containsPlaceholder(std::string_view(input));
    const bool inputHasWords = text::hasWordCharacter(text::fromUtf8(input));
    // The addresses as the polisher's source holds them (an all-capitals text is lower-cased first).
    const std::string source = normalizeShoutingStyleInput(input);
    // The match runs on to whitespace, a quote or an angle bracket, so a comma directly after a
    // web address counts as part of it and must survive too.
    std::vector<std::string> addresses = regexMatches(source, R"(https?://[^\s<>"']+)");
    for (auto& a : regexMatches(source, R"([a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})")) addresses.push_back(a);

    static const auto requestList = requests();
    for (const auto& context : requestList) {
        const RuleBasedPolisher polisher(std::make_shared<FixedPolishEnvironment>());
        const PolishResult result = polisher.polish(input, context);
        if (!inputHasPlaceholders && containsPlaceholder(std::string_view(result.text)))
            return "a placeholder character reached the polished text";
        if (inputHasWords && text::trimmed(text::fromUtf8(result.text)).isEmpty())
            return "the polisher turned words into nothing";
        if (!isTrimmed(result.text)) return "the polished text is not trimmed";
        if (result.confidence < 0.0 || result.confidence > 1.0) return "confidence outside [0, 1]";
        if (result.confidence == 0.0 && result.warnings.empty()) return "confidence 0 without a warning";
        // Only presence is tested: an address that occurs twice in the input passes if one copy is
        // left.
        for (const auto& address : addresses)
            if (result.text.find(address) == std::string::npos) return "the address " + address + " was lost";
    }

    // Compared with the input and not with the lower-cased source, so even a change of case fails.
    const RuleBasedPolisher secure(
        std::make_shared<FixedPolishEnvironment>(PolishToggles{}, PolishFieldKind::secure));
    if (secure.polish(input, requestList.front()).text != input) return "text for a password field was changed";
    return std::nullopt;
}

}  // namespace vantrel::fuzz
