#pragma once

#include "platform/RegularFileMap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel::platform::linux_audio {

// A text file of lines keyed by their first word and sorted by it, as WordNet's indexes and
// exception lists are, mapped and looked up in place. Lines opening with a space (a licence at
// the top) are no entries. Every line is checked once when the file is read: one that is no entry
// of the file's kind, or out of order, refuses the whole file, so a file of anything else (a
// binary, a list in another order) is never half-read as if it were one.
class SortedLineFile {
public:
    // Why `line` (without its key and the space after it) is no entry of the file's kind; none
    // when it is one.
    using LineCheck = std::function<std::optional<std::string>(std::string_view rest)>;

    // Far above any WordNet file (the noun index is 4.8 MB).
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{64} << 20;

    static std::variant<SortedLineFile, std::string> open(const std::filesystem::path& file, const LineCheck& check);
    // The same over bytes already in memory, which must outlive it.
    static std::variant<SortedLineFile, std::string> over(std::string_view bytes, const LineCheck& check);

    bool empty() const { return lines_.empty(); }
    // The rest of the first line keyed `key`, after the key and its space.
    std::optional<std::string_view> find(std::string_view key) const;

private:
    SortedLineFile() = default;
    std::string_view line(std::size_t index) const;

    MappedFile file_;
    std::string_view bytes_;
    std::vector<std::uint32_t> lines_;  // where each entry starts
};

}  // namespace vantrel::platform::linux_audio
