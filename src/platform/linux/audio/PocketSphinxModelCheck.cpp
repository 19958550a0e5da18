#include "platform/linux/audio/PocketSphinxModelCheck.h"

#include "platform/RegularFileRead.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::platform::linux_audio {
namespace {

namespace fs = std::filesystem;

// Far above any acoustic model file; a bound on what one look reads.
constexpr std::uintmax_t kMaxModelFileBytes = 1u << 30;
// The binary model definition starts "BMDF" in its writer's byte order; the library reads up to
// version 1.
constexpr std::uint32_t kBinaryMdefMark = 0x46444d42;
constexpr std::int64_t kNewestBinaryMdef = 1;
constexpr std::string_view kTextMdefVersion = "0.3";
// The counts a text model definition declares first, in their order.
constexpr std::string_view kTextMdefCounts[] = {"n_base",       "n_tri",           "n_state_map",
                                                "n_tied_state", "n_tied_ci_state", "n_tied_tmat"};
// Parameter files (means, variances, transition matrices, mixture weights) follow an "s3" text
// header with this mark in their writer's byte order.
constexpr std::string_view kParameterHeader = "s3\n";
constexpr std::uint32_t kParameterMark = 0x11223344;
// The library reads every string of a senone dump's header into a buffer of this size.
constexpr std::int64_t kMaxDumpString = 999;
constexpr std::int64_t kMaxFeatureStreams = 64;

using Damage = std::optional<std::string>;

std::uint32_t byteSwapped(std::uint32_t v) { return __builtin_bswap32(v); }

std::optional<std::int64_t> integer(std::string_view text) {
    std::int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
        const auto end = std::min(line.find_first_of(" \t\r", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

std::string cutShort(std::uint64_t declared, std::size_t held) {
    return "cut short: its header declares " + std::to_string(declared) + " bytes, the file holds " +
           std::to_string(held);
}

// The file is exactly as long as its header declares.
Damage lengthDeclared(std::uint64_t declared, std::size_t held) {
    if (declared > held) return cutShort(declared, held);
    if (declared < held)
        return "damaged: it holds " + std::to_string(held) + " bytes, its header declares " + std::to_string(declared);
    return std::nullopt;
}

// Reads over a file's bytes, in the byte order its writer used, never past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    void swapBytes() { swap_ = true; }
    std::size_t size() const { return bytes_.size(); }
    std::string_view bytes() const { return bytes_; }

    std::optional<std::uint32_t> word(std::uint64_t at) const {
        if (at + 4 > bytes_.size()) return std::nullopt;
        std::uint32_t v = 0;
        std::memcpy(&v, bytes_.data() + at, 4);
        return swap_ ? byteSwapped(v) : v;
    }
    // A count: a 32-bit integer that is not negative.
    std::optional<std::int64_t> count(std::uint64_t at) const {
        const auto w = word(at);
        if (!w || static_cast<std::int32_t>(*w) < 0) return std::nullopt;
        return static_cast<std::int32_t>(*w);
    }

private:
    std::string_view bytes_;
    bool swap_ = false;
};

// What the model definition declares that the other files must agree with.
struct Definition {
    std::int64_t senones = 0;
};

Damage checkBinaryDefinition(Reader r, Definition& definition) {
    if (*r.word(0) != kBinaryMdefMark) r.swapBytes();
    const auto version = r.count(4);
    if (!version || *version > kNewestBinaryMdef) return "a model definition of an unknown version";
    const auto headerLength = r.count(8);
    if (!headerLength) return "its header is damaged";
    std::uint64_t at = 12 + static_cast<std::uint64_t>(*headerLength);
    // Phones, phones with context, emitting states, senones without and with context, transition
    // matrices, senone sequences, context size, tree nodes, silence.
    std::int64_t n[10];
    for (int i = 0; i < 10; ++i) {
        const auto c = r.count(at + 4 * i);
        if (!c) return r.word(at + 4 * i) ? "its header is damaged" : cutShort(at + 40, r.size());
        n[i] = *c;
    }
    const auto [phones, allPhones, emitting, ciSenones, senones, matrices, sequences, context, nodes, silence] = n;
    if (phones < 1 || phones > 255 || allPhones < phones || senones < ciSenones || sequences < 1 || matrices < 1)
        return "its header declares impossible counts";
    at += 40;
    const std::uint64_t names = at;
    for (std::int64_t i = 0; i < phones; ++i) {
        const auto end = r.bytes().find('\0', at);
        if (end == std::string_view::npos) return "cut short in its phone names";
        at = end + 1;
    }
    at = names + ((at - names + 3) & ~std::uint64_t{3});
    at += 8 * static_cast<std::uint64_t>(nodes) + 12 * static_cast<std::uint64_t>(allPhones);
    // The states of every senone sequence: as many as the header implies, when each phone has the
    // same number (a heterogeneous model lists each sequence's length after them).
    const auto sequenceStates = r.count(at);
    if (!sequenceStates && r.word(at)) return "its header is damaged";
    if (sequenceStates && emitting > 0 && *sequenceStates != sequences * emitting)
        return "its senone sequences disagree with its header";
    const std::uint64_t states = static_cast<std::uint64_t>(sequenceStates.value_or(sequences * emitting));
    const std::uint64_t end = at + 4 + 2 * states + (emitting == 0 ? static_cast<std::uint64_t>(sequences) : 0);
    if (end > r.size()) return cutShort(end, r.size());
    definition.senones = senones;
    return std::nullopt;
}

// The text form: a version line, six counts, then one line per phone ("base left right position
// attribute matrix states... N").
Damage checkTextDefinition(std::string_view text, Definition& definition) {
    std::vector<std::int64_t> counts;
    std::int64_t phones = 0, stateMap = 0;
    bool versionSeen = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('\n', at), text.size());
        const auto line = words(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0].starts_with('#')) continue;
        if (!versionSeen) {
            if (line.size() != 1 || line[0] != kTextMdefVersion) return "not a model definition";
            versionSeen = true;
        } else if (counts.size() < std::size(kTextMdefCounts)) {
            const auto value = integer(line[0]);
            if (line.size() != 2 || line[1] != kTextMdefCounts[counts.size()] || !value || *value < 0)
                return "its header is damaged";
            counts.push_back(*value);
        } else {
            // Base, left, right, position, attribute, matrix, at least one state, and "N".
            if (line.size() < 8 || line.back() != "N") return "damaged at phone " + std::to_string(phones + 1);
            const auto matrix = integer(line[5]);
            if (!matrix || *matrix < 0 || *matrix >= counts[5]) return "damaged at phone " + std::to_string(phones + 1);
            for (std::size_t s = 6; s + 1 < line.size(); ++s) {
                const auto state = integer(line[s]);
                if (!state || *state < 0 || *state >= counts[3])
                    return "damaged at phone " + std::to_string(phones + 1);
            }
            ++phones;
            stateMap += static_cast<std::int64_t>(line.size()) - 6;  // its states and the end mark
        }
    }
    if (counts.size() < std::size(kTextMdefCounts)) return "cut short in its header";
    if (phones != counts[0] + counts[1] || stateMap != counts[2])
        return "cut short or damaged: it declares " + std::to_string(counts[0] + counts[1]) + " phones and holds " +
               std::to_string(phones);
    definition.senones = counts[3];
    return std::nullopt;
}

