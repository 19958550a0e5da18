#include "app/SettingsDrops.h"

#include <algorithm>
#include <set>

namespace vantrel {
namespace {

template <typename T, typename Name>
std::vector<std::string> missingRecords(const std::vector<T>& before, const std::vector<T>& after, Name name) {
    std::set<std::string> kept;
    for (const auto& record : after) kept.insert(record.id);
    std::vector<std::string> out;
    for (const auto& record : before)
        if (!kept.count(record.id)) out.push_back(name(record));
    return out;
}

std::vector<std::string> missingWords(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    const std::set<std::string> kept(after.begin(), after.end());
    std::vector<std::string> out;
    for (const auto& word : before)
        if (!kept.count(word)) out.push_back(word);
    return out;
}

std::string quotedList(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "\"" : ", \"") + item + "\"";
    return out;
}

}  // namespace

SettingsDrops SettingsDrops::between(const AppSettings& before, const AppSettings& after) {
    SettingsDrops drops;
    drops.snippets = missingRecords(before.snippets, after.snippets, [](const Snippet& s) { return s.title; });
    drops.rewriteModes =
        missingRecords(before.rewriteModes, after.rewriteModes, [](const RewriteMode& m) { return m.name; });
    drops.protectedWords = missingWords(before.protectedWords, after.protectedWords);
    drops.customKeywords = missingWords(before.customKeywords, after.customKeywords);
    for (const auto& [spoken, written] : before.customReplacements)
        if (!after.customReplacements.count(spoken)) drops.replacements.push_back(spoken);
    return drops;
}

bool SettingsDrops::empty() const {
    return snippets.empty() && rewriteModes.empty() && protectedWords.empty() && customKeywords.empty() &&
           replacements.empty();
}

std::vector<std::string> SettingsDrops::lines() const {
    std::vector<std::string> out;
    auto add = [&](const std::vector<std::string>& items, const char* one, const char* many) {
        if (items.empty()) return;
        out.push_back(std::to_string(items.size()) + " " + (items.size() == 1 ? one : many) + ": " + quotedList(items));
    };
    add(snippets, "saved text", "saved texts");
    add(rewriteModes, "rewrite mode", "rewrite modes");
    add(protectedWords, "protected word", "protected words");
    add(customKeywords, "custom keyword", "custom keywords");
    add(replacements, "replacement", "replacements");
    return out;
}

}  // namespace vantrel
