#include "text/Regex.h"

#include "text/Unicode.h"
#include "text/Whitespace.h"

#include <unicode/regex.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vantrel {
namespace {

// ICU counts matching work in ticks of about ten thousand steps. A match attempt that spends more
// than this at one place has met a pattern that backtracks without end on this input, and gives
// up. The ordinary work of a scan grows with the text it passes over, so a find may also spend
// one tick for every `kCharactersPerTick` characters it has moved on: a long dictation gets the
// same answer as a short one, while a runaway attempt still stops within a bounded cost per
// character. (ICU's own time limit counts the whole life of a matcher, so on a long text it
// stopped patterns that were doing nothing wrong.)
constexpr int64_t kMatchWorkLimit = 400;
constexpr int64_t kCharactersPerTick = 8;

// A matcher with that budget. The budget lives beside the matcher because ICU's callbacks read it.
class BoundedMatcher {
public:
    BoundedMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& text, int64_t origin = 0)
        : origin_(origin), furthest_(origin) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(pattern.matcher(text, status));
        if (U_FAILURE(status) || !matcher_) {
            matcher_.reset();
            return;
        }
        matcher_->setMatchCallback(&BoundedMatcher::mayGoOn, this, status);
        matcher_->setFindProgressCallback(&BoundedMatcher::progressed, this, status);
        if (U_FAILURE(status)) matcher_.reset();
    }

    explicit operator bool() const { return matcher_ != nullptr; }
    icu::RegexMatcher* operator->() const { return matcher_.get(); }
    icu::RegexMatcher& operator*() const { return *matcher_; }

private:
    static UBool U_CALLCONV mayGoOn(const void* context, int32_t ticks) {
        const auto* self = static_cast<const BoundedMatcher*>(context);
        return ticks <= kMatchWorkLimit + (self->furthest_ - self->origin_) / kCharactersPerTick;
    }
    static UBool U_CALLCONV progressed(const void* context, int64_t at) {
        auto* self = const_cast<BoundedMatcher*>(static_cast<const BoundedMatcher*>(context));
        self->furthest_ = std::max(self->furthest_, at);
        return true;
    }

    std::unique_ptr<icu::RegexMatcher> matcher_;
    int64_t origin_;
    int64_t furthest_;
};

RegexMatch currentMatch(const icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    match.start = m.start(status);
    match.end = m.end(status);
    const int32_t count = m.groupCount();
    match.groups.reserve(static_cast<std::size_t>(count) + 1);
    for (int32_t g = 0; g <= count; ++g) match.groups.emplace_back(m.start(g, status), m.end(g, status));
    return match;
}

// Whether a sentence opens at the end of the text produced so far: only white space follows a
// sentence end, a line break or the start. Kept up to date chunk by chunk as the output grows, so
// a long run of blanks (every filler of a text removed) is read once, not again at every match.
class SentenceOpening {
public:
    bool opens() const { return opens_; }

    void appended(const icu::UnicodeString& chunk) {
        for (int32_t i = chunk.length(); i > 0;) {
            const int32_t prev = chunk.moveIndex32(i, -1);
            const UChar32 c = chunk.char32At(prev);
            if (c == u'\n' || c == u'\r') {
                opens_ = true;
                return;
            }
            if (!text::isWhitespaceOrNewline(c)) {
                opens_ = c == u'.' || c == u'!' || c == u'?';
                return;
            }
            i = prev;
        }
    }

private:
    bool opens_ = true;
};

// The first letter, or nothing when a non-letter, non-space character comes first.
std::optional<int32_t> firstLetterIndex(const icu::UnicodeString& s, int32_t from = 0) {
    for (int32_t i = from; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (u_isalpha(c)) return i;
        if (!text::isWhitespaceOrNewline(c)) return std::nullopt;
        i += U16_LENGTH(c);
    }
    return std::nullopt;
}

bool startsUppercase(const icu::UnicodeString& s) {
    auto i = firstLetterIndex(s);
    return i && u_isupper(s.char32At(*i));
}

// Upper-cases the letter at `index` when it is lower case.
void capitalizeAt(icu::UnicodeString& s, int32_t index) {
    const UChar32 c = s.char32At(index);
    if (!u_islower(c)) return;
    icu::UnicodeString letter(c);
    letter.toUpper(icu::Locale::getRoot());
    s.replace(index, U16_LENGTH(c), letter);
}

// Settles a pending capital on `s`: its first letter is capitalised unless something else comes
// first; white space alone leaves the capital pending for what follows.
void applyPendingCapital(icu::UnicodeString& s, bool& pending) {
    if (!pending) return;
    if (auto i = firstLetterIndex(s)) {
        capitalizeAt(s, *i);
        pending = false;
    } else if (!text::trimmed(s).isEmpty()) {
        pending = false;
    }
}