Damage checkDefinition(std::string_view bytes, Definition& definition) {
    Reader r(bytes);
    const auto mark = r.word(0);
    if (mark && (*mark == kBinaryMdefMark || byteSwapped(*mark) == kBinaryMdefMark))
        return checkBinaryDefinition(r, definition);
    return checkTextDefinition(bytes, definition);
}

// A parameter file's header: where its numbers start, their byte order, and whether a checksum
// ends it.
struct Parameters {
    Reader reader;
    std::uint64_t data = 0;
    bool checksum = false;
};

std::variant<Parameters, std::string> parameterHeader(std::string_view bytes) {
    if (!bytes.starts_with(kParameterHeader)) return std::string("not a parameter file");
    Parameters p{Reader(bytes)};
    for (std::size_t at = kParameterHeader.size();;) {
        const auto end = bytes.find('\n', at);
        if (end == std::string_view::npos) return std::string("cut short in its header");
        const auto line = words(bytes.substr(at, end - at));
        at = end + 1;
        if (line.empty()) return std::string("its header is damaged");
        if (line[0] == "endhdr") {
            p.data = at + 4;
            break;
        }
        if (line[0].starts_with('#')) continue;
        if (line.size() < 2) return std::string("its header is damaged");
        if (line[0] == "chksum0") p.checksum = true;
    }
    const auto mark = p.reader.word(p.data - 4);
    if (!mark) return std::string("cut short in its header");
    if (*mark != kParameterMark) {
        if (byteSwapped(*mark) != kParameterMark) return std::string("its byte-order mark is damaged");
        p.reader.swapBytes();
    }
    return p;
}

