#include "platform/linux/audio/NormalisationMemory.h"

#include "platform/PrivateFolders.h"
#include "platform/RegularFileRead.h"

#include <unistd.h>

#include <charconv>
#include <cmath>

namespace vantrel::platform::linux_audio {
namespace {

// A cepstrum of this model has 13 coefficients; more than this is not a mean of ours.
constexpr std::size_t kMaxCoefficients = 64;
constexpr std::uintmax_t kMaxFileBytes = 4096;

}  // namespace

NormalisationMemory::NormalisationMemory(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::vector<float>> NormalisationMemory::parse(std::string_view text) {
    std::vector<float> mean;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        if (at == text.size()) break;
        float value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        at = static_cast<std::size_t>(end - text.data());
        if (at < text.size() && text[at] != ' ' && text[at] != '\n') return std::nullopt;
        mean.push_back(value);
        if (mean.size() > kMaxCoefficients) return std::nullopt;
    }
    if (mean.empty()) return std::nullopt;
    return mean;
}

std::string NormalisationMemory::format(const std::vector<float>& mean) {
    std::string out;
    for (float value : mean) {
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        if (error != std::errc()) continue;
        if (!out.empty()) out += ' ';
        out.append(buffer, end);
    }
    return out + '\n';
}

std::optional<std::vector<float>> NormalisationMemory::last() {
    std::lock_guard lock(mutex_);
    if (loaded_ || file_.empty()) return mean_;
    loaded_ = true;
    auto read = readRegularFile(file_, kMaxFileBytes, Links::refuse);
    if (auto* text = std::get_if<std::string>(&read)) {
        mean_ = parse(*text);
        if (!mean_) {
            std::error_code ignored;
            std::filesystem::rename(file_, file_.string() + ".unreadable", ignored);
        }
    }
    return mean_;
}

void NormalisationMemory::keep(const std::vector<float>& mean) {
    if (mean.empty() || mean.size() > kMaxCoefficients) return;
    for (float value : mean)
        if (!std::isfinite(value)) return;
    std::lock_guard lock(mutex_);
    loaded_ = true;
    mean_ = mean;
    if (file_.empty()) return;
    std::error_code error;
    if (!createPrivateFolders(file_.parent_path(), error)) return;
    // A new file renamed over the old one: a reader never sees half a line.
    const auto temporary = file_.parent_path() / (file_.filename().string() + "." + std::to_string(::getpid()) + ".new");
    std::filesystem::remove(temporary, error);
    const std::string text = format(mean);
    if (!writeNewPrivateFile(temporary, std::vector<std::uint8_t>(text.begin(), text.end()))) return;
    std::filesystem::rename(temporary, file_, error);
    if (error) std::filesystem::remove(temporary, error);
}

}  // namespace vantrel::platform::linux_audio
