#include "polish/Stage0RegionProtection.h"

#include "polish/PolishUtilities.h"
#include "text/Regex.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace vantrel {
namespace {

struct ProtectionPass {
    std::string_view pattern;
    int kind;
    RegionType type;
};

// Run in this order; each pass sees the tokens of the passes before it as opaque characters.
// A single quotation mark opens where no word ends right before it and closes where no word
// starts right after it, so the apostrophes of "it's" and "isn't" never pair up as quotes, while
// a quoted "'don't do it'" keeps its inner apostrophe.
// An address starts where its run of address characters starts (a later start in the same run
// would reach the same "@"), so the look-behind changes no result and keeps long runs linear.
// Paths must begin where a word could begin ("see /usr/bin", "~/docs") so that the path is
// protected whole, while "and/or" or "CI/CD" are not taken for paths.
constexpr std::array<ProtectionPass, 8> kPasses{{
    {R"("[^"]*")", 1, RegionType::quoted},
    {R"((?<![\w'])'(?=\S)(?:[^']|(?<=\w)'(?=\w))*?(?<=\S)'(?!\w))", 2, RegionType::quoted},
    {R"(https?://[^\s<>"']+)", 3, RegionType::url},
    {R"((?<![a-zA-Z0-9._%+-])[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})", 4, RegionType::email},
    {R"((?<![\w~/.-])(?:~/|/)[A-Za-z0-9._~/-]+\b|\b[A-Za-z0-9_.-]+\.(?:swift|json|md|txt|yml|yaml|html|css|js|ts|tsx|py|sh)\b)",
     5, RegionType::filePath},
    {R"(\b[A-Z]{2,}(?:[-/][A-Z0-9]+)*(?:-\d+)?\b)", 9, RegionType::technicalAcronym},
    {R"(\b[a-z]+[A-Z][a-zA-Z]*\b|\b[A-Z][a-z]+[A-Z][a-zA-Z]*\b)", 6, RegionType::codeIdentifier},
    {R"(\b([A-Z][a-z]+(?:\s+[A-Z][a-z]+)+)\b)", 7, RegionType::properNoun},
}};

// The path pass without its file-name alternative, used when no listed extension occurs in the
// text: the file-name alternative then cannot match, and skipping it spares a scan along every
// long run of name characters.
constexpr std::string_view kPathsOnlyPattern = R"((?<![\w~/.-])(?:~/|/)[A-Za-z0-9._~/-]+\b)";
constexpr std::string_view kFileExtensionPattern = R"(\.(?:swift|json|md|txt|yml|yaml|html|css|js|ts|tsx|py|sh)\b)";
constexpr int kFilePathKind = 5;

constexpr int kCodeIdentifierKind = 6;
constexpr int kProperNounKind = 7;
constexpr int kUserWordKind = 8;
// Private-use characters that were already in the input are hidden first, under a kind of their
// own, so that they can never be mistaken for (or collide with) a token of ours.
constexpr int kForeignPrivateUseKind = 10;

constexpr std::array<std::u16string_view, 4> kGreetings{u"hi ", u"hello ", u"hey ", u"dear "};

bool isPrivateUse(UChar c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

// The characters our tokens are made of.
bool isTokenCharacter(UChar c) {
    return c == 0xE000 || c == 0xE001 || (c >= 0xE100 && c <= 0xE3FF);
}

bool isToken(const icu::UnicodeString& text, int32_t at) {
    if (at + kPlaceholderLength > text.length()) return false;
    return text.charAt(at) == 0xE000 && text.charAt(at + 1) >= 0xE100 && text.charAt(at + 1) <= 0xE1FF &&
           text.charAt(at + 2) >= 0xE200 && text.charAt(at + 2) <= 0xE263 && text.charAt(at + 3) >= 0xE300 &&
           text.charAt(at + 3) <= 0xE363 && text.charAt(at + 4) == 0xE001;
}

// Replaces the given spans (in text order, not overlapping) by tokens. The last span gets the
// lowest index, as if the spans were replaced from the end of the text backwards.
// Spans beyond the token capacity are left as they are and the result is marked overflowed.
icu::UnicodeString replaceSpans(const icu::UnicodeString& text, std::vector<std::pair<int32_t, int32_t>> spans,
                                int kind, RegionType type, int& nextIndex, ProtectionResult& result) {
    if (spans.empty()) return text;
    const std::size_t room = static_cast<std::size_t>(std::max(kPlaceholderCapacity - nextIndex, 0));
    if (spans.size() > room) {
        result.overflowed = true;
        spans.resize(room);
        if (spans.empty()) return text;
    }
    std::vector<ProtectedRegion>& regions = result.regions;
    std::vector<icu::UnicodeString> tokens(spans.size());
    for (std::size_t k = spans.size(); k-- > 0;) {
        tokens[k] = placeholderTokenUnicode(kind, nextIndex++);
        const auto& [s, e] = spans[k];
        regions.push_back(ProtectedRegion{text::toUtf8(tokens[k]), text::toUtf8(icu::UnicodeString(text, s, e - s)), type});
    }
    icu::UnicodeString out;
    int32_t last = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        out.append(text, last, spans[k].first - last);
        out.append(tokens[k]);
        last = spans[k].second;
    }
    out.append(text, last, text.length() - last);
    return out;
}

std::vector<std::pair<int32_t, int32_t>> foreignPrivateUseRuns(const icu::UnicodeString& text) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t i = 0; i < text.length();) {
        if (!isPrivateUse(text.charAt(i))) {
            ++i;
            continue;
        }
        int32_t end = i;
        while (end < text.length() && isPrivateUse(text.charAt(end))) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

bool keepsPassMatch(int kind, const icu::UnicodeString& matched) {
    if (kind == kCodeIdentifierKind) {
        for (int32_t i = 1; i < matched.length(); ++i)
            if (u_isupper(matched.charAt(i))) return true;
        return false;
    }
    if (kind == kProperNounKind) {
        const icu::UnicodeString lower = text::lowercased(matched);
        for (auto greeting : kGreetings)
            if (lower.startsWith(icu::UnicodeString(greeting.data(), static_cast<int32_t>(greeting.size()))))
                return false;
    }
    return true;
}

// Expands every token of `text`, including tokens inside the text of another region.
class Restorer {
public:
    void add(const std::vector<ProtectedRegion>& regions) {
        for (const auto& r : regions) {
            const icu::UnicodeString token = text::fromUtf8(r.placeholder);
            // Spans that were private-use input are emitted as they were, never expanded again.
            const bool verbatim = token.length() == kPlaceholderLength && token.charAt(1) == 0xE100 + kForeignPrivateUseKind;
            originals_[std::u16string(token.getBuffer(), static_cast<std::size_t>(token.length()))] =
                Original{text::fromUtf8(r.originalText), verbatim};
        }
    }

    void expand(const icu::UnicodeString& text, icu::UnicodeString& out, std::size_t depth) const {
        for (int32_t i = 0; i < text.length();) {
            if (isToken(text, i)) {
                const std::u16string key(text.getBuffer() + i, kPlaceholderLength);
                if (auto it = originals_.find(key); it != originals_.end()) {
                    if (it->second.verbatim || depth >= originals_.size()) out.append(it->second.text);
                    else expand(it->second.text, out, depth + 1);
                }
                i += kPlaceholderLength;
                continue;
            }
            if (!isTokenCharacter(text.charAt(i))) out.append(text.charAt(i));
            ++i;
        }
    }

private:
    struct Original {
        icu::UnicodeString text;
        bool verbatim = false;
    };
    std::unordered_map<std::u16string, Original> originals_;
};

}  // namespace

ProtectionResult protectRegions(std::string_view input) {
    icu::UnicodeString text = text::fromUtf8(input);
    ProtectionResult result;
    int index = 0;
    text = replaceSpans(text, foreignPrivateUseRuns(text), kForeignPrivateUseKind, RegionType::protectedWord, index,
                        result);
    static const std::vector<Regex> compiled = [] {
        std::vector<Regex> patterns;
        for (const auto& pass : kPasses) patterns.push_back(Regex::constant(pass.pattern));
        return patterns;
    }();
    for (std::size_t p = 0; p < kPasses.size(); ++p) {
        const auto& pass = kPasses[p];
        static const Regex pathsOnly = Regex::constant(kPathsOnlyPattern);
        static const Regex fileExtension = Regex::constant(kFileExtensionPattern);
        const Regex& regex =
            pass.kind == kFilePathKind && !fileExtension.matchesIn(text) ? pathsOnly : compiled[p];
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const auto& m : regex.allMatches(text))
            if (m.end > m.start && keepsPassMatch(pass.kind, m.group(text, 0))) spans.emplace_back(m.start, m.end);
        text = replaceSpans(text, std::move(spans), pass.kind, pass.type, index, result);
    }
    result.text = text::toUtf8(text);
    return result;
}

std::vector<std::string> collectUserWords(const std::vector<std::string>& words) {
    std::vector<std::string> kept;
    std::vector<icu::UnicodeString> keptLower;
    for (const auto& word : words) {
        const icu::UnicodeString trimmed = text::trimmed(text::fromUtf8(word));
        if (trimmed.isEmpty()) continue;
        const icu::UnicodeString lower = text::lowercased(trimmed);
        if (std::find(keptLower.begin(), keptLower.end(), lower) != keptLower.end()) continue;
        keptLower.push_back(lower);
        kept.push_back(text::toUtf8(trimmed));
    }
    return kept;
}

ProtectionResult protectUserWords(std::string_view input, const std::vector<std::string>& preparedWords) {
    ProtectionResult result;
    icu::UnicodeString text = text::fromUtf8(input);
    int index = 0;
    for (const auto& word : preparedWords) {
        // A word holding private-use characters could match inside a token.
        if (word.empty() || containsPlaceholder(std::string_view(word))) continue;
        // Look-arounds instead of "\b": a word that ends in "+" or "!" ("C++") must still match
        // when a blank follows it.
        const auto regex =
            Regex::cached("(?<!\\w)(" + Regex::escaped(word) + ")(?!\\w)", kRegexCaseInsensitive);
        if (!regex) continue;
        std::vector<std::pair<int32_t, int32_t>> spans;
        for (const auto& m : regex->allMatches(text))
            if (m.end > m.start) spans.emplace_back(m.start, m.end);
        const std::size_t first = result.regions.size();
        text = replaceSpans(text, std::move(spans), kUserWordKind, RegionType::protectedWord, index, result);
        // The word comes back as the user wrote it, whatever case the transcript had.
        for (std::size_t r = first; r < result.regions.size(); ++r) result.regions[r].originalText = word;
    }
    result.text = text::toUtf8(text);
    return result;
}

std::string restoreProtectedRegions(std::string_view input, const std::vector<ProtectedRegion>& regions,
                                    const std::vector<ProtectedRegion>& userWordRegions) {
    Restorer restorer;
    restorer.add(regions);
    restorer.add(userWordRegions);
    icu::UnicodeString out;
    restorer.expand(text::fromUtf8(input), out, 0);
    return text::toUtf8(out);
}

}  // namespace vantrel
