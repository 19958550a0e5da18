/*
 * Checks a sorted text once, line by line, and then answers key lookups by binary search over the
 * recorded entry offsets. Opening maps the file and hands its bytes to the same scan that serves
 * text already in memory. The scan keeps only where each entry starts, so lookups read the text in
 * place and return views into it. They depend on the order and the space after each key that the
 * scan has enforced.
 */
#include "platform/linux/audio/SortedLineFile.h"

#include <algorithm>

namespace vantrel::platform::linux_audio {
namespace {

std::string_view keyOf(std::string_view line) { return line.substr(0, line.find(' ')); }

}  // namespace

std::variant<SortedLineFile, std::string> SortedLineFile::open(const std::filesystem::path& file,
                                                               const LineCheck& check) {
    auto mapped = mapRegularFile(file, kMaxFileBytes);
    if (auto* refused = std::get_if<FileReadError>(&mapped)) return std::move(refused->reason);
    auto read = over(std::get<MappedFile>(mapped).bytes(), check);
    if (auto* lines = std::get_if<SortedLineFile>(&read)) {
        // The result's views point into the mapping, so it must own the mapping to keep them
        // valid.
        lines->file_ = std::move(std::get<MappedFile>(mapped));
        lines->file_.releasePages();
    }
    return read;
}

std::variant<SortedLineFile, std::string> SortedLineFile::over(std::string_view bytes, const LineCheck& check) {
    SortedLineFile out;
    out.bytes_ = bytes;
    std::string_view previous;
    std::size_t number = 0;
    const auto at = [&number] { return "line " + std::to_string(number) + " "; };
    for (std::size_t start = 0; start < bytes.size();) {
        // A last line without a newline ends at the text's size.
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        ++number;
        if (line.find('\0') != std::string_view::npos) return at() + "holds a NUL byte: it is no text";
        // Blank lines are treated like those opening with a space: skipped before the first entry,
        // refused after it.
        if (!line.empty() && line[0] != ' ') {
            if (line.find(' ') == std::string_view::npos)
                return at() + "is no entry: it has no word after its first";
            const std::string_view key = keyOf(line);
            // Equal keys pass, so duplicates stay in file order.
            if (!out.lines_.empty() && key < previous)
                return at() + "is out of order: \"" + std::string(key) + "\" after \"" + std::string(previous) + "\"";
            if (const auto wrong = check(line.substr(key.size() + 1))) return at() + "is no entry: " + *wrong;
            out.lines_.push_back(static_cast<std::uint32_t>(start));
            previous = key;
        } else if (!out.lines_.empty()) {
            return at() + "is no entry: it opens with a space, below the entries";
        }
        start = end + 1;
    }
    return out;
}

std::string_view SortedLineFile::line(std::size_t index) const {
    const std::size_t start = lines_[index];
    const std::size_t end = std::min(bytes_.find('\n', start), bytes_.size());
    return bytes_.substr(start, end - start);
}

std::optional<std::string_view> SortedLineFile::find(std::string_view key) const {
    const auto first = std::partition_point(lines_.begin(), lines_.end(), [&](std::uint32_t start) {
        const std::size_t end = std::min(bytes_.find_first_of(" \n", start), bytes_.size());
        return bytes_.substr(start, end - start) < key;
    });
    if (first == lines_.end()) return std::nullopt;
    const std::string_view found = line(static_cast<std::size_t>(first - lines_.begin()));
    // The search stops at the first key not below the wanted one: among "cat" and "dog", "cow"
    // lands on "dog" and finds nothing.
    if (keyOf(found) != key) return std::nullopt;
    return found.substr(key.size() + 1);
}

}  // namespace vantrel::platform::linux_audio
