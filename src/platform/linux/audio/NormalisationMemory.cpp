#include "platform/linux/audio/NormalisationMemory.h"

#include "platform/Platform.h"
#include "platform/PrivateFolders.h"
#include "platform/RegularFileRead.h"
#include "platform/SetAside.h"

#include <unistd.h>

#include <charconv>
#include <cmath>

namespace vantrel::platform::linux_audio {
namespace {

// A cepstrum of this model has 13 coefficients; more than this is not a mean of ours.
constexpr std::size_t kMaxCoefficients = 64;
constexpr std::uintmax_t kMaxFileBytes = 4096;

// How far a coefficient of the front end can go, so how far a mean of them can. A mel filter's log
// energy lies between the log of the floor the front end adds (1e-4: -9.2) and that of a
// full-scale 16-bit frame, pre-emphasised, summed over a filter's bins (below 38); 40 bounds both.
// The first coefficient is their sum over the 25 filters scaled by 1/sqrt(25); every other is a
// cosine-weighted sum scaled by sqrt(2/25), then liftered by at most 1 + 22/2.
constexpr double kMaxLogMelEnergy = 40;
constexpr double kFilters = 25;
constexpr double kMaxLifter = 12;
constexpr double kMaxFirstCoefficient = kMaxLogMelEnergy * kFilters * 0.2;                  // 200
constexpr double kMaxOtherCoefficient = kMaxLogMelEnergy * kFilters * 0.2829 * kMaxLifter;  // about 3395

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

bool NormalisationMemory::isPlausible(const std::vector<float>& mean) {
    if (mean.empty() || mean.size() > kMaxCoefficients) return false;
    for (std::size_t i = 0; i < mean.size(); ++i) {
        const double bound = i == 0 ? kMaxFirstCoefficient : kMaxOtherCoefficient;
        if (!std::isfinite(mean[i]) || std::fabs(mean[i]) > bound) return false;
    }
    return true;
}

void NormalisationMemory::load() {
    if (loaded_ || file_.empty()) return;
    loaded_ = true;
    auto read = readRegularFile(file_, kMaxFileBytes, Links::refuse);
    if (const auto* failure = std::get_if<FileReadError>(&read);
        failure && failure->code == FileReadError::Code::missing)
        return;
    if (const auto* text = std::get_if<std::string>(&read)) {
        mean_ = parse(*text);
        if (mean_ && isPlausible(*mean_)) return;
        mean_.reset();
    }
    std::string error;
    writable_ = setAside(file_, {}, "unreadable", Platform::clock().wallNow(), error).has_value();
}

std::optional<std::vector<float>> NormalisationMemory::last() {
    std::lock_guard lock(mutex_);
    load();
    return mean_;
}

void NormalisationMemory::keep(const std::vector<float>& mean) {
    if (!isPlausible(mean)) return;
    std::lock_guard lock(mutex_);
    // What stands at the file is looked at before anything is written there.
    load();
    mean_ = mean;
    if (file_.empty() || !writable_) return;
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
