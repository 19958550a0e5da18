#pragma once

#include "ai/LlamaCppConfig.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// llama.cpp's objects stay opaque to the bridge's users: only the bridge's source includes <llama.h>.
struct llama_model;
struct llama_context;
struct llama_vocab;
struct llama_sampler;

namespace vantrel {

// llama.cpp's token id (its LlamaToken).
using LlamaToken = std::int32_t;

struct ChatMessage {
    std::string role;
    std::string content;
};

// The owner of one loaded GGUF model: model, vocabulary, one context and one sampler, all freed
// together when the bridge goes. Not thread-safe: the owner serialises every call on the context
// or the sampler (the local model service runs them on its queue). Creation and destruction may
// happen on another thread than use, never at the same time as it.
class LlamaCppBridge {
public:
    // Loads the model and creates its context and a greedy sampler; throws LlamaCppError.
    explicit LlamaCppBridge(const LlamaCppConfig& config);
    ~LlamaCppBridge();
    LlamaCppBridge(const LlamaCppBridge&) = delete;
    LlamaCppBridge& operator=(const LlamaCppBridge&) = delete;

    // Temperature <= 0: greedy; otherwise top-k 40, top-p 0.95, min-p 0.05, the temperature and a
    // randomly seeded distribution. Throws LlamaCppError (samplerFailed); the sampler is then empty.
    void configureSampler(float temperature);

    // Throws LlamaCppError (tokenizationFailed).
    std::vector<LlamaToken> tokenize(const std::string& text, bool addSpecial, bool parseSpecial) const;
    // The token's text as UTF-8; a piece that is only part of a character gives U+FFFD.
    std::string tokenToPiece(LlamaToken token, bool special) const;
    // The token's raw bytes, which may end inside a multi-byte character: generation joins these
    // and decodes the whole answer once.
    std::string tokenBytes(LlamaToken token, bool special) const;

    // The conversation in the model's own chat template (ChatML when the model has none, or one
    // llama.cpp cannot apply); absent on failure or for an empty list.
    std::optional<std::string> applyChatTemplate(const std::vector<ChatMessage>& messages, bool addAssistant) const;
    // The templated conversation as tokens. Only the template's own text is parsed for special
    // tokens; the messages' contents are tokenised as plain text, so a pasted "<|im_end|>" stays
    // text. Absent when the template cannot be applied; throws LlamaCppError when tokenising fails.
    std::optional<std::vector<LlamaToken>> tokenizeConversation(const std::vector<ChatMessage>& messages,
                                                                 bool addAssistant) const;

    // While set, a decode in progress stops (returning 2, llama.cpp's "aborted") as soon as the check
    // answers true, between two steps of the model's computation. Empty: never stops. Set it only
    // between decodes.
    void setAbortCheck(std::function<bool()> check);

    // Context and sampler operations (serialise them).
    void clearMemory();
    std::int32_t decode(const LlamaToken* tokens, std::int32_t count);
    LlamaToken sample();
    void accept(LlamaToken token);
    // Tokens the context currently holds (positions of sequence 0).
    std::int32_t memoryTokenCount() const;

    bool isEndOfGeneration(LlamaToken token) const;
    std::int32_t vocabularySize() const;
    std::uint32_t contextLength() const;
    std::int32_t threadCount() const;
    std::int32_t batchThreadCount() const;
    bool hasSampler() const { return sampler_ != nullptr; }
    // The sampler chain's length; 0 for a single sampler.
    int samplerStageCount() const;

    const std::string& modelPath() const { return modelPath_; }
    const LlamaCppConfig& config() const { return config_; }

private:
    llama_model* model_ = nullptr;
    llama_context* context_ = nullptr;
    const llama_vocab* vocab_ = nullptr;
    llama_sampler* sampler_ = nullptr;
    std::string modelPath_;
    LlamaCppConfig config_;
    std::function<bool()> abortCheck_;
};

}  // namespace vantrel
