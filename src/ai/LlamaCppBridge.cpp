/*
 * Runs a GGUF model through llama.cpp's C interface. The constructor loads the model, opens a
 * context and starts with a greedy sampler; the bridge owns these three as raw pointers. Text
 * becomes tokens in tokenize() or tokenizeConversation(), decode() feeds them to the context,
 * sample() picks the next token and tokenToPiece() turns it back into text. The context remembers
 * decoded tokens until clearMemory(). No method here takes a lock, so calls on one bridge must not
 * overlap.
 */
#include "ai/LlamaCppBridge.h"

#include "ai/LlamaCppError.h"
#include "app/Logger.h"
#include "platform/Platform.h"
#include "text/Unicode.h"

#include <llama.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace vantrel {
namespace {

// Size of the first attempt at a token's text; tokenBytes() retries with a larger buffer when a
// piece is longer.
constexpr int32_t kPieceBufferBytes = 32;
constexpr std::uint32_t kDefaultSeed = 4294967295u;  // llama.cpp draws a random seed for this value
// The sampler chain keeps the 40 likeliest tokens, then the smallest group that reaches 95 percent
// probability, then drops tokens with less than 5 percent of the best one's probability.
constexpr std::int32_t kTopK = 40;
constexpr float kTopP = 0.95f;
constexpr float kMinP = 0.05f;

// llama.cpp reports its progress on every load; only its errors are worth a log line.
void routeLlamaLog(ggml_log_level level, const char* text, void*) {
    if (level != GGML_LOG_LEVEL_ERROR || !text) return;
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    if (message.empty()) return;
    // An exception that left this function would unwind through llama.cpp, which calls it as a C
    // callback.
    try {
        Logger::log("[ERROR] llama.cpp: " + message, Logger::Category::llm, Logger::Type::Error);
    } catch (const std::exception&) {
        // No platform installed (a tool that uses the bridge on its own): nowhere to log.
    }
}

void initializeBackendOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Set before the backend starts, so that messages from its start-up are filtered too.
        llama_log_set(&routeLlamaLog, nullptr);
        llama_backend_init();
    });
}

std::int32_t activeProcessorCount() {
    int count = 0;
    try {
        count = platform::Platform::systemInfo().processorCount();
    } catch (const std::exception&) {
        count = 0;
    }
    // A failed query or a count of 0 still yields one thread.
    return std::max(count, 1);
}

std::string decodeLossy(const std::string& bytes) { return text::toUtf8(text::fromUtf8(bytes)); }

}  // namespace

// A constructor that throws never runs the destructor, so each failure below must free what was
// created before it.
LlamaCppBridge::LlamaCppBridge(const LlamaCppConfig& config) : modelPath_(config.modelPath), config_(config) {
    std::error_code ec;
    // An error while looking, such as a folder that may not be read, is also reported as a missing
    // file.
    if (!std::filesystem::exists(config.modelPath, ec)) throw LlamaCppError::fileNotFound(config.modelPath);
    initializeBackendOnce();

    llama_model_params modelParams = llama_model_default_params();
    modelParams.n_gpu_layers = config.useGpu ? config.gpuLayers : 0;
    // This llama.cpp names the mmap and mlock switches as one load mode.
    modelParams.load_mode = config.useMmap ? (config.useMlock ? LLAMA_LOAD_MODE_MMAP_MLOCK : LLAMA_LOAD_MODE_MMAP)
                                           : (config.useMlock ? LLAMA_LOAD_MODE_MLOCK : LLAMA_LOAD_MODE_NONE);
    model_ = llama_model_load_from_file(config.modelPath.c_str(), modelParams);
    if (!model_) throw LlamaCppError::modelLoadFailed("llama_model_load_from_file returned NULL");

    // The vocabulary belongs to the model and goes away with it, so it is never freed on its own.
    vocab_ = llama_model_get_vocab(model_);
    if (!vocab_) {
        llama_model_free(model_);
        throw LlamaCppError::modelLoadFailed("llama_model_get_vocab returned NULL");
    }

    llama_context_params contextParams = llama_context_default_params();
    // kvSize wins over contextSize when set: 8192 and 4096 open a context of 8192 tokens.
    contextParams.n_ctx = config.kvSize.value_or(config.contextSize);
    contextParams.n_seq_max = config.parallelSequences;
    // Zero or a negative setting means one thread per reported processor.
    const std::int32_t threads = config.threads > 0 ? config.threads : activeProcessorCount();
    contextParams.n_threads = threads;
    contextParams.n_threads_batch = threads;
    context_ = llama_init_from_model(model_, contextParams);
    if (!context_) {
        llama_model_free(model_);
        throw LlamaCppError::contextInitFailed("llama_init_from_model returned NULL");
    }

    sampler_ = llama_sampler_init_greedy();
    if (!sampler_) {
        llama_free(context_);
        llama_model_free(model_);
        throw LlamaCppError::samplerFailed("llama_sampler_init_greedy returned NULL");
    }
}

