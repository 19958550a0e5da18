#include "platform/linux/audio/FlitePronouncer.h"

#include "platform/Ascii.h"

#include <flite/flite.h>

#include <cctype>
#include <mutex>
#include <sstream>
#include <vector>

extern "C" cst_lexicon* cmu_lex_init(void);

namespace vantrel::platform::linux_audio {
namespace {

std::mutex& fliteMutex() {
    static std::mutex m;
    return m;
}

cst_lexicon* lexicon() {
    static cst_lexicon* lex = [] {
        flite_init();
        return cmu_lex_init();
    }();
    return lex;
}

// flite writes CMU phones in lower case with stress digits and uses "ax" for the schwa, which
// the recognizer's acoustic model calls AH; "pau" is a pause, not a phone.
std::string toRecognizerPhone(std::string phone) {
    while (!phone.empty() && std::isdigit(static_cast<unsigned char>(phone.back()))) phone.pop_back();
    if (phone == "pau" || phone.empty()) return {};
    if (phone == "ax") phone = "ah";
    for (auto& c : phone) c = asciiUpper(c);
    return phone;
}

bool isAcronym(const std::string& word) {
    if (word.size() < 2 || word.size() > 6) return false;
    for (char c : word)
        if (!std::isupper(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

FlitePronouncer::FlitePronouncer() {
    std::lock_guard lock(fliteMutex());
    lexicon();
}

std::optional<std::string> FlitePronouncer::lookup(const std::string& lowercaseWord, const char* partOfSpeech) {
    std::lock_guard lock(fliteMutex());
    cst_val* phones = lex_lookup(lexicon(), lowercaseWord.c_str(), partOfSpeech, nullptr);
    std::string out;
    for (const cst_val* v = phones; v; v = val_cdr(v)) {
        const std::string phone = toRecognizerPhone(val_string(val_car(v)));
        if (phone.empty()) continue;
        if (!out.empty()) out += ' ';
        out += phone;
    }
    delete_val(phones);
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> FlitePronouncer::spell(const std::string& word) {
    std::string out;
    for (char c : word) {
        // As nouns, letters are their names: "a" is EY, not the article's AH.
        auto letter = lookup(std::string(1, asciiLower(c)), "n");
        if (!letter) return std::nullopt;
        if (!out.empty()) out += ' ';
        out += *letter;
    }
    return out;
}

std::optional<std::string> FlitePronouncer::phones(const std::string& word) {
    // Acronyms are said letter by letter ("API" is "A P I"); other words through the lexicon,
    // hyphenated ones part by part.
    if (isAcronym(word)) return spell(word);
    std::string out;
    std::stringstream parts(word);
    for (std::string part; std::getline(parts, part, '-');) {
        std::string letters;
        for (char c : part)
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') letters += asciiLower(c);
        if (letters.empty()) continue;
        auto p = lookup(letters, nullptr);
        if (!p) continue;
        if (!out.empty()) out += ' ';
        out += *p;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace vantrel::platform::linux_audio
