/*
 * Generates a small llama-architecture GGUF model from a set of options: a vocabulary, its
 * metadata and weights that are computed, not trained. The constructor settles the sizes,
 * planTensors pairs each tensor's shape with a function that makes its rows, and write describes
 * those tensors in the header before streaming their data in the same order. With a script the
 * weights form a small state machine that recites it; without one they are random draws. The
 * random fillers share one generator, so the order of tensors and rows decides the bytes a seed
 * gives.
 */
#include "tinymodel/PartialFile.h"
#include "tinymodel/TinyModel.h"
#include "tinymodel/TinyVocabulary.h"

#include <ggml.h>
#include <gguf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::tinymodel {
namespace {

// How the weights of one matrix row are made: the row's index and a span to fill.
using RowFiller = std::function<void(std::int64_t row, float* out, std::int64_t width)>;

// One tensor still to be generated. The order of these in the plan is also the order of the tensor
// descriptions and of the data in the file, so the three cannot be rearranged separately.
struct TensorPlan {
    std::string name;
    std::int64_t width;  // ne[0]: inputs per row
    std::int64_t rows;   // ne[1]; 1 for vectors
    bool quantizable;    // norms stay F32 whatever the model's type
    // Called once per row, in rising order from 0; a random filler advances the shared generator,
    // so calling it twice or out of order would change the weights.
    RowFiller fill;
};

// Gives the storage type of the quantizable tensors only; write picks F32 for the rest.
ggml_type ggmlType(WeightType t) {
    switch (t) {
        case WeightType::f32: return GGML_TYPE_F32;
        case WeightType::f16: return GGML_TYPE_F16;
        case WeightType::q8_0: return GGML_TYPE_Q8_0;
        case WeightType::q4_k: return GGML_TYPE_Q4_K;
    }
    return GGML_TYPE_F32;
}

// Labels the file as a whole in its metadata, while each tensor description carries its own type.
// It must be kept in step with ggmlType when a weight type is added.
std::uint32_t fileTypeCode(WeightType t) {
    switch (t) {
        case WeightType::f32: return 0;    // all F32
        case WeightType::f16: return 1;    // mostly F16
        case WeightType::q8_0: return 7;   // mostly Q8_0
        case WeightType::q4_k: return 15;  // mostly Q4_K_M
    }
    return 0;
}

// Lets unique_ptr own the C handle, so it is freed as well when a later step throws.
struct GgufDeleter {
    void operator()(gguf_context* c) const { gguf_free(c); }
};
struct GgmlDeleter {
    void operator()(ggml_context* c) const { ggml_free(c); }
};

// Makes one file per object: write appends to plans_ and advances rng_, so a second call would
// list every tensor twice.
class Writer {
public:
    // The vocabulary comes first because the number of script tokens can raise the embedding
    // length. The checks then run on the raised value, before anything is created on disk.
    Writer(const TinyModelOptions& options) : options_(options), vocab_(buildVocabulary(options)), rng_(options.seed) {
        // One state for each step of the answer, plus state 0 for everything before it.
        const std::size_t states = vocab_.scriptIds.size() + 1;
        embd_ = options.embeddingLength;
        if (options.script) {
            // One embedding dimension per state of the answer.
            embd_ = std::max<std::uint32_t>(embd_, static_cast<std::uint32_t>((states + 31) / 32 * 32));
        }
        if (options.headCount == 0 || embd_ % options.headCount != 0)
            throw std::runtime_error("the embedding length must be a multiple of the head count");
        const ggml_type type = ggmlType(options.weightType);
        // A quantized row must consist of whole blocks. Q4_K packs 256 values per block, so
        // lengths of 64 or 128 are refused with it. The feed-forward length counts too, being the
        // row width of ffn_down.
        if (embd_ % ggml_blck_size(type) != 0 || options.feedForwardLength % ggml_blck_size(type) != 0)
            throw std::runtime_error(
                "the embedding and feed-forward lengths must be multiples of the weight type's block");
    }

