/*
 * Builds the token table of a tiny test model. buildVocabulary appends tokens in a fixed order, so
 * a token's id is its position in the parallel vectors. A set of the escaped texts already used
 * passes from the built-in tokens to the extras, then to splitScript and the padding, which keeps
 * texts unique.
 */
#include "tinymodel/TinyVocabulary.h"

#include <cstdio>
#include <stdexcept>

namespace vantrel::tinymodel {
namespace {

constexpr std::size_t kPieceBytes = 3;
constexpr const char* kWordBoundary = "\xE2\x96\x81";  // U+2581

// The ends of ChatML prompt segments a piece must never be mistaken for.
constexpr const char* kPromptTails[] = {"assistant\n", "user\n", "system\n", "\n"};

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test comes first because the unsigned subtraction would wrap for a tail longer than
    // s.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// True when the whole piece is a suffix of a prompt tail: "nt\n" collides through "assistant\n",
// while "ok\n" does not.
bool collidesWithPromptTail(const std::string& piece) {
    if (piece.empty() || piece.back() != '\n') return false;
    for (const char* tail : kPromptTails)
        if (endsWith(tail, piece)) return true;
    return false;
}

}  // namespace

std::string escapeSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            out += kWordBoundary;
        else
            out += c;
    }
    return out;
}

// Cuts greedily from the left, starting at three bytes and growing a piece until it is usable. An
// empty script gives no pieces.
std::vector<std::string> splitScript(const std::string& script, const std::set<std::string>& taken) {
    if (script.find(kWordBoundary) != std::string::npos)
        throw std::runtime_error("the script may not contain U+2581, which the vocabulary reserves for blanks");
    std::vector<std::string> pieces;
    std::set<std::string> used = taken;
    std::size_t pos = 0;
    while (pos < script.size()) {
        std::size_t len = std::min(kPieceBytes, script.size() - pos);
        auto unusable = [&](std::size_t n) {
            const std::string piece = script.substr(pos, n);
            return used.count(escapeSpaces(piece)) > 0 ||
                   (pos + n < script.size() && piece.back() == '\n');
        };
        while (pos + len < script.size() && unusable(len)) ++len;
        pieces.push_back(script.substr(pos, len));
        pos += len;
        // A last piece that cannot stand alone joins the one before it until it can.
        while (pos == script.size() && pieces.size() > 1 &&
               (used.count(escapeSpaces(pieces.back())) > 0 || collidesWithPromptTail(pieces.back()))) {
            std::string last = pieces.back();
            pieces.pop_back();
            // The shorter piece no longer exists once merged, so its text is released before the
            // joined one is checked.
            used.erase(escapeSpaces(pieces.back()));
            pieces.back() += last;
        }
        // With one piece left there is nothing to merge with, so the script as a whole is refused.
        if (pieces.size() == 1 && pos == script.size() &&
            (used.count(escapeSpaces(pieces.back())) > 0 || collidesWithPromptTail(pieces.back())))
            throw std::runtime_error("the script \"" + script + "\" cannot be told apart from the prompt's own tokens");
        used.insert(escapeSpaces(pieces.back()));
    }
    return pieces;
}

TinyVocabulary buildVocabulary(const TinyModelOptions& options) {
    TinyVocabulary v;
    auto add = [&](std::string text, TokenType type) {
        v.texts.push_back(std::move(text));
        v.scores.push_back(0.0f);
        v.types.push_back(static_cast<std::int32_t>(type));
        return static_cast<std::int32_t>(v.texts.size() - 1);
    };
    // These calls must keep the order of the id constants in TinyVocabulary: byte b gets id 4 + b,
    // so "<0x0A>" is 14, and the word boundary gets 260.
    add("<unk>", TokenType::unknown);
    add("<s>", TokenType::control);
    add("<|im_start|>", TokenType::control);
    add("<|im_end|>", TokenType::control);
    for (int b = 0; b < 256; ++b) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", b);
        add(name, TokenType::byte);
    }
    add(kWordBoundary, TokenType::normal);

    std::set<std::string> taken(v.texts.begin(), v.texts.end());
    for (const auto& extra : options.extraTokens) {
        const std::string text = escapeSpaces(extra);
        // Built-in texts count as duplicates too: an extra token of a single blank escapes to the
        // word boundary and throws.
        if (!taken.insert(text).second) throw std::runtime_error("duplicate extra token: " + extra);
        v.extraIds.push_back(add(text, TokenType::normal));
    }
    if (options.script) {
        for (const auto& piece : splitScript(*options.script, taken)) {
            const std::string text = escapeSpaces(piece);
            taken.insert(text);
            v.scriptIds.push_back(add(text, TokenType::normal));
        }
    }
    for (std::uint32_t i = 0; i < options.paddingTokens; ++i) {
        std::string text = "<pad" + std::to_string(i) + ">";
        // A padding name already in use is skipped, so fewer than paddingTokens may be added.
        if (taken.insert(text).second) add(std::move(text), TokenType::normal);
    }
    return v;
}

}  // namespace vantrel::tinymodel