// Three counts, then their product as the number of 32-bit values that follow: the layout of
// transition matrices and of mixture weights.
Damage checkCube(std::string_view bytes) {
    auto header = parameterHeader(bytes);
    if (auto* damage = std::get_if<std::string>(&header)) return *damage;
    const auto& p = std::get<Parameters>(header);
    std::int64_t n[4];
    for (int i = 0; i < 4; ++i) {
        const auto c = p.reader.count(p.data + 4 * i);
        if (!c) return p.reader.word(p.data + 4 * i) ? "its header is damaged" : cutShort(p.data + 16, p.reader.size());
        n[i] = *c;
    }
    if (n[3] != n[0] * n[1] * n[2]) return "its sizes disagree with each other";
    return lengthDeclared(p.data + 16 + 4 * static_cast<std::uint64_t>(n[3]) + (p.checksum ? 4 : 0), p.reader.size());
}

// What the Gaussians declare that the mixture weights must agree with.
struct Gaussians {
    std::int64_t streams = 0;
    std::int64_t densities = 0;
};

// Codebooks, streams, densities, each stream's length, then the values.
Damage checkGaussians(std::string_view bytes, Gaussians& gaussians) {
    auto header = parameterHeader(bytes);
    if (auto* damage = std::get_if<std::string>(&header)) return *damage;
    const auto& p = std::get<Parameters>(header);
    const auto& r = p.reader;
    const auto codebooks = r.count(p.data), streams = r.count(p.data + 4), densities = r.count(p.data + 8);
    if (!codebooks || !streams || !densities)
        return r.word(p.data + 8) ? "its header is damaged" : cutShort(p.data + 12, r.size());
    if (*streams < 1 || *streams > kMaxFeatureStreams) return "its header declares impossible counts";
    std::uint64_t at = p.data + 12;
    std::int64_t vectorLength = 0;
    for (std::int64_t s = 0; s < *streams; ++s, at += 4) {
        const auto length = r.count(at);
        if (!length) return r.word(at) ? "its header is damaged" : cutShort(at + 4, r.size());
        vectorLength += *length;
    }
    const auto values = r.count(at);
    if (!values) return r.word(at) ? "its header is damaged" : cutShort(at + 4, r.size());
    if (*values != *codebooks * *densities * vectorLength) return "its sizes disagree with each other";
    gaussians = {*streams, *densities};
    return lengthDeclared(at + 4 + 4 * static_cast<std::uint64_t>(*values) + (p.checksum ? 4 : 0), r.size());
}