    TinyModelInfo write(const std::filesystem::path& out) {
        planTensors();
        std::unique_ptr<gguf_context, GgufDeleter> gguf(gguf_init_empty());
        setMetadata(gguf.get());

        // Tensor descriptions only: the data is generated and streamed row block by row block,
        // so even a benchmark-sized model never sits in memory whole.
        ggml_init_params params{};
        // Room for the tensor descriptions with one to spare; it has to follow planTensors, which
        // fixes their number.
        params.mem_size = ggml_tensor_overhead() * (plans_.size() + 1);
        params.no_alloc = true;
        std::unique_ptr<ggml_context, GgmlDeleter> meta(ggml_init(params));
        std::vector<ggml_tensor*> tensors;
        for (const auto& plan : plans_) {
            const ggml_type type = plan.quantizable ? ggmlType(options_.weightType) : GGML_TYPE_F32;
            // Norms are described as one-dimensional vectors; matrices stay two-dimensional.
            ggml_tensor* t = plan.rows == 1 && !plan.quantizable
                                 ? ggml_new_tensor_1d(meta.get(), type, plan.width)
                                 : ggml_new_tensor_2d(meta.get(), type, plan.width, plan.rows);
            ggml_set_name(t, plan.name.c_str());
            // Offsets are laid out from the shapes and types given here, so the streaming below
            // must produce exactly these sizes in this order.
            gguf_add_tensor(gguf.get(), t);
            tensors.push_back(t);
        }

        // Opened only once the description is complete, so a failure up to here touches nothing on
        // disk. A throw after it lets the destructor remove the partial file.
        PartialFile file(out);
        std::vector<char> header(gguf_get_meta_size(gguf.get()));
        gguf_get_meta_data(gguf.get(), header.data());
        file.write(header.data(), header.size());
        const std::size_t alignment = gguf_get_alignment(gguf.get());
        for (std::size_t i = 0; i < plans_.size(); ++i) {
            const std::size_t written = streamTensor(file, plans_[i], tensors[i]->type);
            // Each tensor starts on an aligned offset, so the gap after the previous one is filled
            // with zeros. With an alignment of 32, 100 bytes become (100 + 31) / 32 * 32 = 128,
            // which adds 28.
            const std::size_t padded = (written + alignment - 1) / alignment * alignment;
            if (padded > written) {
                const std::vector<char> zeros(padded - written, 0);
                file.write(zeros.data(), zeros.size());
            }
        }
        file.commit();

        TinyModelInfo info;
        info.vocabularySize = static_cast<std::uint32_t>(vocab_.size());
        info.embeddingLength = embd_;
        info.endOfTurnToken = TinyVocabulary::kImEnd;
        info.extraTokenIds = vocab_.extraIds;
        info.scriptTokenIds = vocab_.scriptIds;
        // Has to come after commit, because until then the data sits under the partial name.
        info.fileSize = std::filesystem::file_size(out);
        return info;
    }

private:
    void setMetadata(gguf_context* g) {
        gguf_set_val_str(g, "general.architecture", "llama");
        gguf_set_val_str(g, "general.name", options_.name.c_str());
        gguf_set_val_u32(g, "general.file_type", fileTypeCode(options_.weightType));
        gguf_set_val_u32(g, "llama.context_length", options_.contextLength);
        gguf_set_val_u32(g, "llama.embedding_length", embd_);
        gguf_set_val_u32(g, "llama.block_count", options_.layerCount);
        gguf_set_val_u32(g, "llama.feed_forward_length", options_.feedForwardLength);
        gguf_set_val_u32(g, "llama.attention.head_count", options_.headCount);
        // Equal to the head count, so keys and values are as wide as queries; the square attn_k
        // and attn_v matrices in planTensors depend on it.
        gguf_set_val_u32(g, "llama.attention.head_count_kv", options_.headCount);
        // The width of one head, taken from the raised embedding length: 64 / 4 = 16 with the
        // defaults.
        gguf_set_val_u32(g, "llama.rope.dimension_count", embd_ / options_.headCount);
        gguf_set_val_f32(g, "llama.rope.freq_base", 10000.0f);
        gguf_set_val_f32(g, "llama.attention.layer_norm_rms_epsilon", 1e-5f);
        gguf_set_val_u32(g, "llama.vocab_size", static_cast<std::uint32_t>(vocab_.size()));

        gguf_set_val_str(g, "tokenizer.ggml.model", "llama");
        // Pointers into vocab_.texts, which must not change while they are in use. Texts, scores
        // and types are parallel arrays indexed by token id, as are the rows of the embedding and
        // output matrices.
        std::vector<const char*> texts;
        for (const auto& t : vocab_.texts) texts.push_back(t.c_str());
        gguf_set_arr_str(g, "tokenizer.ggml.tokens", texts.data(), texts.size());
        gguf_set_arr_data(g, "tokenizer.ggml.scores", GGUF_TYPE_FLOAT32, vocab_.scores.data(), vocab_.scores.size());
        gguf_set_arr_data(g, "tokenizer.ggml.token_type", GGUF_TYPE_INT32, vocab_.types.data(), vocab_.types.size());
        gguf_set_val_u32(g, "tokenizer.ggml.unknown_token_id", TinyVocabulary::kUnknown);
        gguf_set_val_u32(g, "tokenizer.ggml.bos_token_id", TinyVocabulary::kBegin);
        gguf_set_val_u32(g, "tokenizer.ggml.eos_token_id", TinyVocabulary::kImEnd);
        gguf_set_val_u32(g, "tokenizer.ggml.eot_token_id", TinyVocabulary::kImEnd);
        gguf_set_val_bool(g, "tokenizer.ggml.add_bos_token", false);
        gguf_set_val_bool(g, "tokenizer.ggml.add_eos_token", false);
        gguf_set_val_bool(g, "tokenizer.ggml.add_space_prefix", false);
        gguf_set_val_str(g, "tokenizer.chat_template", kChatMLTemplate);
    }

