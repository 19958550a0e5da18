/*
 * Picks distinctive terms out of dictated text with regular expressions and keeps a bounded list
 * of them in the user defaults. Learning runs the patterns on the caller's thread, then hands the
 * result to the serial queue, where the stored list is read, merged and written back. That read
 * and write are separate steps, so they must stay on the queue: two overlapping merges would lose
 * one side's terms.
 */
#include "speech/WorkflowMemoryService.h"

#include "app/ServiceWiring.h"
#include "platform/Platform.h"

#include <nlohmann/json.hpp>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <set>

namespace vantrel {
namespace {

// Applied in this order to the whole text; matching is case-sensitive.
constexpr std::array<const char*, 4> kTermPatterns = {
    R"(\b([A-Z][a-z]+(?:\s+[A-Z][a-z]+)+)\b)",          // capitalised word runs: names, titles
    R"(\b([A-Za-z]+-[A-Za-z0-9]+(?:-[A-Za-z0-9]+)*)\b)",  // hyphenated identifiers
    R"(\b([A-Z]{2,6})\b)",                               // acronyms
    R"(\b([A-Z][a-z]+[A-Z][a-zA-Z]+)\b)",                // inner capitals
};
// Both limits count code points, not UTF-8 bytes. The acronym pattern matches two letters, but
// this minimum drops them: "UI" is lost, "API" stays.
constexpr int32_t kMinTermLength = 3;
constexpr int32_t kMaxTermLength = 40;

std::vector<std::string> storedTerms() {
    auto value = platform::Platform::defaults().value(std::string(WorkflowMemoryService::userDefaultsKey));
    if (!value || !value->is_array()) return {};
    std::vector<std::string> out;
    // One element of the wrong kind (an older or hand-edited store) costs that element only.
    for (const auto& element : *value)
        if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

}  // namespace

WorkflowMemoryService& WorkflowMemoryService::shared() {
    return *leakedSlot<WorkflowMemoryService>("WorkflowMemoryService").get([] { return std::make_shared<WorkflowMemoryService>(); });
}

void WorkflowMemoryService::installShared(std::shared_ptr<WorkflowMemoryService> service) {
    leakedSlot<WorkflowMemoryService>("WorkflowMemoryService").install(std::move(service));
}

WorkflowMemoryService::WorkflowMemoryService()
    : queue_(platform::Platform::makeSerialQueue(std::string(queueLabel))) {}

std::vector<std::string> WorkflowMemoryService::extractTerms(const std::string& text) {
    const auto input = icu::UnicodeString::fromUTF8(text);
    std::set<std::string> found;
    for (const char* pattern : kTermPatterns) {
        UErrorCode status = U_ZERO_ERROR;
        // The matcher refers to the input without copying it, so the input must outlive the loop.
        icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
        if (U_FAILURE(status)) continue;
        while (matcher.find()) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            const icu::UnicodeString match = matcher.group(groupStatus);
            if (U_FAILURE(groupStatus)) break;
            const int32_t length = match.countChar32();
            if (length < kMinTermLength || length > kMaxTermLength) continue;
            std::string utf8;
            match.toUTF8String(utf8);
            found.insert(std::move(utf8));
        }
    }
    // The set removes repeats between patterns and sorts by bytes, so the order of the terms in
    // the text is lost.
    return {found.begin(), found.end()};
}

void WorkflowMemoryService::learnTerms(const std::string& text) {
    auto terms = extractTerms(text);
    if (terms.empty()) return;
    // The task holds a plain pointer to the service, which must outlive the queued work.
    queue_->async([this, terms = std::move(terms)] { storeTerms(terms); });
}

std::vector<std::string> WorkflowMemoryService::recentTerms() const { return storedTerms(); }

std::vector<std::string> WorkflowMemoryService::readCurrentTerms() const {
    return queue_->syncResult([this] { return recentTerms(); });
}

void WorkflowMemoryService::storeTerms(const std::vector<std::string>& terms) {
    // Most recent first: the new terms, then the stored ones they do not repeat; the oldest fall off
    // the end, so a full memory keeps learning.
    std::set<std::string> seen;
    nlohmann::json array = nlohmann::json::array();
    auto keep = [&](const std::string& term) {
        // The size test comes first, so a full list takes nothing more. With 200 terms stored and
        // three new ones, one of them already stored, the three lead, 197 of the other 199 follow
        // and the last two drop out.
        if (array.size() < maxStoredTerms && seen.insert(term).second) array.push_back(term);
    };
    for (const auto& term : terms) keep(term);
    for (const auto& term : storedTerms()) keep(term);
    platform::Platform::defaults().setValue(std::string(userDefaultsKey), array);
}

}  // namespace vantrel
