#include "platform/memory/MemoryServices.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vantrel::platform::memory {

TempPaths::TempPaths() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("TempPaths: mkdtemp failed");
    root_ = pattern;
    for (const char* sub : {"Application Support", "Caches", "Documents", "tmp"})
        std::filesystem::create_directories(root_ / sub);
}

TempPaths::~TempPaths() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::optional<std::filesystem::path> TempPaths::applicationSupport() const {
    if (!hasApplicationSupport_) return std::nullopt;
    return root_ / "Application Support";
}

}  // namespace vantrel::platform::memory