    // In a scripted model all attention and feed-forward matrices are zero, so each layer adds
    // nothing and the token's one-hot embedding reaches the output norm unchanged. Such a model
    // draws nothing from rng_ for its weights.
    void planTensors() {
        const std::int64_t n = embd_;
        const std::int64_t ff = options_.feedForwardLength;
        const std::int64_t vocab = static_cast<std::int64_t>(vocab_.size());
        const bool scripted = options_.script.has_value();
        auto ones = [](std::int64_t, float* out, std::int64_t w) { std::fill(out, out + w, 1.0f); };
        auto zeros = [](std::int64_t, float* out, std::int64_t w) { std::fill(out, out + w, 0.0f); };
        // Random rows; `keepFirstRowZero` keeps embedding dimension 0 untouched by the layers (see
        // outputRow for why).
        auto random = [this](double stddev, bool keepFirstRowZero) {
            return [this, stddev, keepFirstRowZero](std::int64_t row, float* out, std::int64_t w) {
                std::normal_distribution<float> dist(0.0f, static_cast<float>(stddev));
                for (std::int64_t i = 0; i < w; ++i) out[i] = dist(rng_);
                // Row i of a matrix produces output dimension i, so clearing row 0 stops the layer
                // from adding to dimension 0. Only attn_output and ffn_down need it, as their
                // results are what is added to the hidden state.
                if (keepFirstRowZero && row == 0) std::fill(out, out + w, 0.0f);
            };
        };

        plans_.push_back(
            {"token_embd.weight", n, vocab, true, [this, scripted](std::int64_t row, float* out, std::int64_t w) {
                 std::fill(out, out + w, 0.0f);
                 if (scripted) {
                     out[stateOf(static_cast<std::int32_t>(row))] = 1.0f;
                     return;
                 }
                 std::normal_distribution<float> dist(0.0f, 0.5f);
                 for (std::int64_t i = 1; i < w; ++i) out[i] = dist(rng_);
                 // The constant that outputRow relies on; the loop above leaves this dimension out
                 // of the random draws.
                 out[0] = 1.0f;
             }});
        for (std::uint32_t l = 0; l < options_.layerCount; ++l) {
            const std::string p = "blk." + std::to_string(l) + ".";
            // One over the square root of the row width keeps a sum over that many inputs at about
            // the size of a single input: 0.125 for 64. ffn_down reads ff inputs and so has its
            // own scale.
            const double inScale = 1.0 / std::sqrt(static_cast<double>(n));
            const double ffScale = 1.0 / std::sqrt(static_cast<double>(ff));
            plans_.push_back({p + "attn_norm.weight", n, 1, false, ones});
            plans_.push_back({p + "attn_q.weight", n, n, true, scripted ? RowFiller(zeros) : random(inScale, false)});
            plans_.push_back({p + "attn_k.weight", n, n, true, scripted ? RowFiller(zeros) : random(inScale, false)});
            plans_.push_back({p + "attn_v.weight", n, n, true, scripted ? RowFiller(zeros) : random(inScale, false)});
            plans_.push_back(
                {p + "attn_output.weight", n, n, true, scripted ? RowFiller(zeros) : random(inScale, true)});
            plans_.push_back({p + "ffn_norm.weight", n, 1, false, ones});
            plans_.push_back(
                {p + "ffn_gate.weight", n, ff, true, scripted ? RowFiller(zeros) : random(inScale, false)});
            plans_.push_back({p + "ffn_up.weight", n, ff, true, scripted ? RowFiller(zeros) : random(inScale, false)});
            plans_.push_back({p + "ffn_down.weight", ff, n, true, scripted ? RowFiller(zeros) : random(ffScale, true)});
        }
        plans_.push_back({"output_norm.weight", n, 1, false, ones});
        plans_.push_back(
            {"output.weight", n, vocab, true, [this, scripted, n](std::int64_t row, float* out, std::int64_t w) {
                 outputRow(static_cast<std::int32_t>(row), out, w, scripted, n);
             }});
    }