// llama.cpp polls the check while it computes and stops when it returns true. It keeps the address
// of this bridge, so the object must stay in place, and the check must not be replaced during a
// decode. An empty function removes the callback.
void LlamaCppBridge::setAbortCheck(std::function<bool()> check) {
    abortCheck_ = std::move(check);
    if (!context_) return;
    if (abortCheck_)
        llama_set_abort_callback(context_, [](void* data) { return static_cast<LlamaCppBridge*>(data)->abortCheck_(); },
                                 this);
    else
        llama_set_abort_callback(context_, nullptr, nullptr);
}

LlamaCppBridge::~LlamaCppBridge() {
    // Null after a configureSampler() that threw.
    if (sampler_) llama_sampler_free(sampler_);
    // The context uses the model, so it has to go first.
    llama_free(context_);
    llama_model_free(model_);
}

void LlamaCppBridge::configureSampler(float temperature) {
    if (sampler_) {
        llama_sampler_free(sampler_);
        // Cleared at once: if a step below throws, the destructor must not free the old sampler a
        // second time.
        sampler_ = nullptr;
    }
    // Greedy sampling takes the likeliest token each time, so it needs neither the filters nor a
    // random seed.
    if (temperature <= 0.0f) {
        sampler_ = llama_sampler_init_greedy();
        if (!sampler_) throw LlamaCppError::samplerFailed("llama_sampler_init_greedy returned NULL");
        return;
    }
    llama_sampler_chain_params chainParams = llama_sampler_chain_default_params();
    chainParams.no_perf = true;
    llama_sampler* chain = llama_sampler_chain_init(chainParams);
    if (!chain) throw LlamaCppError::samplerFailed("llama_sampler_chain_init returned NULL");

    struct Stage {
        llama_sampler* sampler;
        const char* failure;
    };
    // The stages are created together and checked one by one. Their order matters: the filters
    // narrow the candidates, the temperature reshapes the rest, and the last stage draws a token.
    const Stage stages[] = {
        {llama_sampler_init_top_k(kTopK), "llama_sampler_init_top_k returned NULL"},
        {llama_sampler_init_top_p(kTopP, 1), "llama_sampler_init_top_p returned NULL"},
        {llama_sampler_init_min_p(kMinP, 1), "llama_sampler_init_min_p returned NULL"},
        {llama_sampler_init_temp(temperature), "llama_sampler_init_temp returned NULL"},
        {llama_sampler_init_dist(kDefaultSeed), "llama_sampler_init_dist returned NULL"},
    };
    for (std::size_t i = 0; i < std::size(stages); ++i) {
        if (!stages[i].sampler) {
            // Freeing the chain also frees the stages already added to it. If stage 2 is null,
            // stages 0 and 1 go with the chain, and the loop frees 3 and 4, which nobody owns yet.
            llama_sampler_free(chain);
            for (std::size_t j = i + 1; j < std::size(stages); ++j)
                if (stages[j].sampler) llama_sampler_free(stages[j].sampler);
            throw LlamaCppError::samplerFailed(stages[i].failure);
        }
        llama_sampler_chain_add(chain, stages[i].sampler);
    }
    sampler_ = chain;
}