// The senone dump: a title, strings until an empty one (some name counts), the table's rows and
// columns when it has no clusters, then the table. What it does not name, the other files give.
Damage checkSenoneDump(std::string_view bytes, const Definition& definition, const Gaussians& gaussians) {
    Reader r(bytes);
    const auto first = r.word(0);
    if (!first) return cutShort(4, r.size());
    const auto inRange = [](std::uint32_t n) { return n >= 1 && n <= kMaxDumpString; };
    if (!inRange(*first)) {
        if (!inRange(byteSwapped(*first))) return "not a senone dump";
        r.swapBytes();
    }
    std::int64_t streams = gaussians.streams, rows = gaussians.densities, columns = definition.senones;
    std::int64_t clusters = 0, bits = 8;
    std::uint64_t at = 0;
    for (int strings = 0;; ++strings) {
        const auto length = r.count(at);
        if (!length) return r.word(at) ? "its header is damaged" : cutShort(at + 4, r.size());
        at += 4;
        if (*length == 0 && strings >= 2) break;
        if (*length < 1 || *length > kMaxDumpString) return "its header is damaged";
        if (at + *length > r.size()) return cutShort(at + *length, r.size());
        const auto text = bytes.substr(at, static_cast<std::size_t>(*length));
        if (strings < 2 && text.back() != '\0') return "its header is damaged";
        at += static_cast<std::uint64_t>(*length);
        const auto named = words(text.substr(0, text.find('\0')));
        if (named.size() != 2) continue;
        const auto value = integer(named[1]);
        if (!value) continue;
        if (named[0] == "feature_count") streams = *value;
        if (named[0] == "mixture_count") rows = *value;
        if (named[0] == "model_count") columns = *value;
        if (named[0] == "cluster_count") clusters = *value;
        if (named[0] == "cluster_bits") bits = *value;
    }
    if (clusters == 0) {
        const auto declaredRows = r.count(at), declaredColumns = r.count(at + 4);
        if (!declaredRows || !declaredColumns)
            return r.word(at + 4) ? "its header is damaged" : cutShort(at + 8, r.size());
        rows = *declaredRows;
        columns = *declaredColumns;
        at += 8;
    }
    if (clusters == 15) clusters = 16;
    if (streams < 1 || rows < 0 || columns < 0 || clusters < 0 || (bits != 4 && bits != 8))
        return "its header declares impossible counts";
    const std::uint64_t step = static_cast<std::uint64_t>(bits == 4 ? (columns + 1) / 2 : columns);
    const std::uint64_t end = at + static_cast<std::uint64_t>(clusters) +
                              static_cast<std::uint64_t>(streams) * static_cast<std::uint64_t>(rows) * step;
    if (end > r.size()) return cutShort(end, r.size());
    return std::nullopt;
}

// One "-name value" per line, every line ended: a cut in the middle of a value leaves one the
// library misreads ("-svspec 0-12/13-2").
Damage checkFeatureParameters(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        if (end == std::string_view::npos) return "cut short in its last line";
        const auto line = words(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0].starts_with('#')) continue;
        if (line.size() != 2 || !line[0].starts_with('-')) return "damaged: a line is not an option and its value";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> findAcousticModelDamage(const fs::path& folder) {
    const auto exists = [&](const char* name) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(folder / name, ec));
    };
    // Each file in the order the library reads it, with what the later ones must agree with.
    Definition definition;
    Gaussians gaussians, variances;
    const char* weights = exists("sendump") ? "sendump" : "mixture_weights";
    const std::pair<const char*, std::function<Damage(std::string_view)>> files[] = {
        {"mdef", [&](std::string_view b) { return checkDefinition(b, definition); }},
        {"means", [&](std::string_view b) { return checkGaussians(b, gaussians); }},
        {"variances", [&](std::string_view b) { return checkGaussians(b, variances); }},
        {"transition_matrices", checkCube},
        {weights,
         [&](std::string_view b) {
             return std::string_view(weights) == "sendump" ? checkSenoneDump(b, definition, gaussians) : checkCube(b);
         }},
        {"feat.params", checkFeatureParameters},
    };
    for (const auto& [name, check] : files) {
        if (std::string_view(name) == "feat.params" && !exists(name)) continue;  // the library's defaults apply
        const auto bytes = readRegularFile(folder / name, kMaxModelFileBytes);
        if (const auto* error = std::get_if<FileReadError>(&bytes)) return std::string(name) + ": " + error->reason;
        if (const auto damage = check(std::get<std::string>(bytes))) return std::string(name) + ": " + *damage;
    }
    return std::nullopt;
}

}  // namespace vantrel::platform::linux_audio
