/*
 * Runs tables of replacement rows over a text, first ruling rows out with a cheap search in a
 * case-folded copy. The table functions pass the text from row to row and hand each row that may
 * match to its single-rule function, which fetches a cached regex and replaces the matches its
 * guard allows. Pattern rows expand a template, phrase rows insert fixed text.
 */
#include "polish/PatternRule.h"

#include "polish/PolishUtilities.h"
#include "text/Unicode.h"

#include <unicode/uchar.h>

namespace vantrel {

// Folding can change the length ("ß" becomes "ss"), so positions in the result don't fit the
// original text; here it only answers whether a phrase occurs.
icu::UnicodeString folded(const icu::UnicodeString& text) {
    icu::UnicodeString copy(text);
    copy.foldCase();
    return copy;
}

// Only the phrase is folded here: the caller must pass text that is already folded, or capitals in
// it hide a match.
bool mayContain(const icu::UnicodeString& foldedText, std::string_view phrase) {
    return foldedText.indexOf(folded(text::fromUtf8(phrase))) >= 0;
}

namespace {

icu::UnicodeString applyWithPattern(const icu::UnicodeString& text, const Regex& regex,
                                    const icu::UnicodeString& replacement, MatchGuard guard,
                                    SentenceStartCase caseRule) {
    // With no guard the regex expands the template itself; the callback below returns finished
    // text, so it has to call expandTemplate.
    if (!guard) return regex.replacingAll(text, replacement, caseRule);
    return regex.replacingAll(
        text,
        [&](const RegexMatch& match) {
            // A refused match is put back as it stood.
            if (!guard(text, match)) return match.group(text, 0);
            return expandTemplate(replacement, text, match);
        },
        caseRule);
}

}  // namespace

// Each "\b" needs a word character on exactly one side, so a phrase ending in a full stop matches
// only with a word character right after it.
std::string wholePhrasePattern(std::string_view phrase) {
    std::string pattern = "\\b";
    pattern += Regex::escaped(phrase);
    pattern += "\\b";
    return pattern;
}

icu::UnicodeString expandTemplate(const icu::UnicodeString& replacementTemplate, const icu::UnicodeString& text,
                                  const RegexMatch& match) {
    const int groupCount = static_cast<int>(match.groups.size()) - 1;
    icu::UnicodeString out;
    const std::int32_t n = replacementTemplate.length();
    for (std::int32_t i = 0; i < n; ++i) {
        const UChar c = replacementTemplate.charAt(i);
        // A backslash or "$" that starts no escape or group number falls through and is copied as
        // it is.
        if (c == u'\\' && i + 1 < n) {
            out.append(replacementTemplate.charAt(++i));
            continue;
        }
        if (c == u'$' && i + 1 < n && u_isdigit(replacementTemplate.charAt(i + 1))) {
            int group = replacementTemplate.charAt(++i) - u'0';
            while (i + 1 < n && u_isdigit(replacementTemplate.charAt(i + 1))) {
                const int longer = group * 10 + (replacementTemplate.charAt(i + 1) - u'0');
                // With one group, "$10" is group 1 followed by a plain 0; with ten groups it is
                // group 10.
                if (longer > groupCount) break;
                group = longer;
                ++i;
            }
            out.append(match.group(text, group));
            continue;
        }
        out.append(c);
    }
    return out;
}

icu::UnicodeString applyPatternRule(const icu::UnicodeString& text, const PatternRule& rule, RegexOptions options,
                                    SentenceStartCase caseRule) {
    auto regex = Regex::cached(rule.pattern, options);
    if (!regex) return text;
    return applyWithPattern(text, *regex, text::fromUtf8(rule.replacement), rule.guard, caseRule);
}

icu::UnicodeString applyPhraseRule(const icu::UnicodeString& text, const PhraseRule& rule,
                                   SentenceStartCase caseRule) {
    // Tested here too, since this function can be called without applyPhraseRules.
    if (!mayContain(folded(text), rule.phrase)) return text;
    auto regex = Regex::cached(wholePhrasePattern(rule.phrase), kRegexCaseInsensitive);
    if (!regex) return text;
    // The right phrases hold no template characters: insert them literally.
    const icu::UnicodeString replacement = text::fromUtf8(rule.replacement);
    return regex->replacingAll(
        text,
        [&](const RegexMatch& match) {
            if (rule.guard && !rule.guard(text, match)) return match.group(text, 0);
            return replacement;
        },
        caseRule);
}

icu::UnicodeString applyPatternRules(const icu::UnicodeString& text, std::span<const PatternRule> rules,
                                     RegexOptions options, SentenceStartCase caseRule) {
    icu::UnicodeString out = text;
    icu::UnicodeString fold = folded(out);
    for (const auto& rule : rules) {
        // The keyword must occur in every match of its pattern, or matches are silently skipped;
        // an empty one always runs the row.
        if (!rule.keyword.empty() && !mayContain(fold, rule.keyword)) continue;
        icu::UnicodeString next = applyPatternRule(out, rule, options, caseRule);
        if (next != out) {
            out = std::move(next);
            // Folded again after a change, so that later rows are tested against words this row
            // put in.
            fold = folded(out);
        }
    }
    return out;
}

icu::UnicodeString applyPhraseRules(const icu::UnicodeString& text, std::span<const PhraseRule> rules,
                                    SentenceStartCase caseRule) {
    icu::UnicodeString out = text;
    icu::UnicodeString lower = folded(out);
    for (const auto& rule : rules) {
        if (!mayContain(lower, rule.phrase)) continue;
        icu::UnicodeString next = applyPhraseRule(out, rule, caseRule);
        if (next != out) {
            out = std::move(next);
            // A stale copy would hide a phrase that an earlier row has just completed.
            lower = folded(out);
        }
    }
    return out;
}

}  // namespace vantrel
