/*
 * Hashes a file with OpenSSL by feeding it one chunk after another, then writes the digest as
 * hexadecimal text.
 */
#include "ai/FileDigest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace vantrel {

std::optional<std::string> sha256OfFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The deleter frees the context on each return; the descriptor is a plain int and must be
    // closed by hand on each path.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hasher(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!hasher || EVP_DigestInit_ex(hasher.get(), EVP_sha256(), nullptr) != 1) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<unsigned char> chunk(kDigestChunkBytes);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // A signal interrupted the read before it got any data, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        EVP_DigestUpdate(hasher.get(), chunk.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hasher.get(), digest, &length) != 1) return std::nullopt;
    std::string hex;
    hex.reserve(length * 2);
    // Two digits and the terminating NUL; the padding keeps byte 10 as "0a", not "a".
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

}  // namespace vantrel