// Zero for a greedy sampler or none, five after configureSampler() with a positive temperature.
// The name is compared first because the chain call is valid only on a chain.
int LlamaCppBridge::samplerStageCount() const {
    if (!sampler_ || std::strcmp(llama_sampler_name(sampler_), "chain") != 0) return 0;
    return llama_sampler_chain_n(sampler_);
}

std::vector<LlamaToken> LlamaCppBridge::tokenize(const std::string& text, bool addSpecial, bool parseSpecial) const {
    // Room for one token per byte plus a few special ones: 100 bytes of text get 108 slots.
    // llama_tokenize returns a negative number when the slots run out.
    const std::int32_t capacity = static_cast<std::int32_t>(text.size()) + 8;
    std::vector<LlamaToken> tokens(static_cast<std::size_t>(capacity), 0);
    const std::int32_t n = llama_tokenize(vocab_, text.data(), static_cast<std::int32_t>(text.size()), tokens.data(),
                                          capacity, addSpecial, parseSpecial);
    if (n < 0) throw LlamaCppError::tokenizationFailed("llama_tokenize returned " + std::to_string(n));
    tokens.resize(static_cast<std::size_t>(n));
    return tokens;
}

std::string LlamaCppBridge::tokenBytes(LlamaToken token, bool special) const {
    char buffer[kPieceBufferBytes] = {};
    const std::int32_t n = llama_token_to_piece(vocab_, token, buffer, kPieceBufferBytes, 0, special);
    if (n >= 0) return std::string(buffer, static_cast<std::size_t>(n));
    // A negative result is the size needed: -40 leads to a buffer of 41 bytes and a second call,
    // whose result is cut to 40.
    std::string larger(static_cast<std::size_t>(-n) + 1, '\0');
    const std::int32_t m =
        llama_token_to_piece(vocab_, token, larger.data(), static_cast<std::int32_t>(larger.size()), 0, special);
    larger.resize(static_cast<std::size_t>(std::clamp(m, 0, -n)));
    return larger;
}

std::string LlamaCppBridge::tokenToPiece(LlamaToken token, bool special) const {
    std::string bytes = tokenBytes(token, special);
    // The piece ends at its first NUL byte, as a C string would.
    if (const auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
    // A character split over two tokens cannot be decoded from either piece alone; tokenBytes()
    // gives the raw bytes for a caller that joins them first.
    return decodeLossy(bytes);
}

std::optional<std::string> LlamaCppBridge::applyChatTemplate(const std::vector<ChatMessage>& messages,
                                                             bool addAssistant) const {
    if (messages.empty()) return std::nullopt;
    std::vector<llama_chat_message> chat;
    chat.reserve(messages.size());
    // These entries only point into the caller's messages, which must stay unchanged until the
    // template has been applied.
    for (const auto& m : messages) chat.push_back({m.role.c_str(), m.content.c_str()});

    auto apply = [&](const char* tmpl) -> std::optional<std::string> {
        // The first call only measures. For a result of 120 the buffer gets 121 zeroed bytes, so
        // the text written by the second call ends in a NUL.
        const std::int32_t needed = llama_chat_apply_template(tmpl, chat.data(), chat.size(), addAssistant, nullptr, 0);
        if (needed < 0) return std::nullopt;
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1, '\0');
        const std::int32_t written =
            llama_chat_apply_template(tmpl, chat.data(), chat.size(), addAssistant, buffer.data(), needed + 1);
        if (written < 0) return std::nullopt;
        return decodeLossy(std::string(buffer.data()));
    };
    // The model's own template when llama.cpp can apply it, ChatML (a null template) otherwise.
    if (const char* own = llama_model_chat_template(model_, nullptr)) {
        if (auto text = apply(own)) return text;
    }
    return apply(nullptr);
}