    // Scripted: the state is the embedding dimension that is hot. Any token that is not a step of
    // the answer (the prompt's last token included) is state 0; step k is state k + 1.
    std::int64_t stateOf(std::int32_t token) const {
        const auto& ids = vocab_.scriptIds;
        for (std::size_t k = 0; k < ids.size(); ++k)
            if (ids[k] == token) return static_cast<std::int64_t>(k + 1);
        return 0;
    }

    void outputRow(std::int32_t token, float* out, std::int64_t w, bool scripted, std::int64_t n) {
        std::fill(out, out + w, 0.0f);
        if (scripted) {
            // Greedy decoding walks state 0 -> step 0 -> step 1 ... -> end of turn: the row of the
            // token that follows state s has a 1 at dimension s; every other logit is 0.
            const auto& ids = vocab_.scriptIds;
            // For steps with ids 40 and 41, row 40 is hot at dimension 0, row 41 at 1 and the end
            // of turn at 2. The prompt thus leads to 40, 40 to 41, and 41 to the end. Without any
            // steps the end of turn is hot at dimension 0 and comes at once.
            for (std::size_t k = 0; k < ids.size(); ++k)
                if (ids[k] == token) out[k] = 1.0f;
            if (token == TinyVocabulary::kImEnd) out[ids.size()] = 1.0f;
            return;
        }
        // Random: dimension 0 of the hidden state is the constant 1 of the embedding (the layers
        // never write to it), so after the final norm it is always positive. A strongly negative
        // weight there keeps the end-of-turn and the other special tokens out of every sample.
        if (vocab_.isSpecial(token)) {
            out[0] = -30.0f;
            return;
        }
        // The normalised hidden state has a length of about sqrt(n), so this spread gives logits
        // with a deviation near 2 at any width: 0.25 * 8 for n = 64. Dimension 0 stays zero for
        // ordinary tokens, so the constant does not shift them.
        std::normal_distribution<float> dist(0.0f, static_cast<float>(2.0 / std::sqrt(static_cast<double>(n))));
        for (std::int64_t i = 1; i < w; ++i) out[i] = dist(rng_);
    }

    // Generates, converts and writes at most 256 rows at a time, so 600 rows go out as 256, 256
    // and 88. Returns the byte count without padding, which the caller adds.
    std::size_t streamTensor(PartialFile& file, const TensorPlan& plan, ggml_type type) {
        constexpr std::int64_t kRowsPerBlock = 256;
        std::vector<float> rows;
        std::vector<char> converted;
        std::size_t written = 0;
        for (std::int64_t first = 0; first < plan.rows; first += kRowsPerBlock) {
            const std::int64_t count = std::min(kRowsPerBlock, plan.rows - first);
            rows.assign(static_cast<std::size_t>(count * plan.width), 0.0f);
            for (std::int64_t r = 0; r < count; ++r) plan.fill(first + r, rows.data() + r * plan.width, plan.width);
            // F32 rows are written straight from the generated buffer; the other types replace
            // both pointer and size below.
            const char* bytes = reinterpret_cast<const char*>(rows.data());
            std::size_t size = rows.size() * sizeof(float);
            if (type != GGML_TYPE_F32) {
                converted.resize(ggml_row_size(type, plan.width) * static_cast<std::size_t>(count));
                if (type == GGML_TYPE_F16)
                    ggml_fp32_to_fp16_row(rows.data(), reinterpret_cast<ggml_fp16_t*>(converted.data()),
                                          static_cast<std::int64_t>(rows.size()));
                else
                    ggml_quantize_chunk(type, rows.data(), converted.data(), 0, count, plan.width, nullptr);
                bytes = converted.data();
                size = converted.size();
            }
            file.write(bytes, size);
            written += size;
        }
        return written;
    }

    // A reference, so the caller's options must outlive the Writer.
    const TinyModelOptions& options_;
    TinyVocabulary vocab_;
    // Declared after vocab_ and used through `this` by the stored fillers, which ties them to this
    // object. Adding, dropping or moving a draw changes all random weights generated after it.
    std::mt19937 rng_;
    std::uint32_t embd_;
    std::vector<TensorPlan> plans_;
};

}  // namespace

// The temporary Writer lives until write returns, and `options` outlives it. Errors from the
// checks, the vocabulary or the file pass through to the caller.
TinyModelInfo writeTinyModel(const std::filesystem::path& out, const TinyModelOptions& options) {
    return Writer(options).write(out);
}

}  // namespace vantrel::tinymodel
