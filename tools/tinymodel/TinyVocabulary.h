#pragma once

#include "tinymodel/TinyModel.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vantrel::tinymodel {

// llama.cpp's token types as stored in "tokenizer.ggml.token_type".
enum class TokenType : std::int32_t { normal = 1, unknown = 2, control = 3, byte = 6 };

// A SentencePiece-style vocabulary: the ChatML markers, all 256 byte-fallback tokens (so any UTF-8
// text gets through), the word-boundary piece and, for a scripted model, one piece per step of the
// answer. Piece texts are stored with spaces written as U+2581, as SentencePiece does.
struct TinyVocabulary {
    static constexpr std::int32_t kUnknown = 0;
    static constexpr std::int32_t kBegin = 1;
    static constexpr std::int32_t kImStart = 2;
    static constexpr std::int32_t kImEnd = 3;
    static constexpr std::int32_t kFirstByte = 4;
    static constexpr std::int32_t kSpace = kFirstByte + 256;

    std::vector<std::string> texts;
    std::vector<float> scores;
    std::vector<std::int32_t> types;
    std::vector<std::int32_t> extraIds;
    std::vector<std::int32_t> scriptIds;

    std::size_t size() const { return texts.size(); }
    bool isSpecial(std::int32_t id) const {
        const auto t = static_cast<TokenType>(types[static_cast<std::size_t>(id)]);
        return t == TokenType::control || t == TokenType::unknown;
    }
};

TinyVocabulary buildVocabulary(const TinyModelOptions& options);

// Cuts the answer into pieces whose texts are unique in the vocabulary: the scripted model's state
// is "which piece came last", so no two steps may share a token. Pieces may split a multi-byte
// character (the decoder must join the bytes again). No piece but the last ends in a line feed, so
// the tokenizer never turns the prompt's final "assistant\n" into a step of the answer.
std::vector<std::string> splitScript(const std::string& script, const std::set<std::string>& taken);

// SentencePiece's form of a text: every blank written as U+2581.
std::string escapeSpaces(const std::string& text);

}  // namespace vantrel::tinymodel