std::optional<std::vector<LlamaToken>> LlamaCppBridge::tokenizeConversation(const std::vector<ChatMessage>& messages,
                                                                              bool addAssistant) const {
    // Render the template around stand-ins for the contents, then tokenise the template's text with
    // special-token parsing and each content without it. The stand-ins are control characters the
    // templates pass through untouched.
    std::vector<ChatMessage> standIns = messages;
    std::vector<std::string> markers;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // The closing control character keeps marker 1 from matching inside marker 10.
        markers.push_back("\x1E" "vantrel-message-" + std::to_string(i) + "\x1E");
        standIns[i].content = markers.back();
    }
    const auto rendered = applyChatTemplate(standIns, addAssistant);
    if (!rendered) return std::nullopt;

    std::vector<LlamaToken> tokens;
    auto append = [&](const std::string& text, bool parseSpecial) {
        if (text.empty()) return;
        // Special tokens are not added here, since each call handles only a fragment; the ones
        // wanted come from the template's text.
        const auto part = tokenize(text, false, parseSpecial);
        tokens.insert(tokens.end(), part.begin(), part.end());
    };
    std::size_t pos = 0;
    std::vector<bool> placed(messages.size(), false);
    for (;;) {
        std::size_t next = std::string::npos;
        std::size_t which = 0;
        for (std::size_t i = 0; i < markers.size(); ++i) {
            const std::size_t at = rendered->find(markers[i], pos);
            // Picks the marker nearest to pos, so contents follow the template's order and not the
            // list's. A marker not found yields npos, which is never smaller than next.
            if (at < next) {
                next = at;
                which = i;
            }
        }
        if (next == std::string::npos) break;
        append(rendered->substr(pos, next - pos), true);
        append(messages[which].content, false);
        pos = next + markers[which].size();
        placed[which] = true;
    }
    // A template that dropped a message would silently lose what the user said.
    if (std::find(placed.begin(), placed.end(), false) != placed.end()) return std::nullopt;
    // What follows the last marker, including the opening of the assistant's turn when
    // addAssistant asked for it.
    append(rendered->substr(pos), true);
    return tokens;
}

// The flag also clears the stored data, not just the record of which positions are in use.
void LlamaCppBridge::clearMemory() { llama_memory_clear(llama_get_memory(context_), true); }

std::int32_t LlamaCppBridge::decode(const LlamaToken* tokens, std::int32_t count) {
    // The batch points at the caller's array without copying it, and llama.cpp continues from the
    // positions already in memory. Its status is returned as is: 0 means success.
    return llama_decode(context_, llama_batch_get_one(const_cast<LlamaToken*>(tokens), count));
}

// Index -1 reads the output of the last token decoded, so a successful decode() must come first.
LlamaToken LlamaCppBridge::sample() { return llama_sampler_sample(sampler_, context_, -1); }

void LlamaCppBridge::accept(LlamaToken token) { llama_sampler_accept(sampler_, token); }

std::int32_t LlamaCppBridge::memoryTokenCount() const {
    // The highest position counts from 0 and is -1 for an empty memory: positions 0 to 99 give 100
    // tokens, none gives 0. Only sequence 0 is looked at.
    return llama_memory_seq_pos_max(llama_get_memory(context_), 0) + 1;
}

bool LlamaCppBridge::isEndOfGeneration(LlamaToken token) const { return llama_vocab_is_eog(vocab_, token); }
std::int32_t LlamaCppBridge::vocabularySize() const { return llama_vocab_n_tokens(vocab_); }
// Asks the context and not the configuration, because llama.cpp may adjust the size it was given.
std::uint32_t LlamaCppBridge::contextLength() const { return llama_n_ctx(context_); }
std::int32_t LlamaCppBridge::threadCount() const { return llama_n_threads(context_); }
std::int32_t LlamaCppBridge::batchThreadCount() const { return llama_n_threads_batch(context_); }

}  // namespace vantrel
