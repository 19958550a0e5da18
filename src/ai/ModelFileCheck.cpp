/*
 * Decides whether a model file can be used, hashing it only when its stamp no longer fits. verify
 * compares size, then stamp, then digest, and stops at the first answer it can give. identityOf
 * supplies the file facts that stampOf turns into JSON, both for writing a stamp in remember and
 * for checking one in stampVouches. The other methods only derive neighbouring paths and move or
 * delete files there.
 */
#include "ai/ModelFileCheck.h"

#include "ai/FileDigest.h"
#include "platform/Ascii.h"
#include "platform/BoundedJson.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The inode is kept together with the device because inode numbers are unique only within one file
// system.
struct Identity {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;
};

// stat follows symbolic links, so a linked model is identified by its target. A folder counts as
// no file.
std::optional<Identity> identityOf(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    return Identity{static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                    static_cast<std::uint64_t>(st.st_ino), static_cast<std::uint64_t>(st.st_dev)};
}

nlohmann::json stampOf(const Identity& id, std::string_view digest) {
    return {{"size", id.size}, {"modifiedNs", id.modifiedNs}, {"inode", id.inode}, {"device", id.device},
            {"sha256", platform::asciiLowercased(digest)}};
}

// True when the stamp beside the file vouches for it as it is now, with this digest.
bool stampVouches(const fs::path& file, const Identity& id, std::string_view digest) {
    std::ifstream in(ModelFileCheck::stampFile(file), std::ios::binary);
    if (!in) return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const auto stored = platform::parseBoundedJson(text, error);
    // The whole object is compared, so a missing, extra or differently typed field makes the stamp
    // worthless and leads to a new hash.
    return stored && *stored == stampOf(id, digest);
}

}  // namespace

fs::path ModelFileCheck::stampFile(const fs::path& file) {
    fs::path stamp = file;
    stamp += ".verified";
    return stamp;
}

ModelFileCheck::Result ModelFileCheck::verify(const fs::path& file, std::string_view expectedDigest,
                                              std::uint64_t publishedBytes) {
    const auto id = identityOf(file);
    if (!id) return {false, "the file cannot be read", false, true};
    if (publishedBytes != 0 && id->size != publishedBytes)
        return {false, std::to_string(id->size) + " bytes instead of " + std::to_string(publishedBytes), false};
    if (stampVouches(file, *id, expectedDigest)) return {true, {}, false};

    std::error_code ec;
    // The stamp that did not match goes before hashing, so a failed check does not leave it
    // behind. A missing stamp is no error.
    fs::remove(stampFile(file), ec);
    const auto digest = sha256OfFile(file);
    if (!digest) return {false, "the file cannot be read", true, true};
    // This result leaves unreadable false: the content was read and is wrong, unlike the failure
    // above.
    if (platform::asciiLowercased(*digest) != platform::asciiLowercased(expectedDigest)) return {false, "its SHA-256 digest does not match", true};
    remember(file, *digest);
    return {true, {}, true};
}

void ModelFileCheck::remember(const fs::path& file, std::string_view digest) {
    const auto id = identityOf(file);
    if (!id) return;
    // Written whole beside the file and renamed into place: a torn stamp would only cost a hash,
    // but a stamp must never outlive a change of the file it describes.
    fs::path temporary = stampFile(file);
    temporary += ".tmp";
    {
        // The block closes the stream, which writes out its buffer, before the rename below
        // publishes the stamp.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << stampOf(*id, digest).dump();
        if (!out) return;
    }
    std::error_code ec;
    fs::rename(temporary, stampFile(file), ec);
    if (ec) fs::remove(temporary, ec);
}

fs::path ModelFileCheck::keptAsideFile(const fs::path& file) {
    fs::path aside = file;
    aside += ".damaged";
    return aside;
}

bool ModelFileCheck::removeKeptAside(const fs::path& file) {
    std::error_code ec;
    // remove returns false when there was nothing to delete, so an absent copy also gives false.
    return fs::remove(keptAsideFile(file), ec) && !ec;
}

std::optional<fs::path> ModelFileCheck::keepAside(const fs::path& file) {
    const fs::path aside = keptAsideFile(file);
    std::error_code ec;
    fs::remove(stampFile(file), ec);
    // The rename sets ec anew, so it alone decides the result.
    fs::rename(file, aside, ec);
    if (ec) return std::nullopt;
    return aside;
}

}  // namespace vantrel