// Runs the shared replacement loop. `expand` gives the replacement for the current match.
template <typename Expand>
icu::UnicodeString replaceLoop(const icu::RegexPattern* pattern, const icu::UnicodeString& text, Expand expand,
                               SentenceStartCase caseRule) {
    if (!pattern) return text;
    BoundedMatcher m(*pattern, text);
    if (!m) return text;
    icu::UnicodeString out;
    SentenceOpening opening;
    int32_t last = 0;
    bool capitalizeNextLetter = false;
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status)) {
        RegexMatch match = currentMatch(*m);
        icu::UnicodeString between(text, last, match.start - last);
        applyPendingCapital(between, capitalizeNextLetter);
        out.append(between);
        opening.appended(between);
        icu::UnicodeString replacement = expand(*m, match, last, status);
        if (U_FAILURE(status)) return text;
        if (caseRule == SentenceStartCase::keep && opening.opens() &&
            startsUppercase(icu::UnicodeString(text, match.start, match.end - match.start))) {
            if (auto i = firstLetterIndex(replacement)) {
                capitalizeAt(replacement, *i);
                capitalizeNextLetter = false;
            } else if (text::trimmed(replacement).isEmpty()) {
                capitalizeNextLetter = true;
            }
        } else {
            applyPendingCapital(replacement, capitalizeNextLetter);
        }
        out.append(replacement);
        opening.appended(replacement);
        last = match.end;
    }
    if (U_FAILURE(status)) return text;  // work limit or stack limit reached: leave the text alone
    icu::UnicodeString tail(text, last);
    applyPendingCapital(tail, capitalizeNextLetter);
    out.append(tail);
    return out;
}

}  // namespace

bool RegexMatch::hasGroup(int n) const {
    return n >= 0 && static_cast<std::size_t>(n) < groups.size() && groups[static_cast<std::size_t>(n)].first >= 0;
}

icu::UnicodeString RegexMatch::group(const icu::UnicodeString& text, int n) const {
    if (!hasGroup(n)) return {};
    const auto& [s, e] = groups[static_cast<std::size_t>(n)];
    return icu::UnicodeString(text, s, e - s);
}

std::optional<Regex> Regex::cached(std::string_view pattern, RegexOptions options) {
    auto compiled = RegexCache::shared().compiled(pattern, options);
    if (!compiled) return std::nullopt;
    return Regex(std::move(compiled));
}

Regex Regex::constant(std::string_view pattern, RegexOptions options) {
    auto compiled = RegexCache::shared().compiled(pattern, options);
    if (!compiled) {
        std::fprintf(stderr, "vantrel: fixed pattern does not compile: %.*s\n", static_cast<int>(pattern.size()),
                     pattern.data());
        std::abort();
    }
    return Regex(std::move(compiled));
}

std::string Regex::escaped(std::string_view literal) {
    // ICU treats these as syntax outside a character class; everything else matches itself.
    constexpr std::string_view kSyntax = "\\^$.|?*+()[]{}-&~#/";
    std::string out;
    out.reserve(literal.size() * 2);
    for (char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {  // white space and controls, spelled out
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x{%02x}", byte);
            out += buf;
            continue;
        }
        if (kSyntax.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::vector<RegexMatch> Regex::allMatches(const icu::UnicodeString& text) const {
    return completeMatches(text).value_or(std::vector<RegexMatch>{});
}

std::optional<std::vector<RegexMatch>> Regex::completeMatches(const icu::UnicodeString& text) const {
    std::vector<RegexMatch> matches;
    BoundedMatcher m(*pattern_, text);
    if (!m) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status)) matches.push_back(currentMatch(*m));
    if (U_FAILURE(status)) return std::nullopt;
    return matches;
}

std::optional<RegexMatch> Regex::firstMatch(const icu::UnicodeString& text, std::int32_t from) const {
    if (from < 0 || from > text.length()) return std::nullopt;
    BoundedMatcher m(*pattern_, text, from);
    if (!m) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!m->find(from, status) || U_FAILURE(status)) return std::nullopt;
    return currentMatch(*m);
}

bool Regex::matchesIn(const icu::UnicodeString& text) const {
    return firstMatch(text).has_value();
}

std::optional<RegexMatch> Regex::matchAt(const icu::UnicodeString& text, std::int32_t at) const {
    if (at < 0 || at > text.length()) return std::nullopt;
    BoundedMatcher m(*pattern_, text, at);
    if (!m) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    m->region(at, text.length(), status);
    m->useTransparentBounds(true);
    m->useAnchoringBounds(false);
    if (U_FAILURE(status) || !m->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    return currentMatch(*m);
}

icu::UnicodeString Regex::replacingAll(const icu::UnicodeString& text, const icu::UnicodeString& replacementTemplate,
                                       SentenceStartCase caseRule) const {
    return replaceLoop(
        pattern_.get(), text,
        [&](icu::RegexMatcher& m, const RegexMatch& match, int32_t previousEnd, UErrorCode& status) {
            // ICU's own template expansion, so "$100" and "\$" mean exactly what ICU says. It
            // appends the text since the previous match first; that part is cut off again.
            icu::UnicodeString appended;
            m.appendReplacement(appended, replacementTemplate, status);
            appended.remove(0, match.start - previousEnd);
            return appended;
        },
        caseRule);
}

icu::UnicodeString Regex::replacingAll(const icu::UnicodeString& text, const Replacer& replacer,
                                       SentenceStartCase caseRule) const {
    return replaceLoop(
        pattern_.get(), text, [&](icu::RegexMatcher&, const RegexMatch& match, int32_t, UErrorCode&) { return replacer(match); },
        caseRule);
}

std::vector<std::string> regexMatches(std::string_view utf8, std::string_view pattern) {
    std::vector<std::string> out;
    auto regex = Regex::cached(pattern);
    if (!regex) return out;
    const icu::UnicodeString u = text::fromUtf8(utf8);
    for (const auto& m : regex->allMatches(u)) out.push_back(text::toUtf8(m.group(u, 0)));
    return out;
}

}  // namespace vantrel
