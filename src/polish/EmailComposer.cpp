/*
 * Lays out dictated text as an email draft. The text is split into sentences: the first supplies
 * the subject and opens the body, after an added greeting if it has none, and the rest follow one
 * per line. Sentences with request phrases are repeated in an action list when there are enough of
 * them, and a closing is added unless the last sentence holds a sign-off word. Matching uses fixed
 * English word lists.
 */
#include "polish/EmailComposer.h"

#include "polish/PolishUtilities.h"
#include "text/Unicode.h"
#include "text/Whitespace.h"
#include "text/Words.h"

#include <array>
#include <vector>

namespace vantrel {
namespace {

// The short words carry their space so that "history" does not pass for "hi".
constexpr std::array<std::string_view, 7> kGreetingPrefixes{
    "hi ", "hello ", "hey ", "dear ", "good morning", "good afternoon", "good evening",
};
// The comma is required: "Hi Anna, the report is ready" loses its greeting in the subject, while
// the same words without a comma keep it.
constexpr std::string_view kGreetingPattern =
    R"(^(hi|hello|hey|dear|good morning|good afternoon|good evening)\s+[^,]+,\s*)";
constexpr std::string_view kOpenerPattern =
    R"(^(I wanted to |I want to |I'd like to |I would like to |This is about |It's about ))";
constexpr std::array<std::string_view, 5> kRequestPhrases{"please", "could you", "i need you to", "can you", "would you"};
constexpr std::array<std::string_view, 4> kSignOffWords{"best", "regards", "thanks", "cheers"};

constexpr std::int32_t kMaxSubjectLength = 80;
constexpr std::int32_t kShortenedSubjectBudget = 78;

std::string subjectFrom(const std::string& first, bool hasGreeting) {
    std::string source = first;
    if (hasGreeting) {
        auto greeting = Regex::cached(kGreetingPattern, kRegexCaseInsensitive);
        const icu::UnicodeString u = text::fromUtf8(first);
        if (greeting)
            if (auto m = greeting->firstMatch(u)) {
                const std::string rest = text::trimmed(text::toUtf8(icu::UnicodeString(u, m->end)));
                // A greeting with nothing after it stays as the source, so the subject is not left
                // empty.
                if (!rest.empty()) source = rest;
            }
    }
    if (!source.empty() && source.back() == '.') source.pop_back();
    if (auto opener = Regex::cached(kOpenerPattern)) {
        const icu::UnicodeString u = text::fromUtf8(source);
        if (auto m = opener->firstMatch(u); m && m->start == 0) source = text::toUtf8(icu::UnicodeString(u, m->end));
    }
    if (text::trimmed(source).empty()) return "Update";

    const std::vector<std::string> words = text::spaceWords(source);
    std::string subject;
    for (const auto& w : words) {
        if (!subject.empty()) subject += ' ';
        subject += w;
    }
    subject = text::toUtf8(text::uppercasedFirstCharacter(text::fromUtf8(subject)));
    if (text::graphemeCount(text::fromUtf8(subject)) <= kMaxSubjectLength) return subject;

    std::string shortened;
    std::int32_t total = 0;
    for (const auto& w : text::spaceWords(subject)) {
        // The added 1 is the space after each word. Words kept total at most 77, which is 76 once
        // joined, so with the three dots the subject is at most 79 long.
        total += text::graphemeCount(text::fromUtf8(w)) + 1;
        if (total >= kShortenedSubjectBudget) break;
        if (!shortened.empty()) shortened += ' ';
        shortened += w;
    }
    return shortened + "...";
}

// A sentence as a line: its text and end punctuation.
std::string line(const Sentence& s) {
    return text::trimmedHorizontalWhitespace(s.text) + s.delimiter;
}

// An action item drops a full stop but keeps a question or exclamation mark.
std::string actionItem(const Sentence& s) {
    std::string item = "- " + text::trimmedHorizontalWhitespace(s.text);
    // A delimiter with a full stop anywhere in it, such as "...", is dropped whole.
    if (s.delimiter != "." && s.delimiter.find('.') == std::string::npos) item += s.delimiter;
    return item;
}

}  // namespace

int countRequestPhrases(std::string_view sentence) {
    const std::string l = text::lowercased(sentence);
    int count = 0;
    // Each phrase counts once per sentence however often it is said: "could you please" gives 2,
    // "please, please" gives 1.
    for (std::string_view phrase : kRequestPhrases)
        if (l.find(phrase) != std::string::npos) ++count;
    return count;
}

std::string composeEmail(std::string_view input) {
    const std::string trimmed = text::trimmed(input);
    std::vector<Sentence> sentences = splitSentences(trimmed);
    if (sentences.empty()) return trimmed;

    const std::string first = text::trimmedHorizontalWhitespace(sentences.front().text);
    const std::string firstLower = text::lowercased(first);
    bool hasGreeting = false;
    for (std::string_view prefix : kGreetingPrefixes)
        if (firstLower.starts_with(prefix)) hasGreeting = true;

    std::vector<std::string> lines;
    lines.push_back("Subject: " + subjectFrom(first, hasGreeting));
    lines.emplace_back();
    if (!hasGreeting) {
        lines.emplace_back("Hi,");
        lines.emplace_back();
    }
    lines.push_back(line(sentences.front()));
    lines.emplace_back();
    for (std::size_t i = 1; i < sentences.size(); ++i)
        if (!text::trimmedHorizontalWhitespace(sentences[i].text).empty()) lines.push_back(line(sentences[i]));

    // These point into the sentence list, which must not change while they are in use.
    std::vector<const Sentence*> requests;
    int phraseSum = 0;
    for (const auto& s : sentences) {
        const int n = countRequestPhrases(s.text);
        phraseSum += n;
        if (n > 0) requests.push_back(&s);
    }
    // One empty line between blocks, also when the body had no further sentences.
    auto blankLine = [&] {
        // Reading the last line relies on the subject having been pushed already.
        if (!lines.back().empty()) lines.emplace_back();
    };
    // One sentence can be enough: "Could you please send it" holds two phrases. Listed sentences
    // also stay in the body.
    if (requests.size() >= 2 || phraseSum >= 2) {
        blankLine();
        lines.emplace_back("Action Items:");
        for (const Sentence* s : requests) lines.push_back(actionItem(*s));
    }

    blankLine();
    const std::string last = text::lowercased(sentences.back().text);
    bool signedOff = false;
    for (std::string_view word : kSignOffWords)
        if (last.find(word) != std::string::npos) signedOff = true;
    if (!signedOff) lines.emplace_back("Best regards");

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace vantrel
