#include "speech/AudioFeedbackService.h"

#include "app/ServiceWiring.h"
#include "app/AppState.h"
#include "app/Logger.h"
#include "platform/Platform.h"
#include "speech/TemporaryAudioFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

using platform::Platform;

namespace {

struct SoundProfile {
    AudioFeedbackStyle style;
    const char* filePrefix;
    std::array<double, 3> startFrequencies;
    std::array<double, 3> startDurations;
    std::size_t startTones;
    float startVolume;
    std::array<double, 3> stopFrequencies;
    std::array<double, 3> stopDurations;
    std::size_t stopTones;
    float stopVolume;

    std::span<const double> frequencies(bool start) const {
        return std::span<const double>(start ? startFrequencies : stopFrequencies).first(start ? startTones : stopTones);
    }
    std::span<const double> durations(bool start) const {
        return std::span<const double>(start ? startDurations : stopDurations).first(start ? startTones : stopTones);
    }
    float volume(bool start) const { return start ? startVolume : stopVolume; }
};

// In the order the styles are prepared; `off` has no profile.
constexpr std::array<SoundProfile, 4> kProfiles = {{
    {AudioFeedbackStyle::classic, "classic", {523.25, 659.25, 783.99}, {0.08, 0.08, 0.12}, 3, 0.4f,
     {783.99, 659.25, 523.25}, {0.06, 0.06, 0.10}, 3, 0.35f},
    {AudioFeedbackStyle::soft, "soft", {329.63, 392.0}, {0.10, 0.14}, 2, 0.24f, {392.0, 329.63}, {0.08, 0.12}, 2, 0.22f},
    {AudioFeedbackStyle::minimal, "minimal", {659.25}, {0.08}, 1, 0.26f, {440.0}, {0.08}, 1, 0.24f},
    {AudioFeedbackStyle::bright, "bright", {659.25, 880.0, 1046.5}, {0.06, 0.06, 0.10}, 3, 0.36f,
     {1046.5, 880.0, 659.25}, {0.05, 0.05, 0.09}, 3, 0.32f},
}};

const SoundProfile* profileFor(AudioFeedbackStyle style) {
    for (const auto& profile : kProfiles)
        if (profile.style == style) return &profile;
    return nullptr;
}

constexpr double kAttack = 0.005;
constexpr double kRelease = 0.02;
constexpr double kAmplitude = 0.5 * 32767;

void putLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Writes the whole file, readable by this user only; the name may exist from an earlier launch.
void writePrivateFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), path.string());
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), path.string());
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path.string());
}

}  // namespace

AudioFeedbackService& AudioFeedbackService::shared() {
    return *leakedSlot<AudioFeedbackService>("AudioFeedbackService").get([] {
        return std::make_shared<AudioFeedbackService>([] {
            const auto settings = AppState::shared().settingsSnapshot();
            return FeedbackSettings{settings->audioFeedbackEnabled, settings->audioFeedbackStyle};
        });
    });
}

void AudioFeedbackService::installShared(std::shared_ptr<AudioFeedbackService> service) {
    leakedSlot<AudioFeedbackService>("AudioFeedbackService").install(std::move(service));
}

AudioFeedbackService::AudioFeedbackService(SettingsSource settings) : settings_(std::move(settings)) {
    prepareSounds();
}

std::vector<std::int16_t> AudioFeedbackService::synthesize(std::span<const double> frequencies,
                                                           std::span<const double> durations) {
    const std::size_t tones = std::min(frequencies.size(), durations.size());
    double total = 0;
    for (std::size_t k = 0; k < tones; ++k) total += durations[k];
    const auto count = static_cast<std::size_t>(total * sampleRate);
    std::vector<std::int16_t> samples(count, 0);

    std::size_t tone = 0;
    double toneStart = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        while (tone < tones && t >= toneStart + durations[tone]) {
            toneStart += durations[tone];
            ++tone;
        }
        if (tone >= tones) break;  // past the last tone through rounding: silence
        const double u = t - toneStart;
        const double d = durations[tone];
        double envelope = 1.0;
        if (u < kAttack)
            envelope = u / kAttack;
        else if (u > d - kRelease)
            envelope = std::max(0.0, (d - u) / kRelease);
        const double value = std::sin(2.0 * std::numbers::pi * frequencies[tone] * u) * envelope * kAmplitude;
        samples[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
    return samples;
}

std::vector<std::uint8_t> AudioFeedbackService::waveFile(const std::vector<std::int16_t>& samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    putLE(out, dataSize + 36, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLE(out, 16, 4);
    putLE(out, 1, 2);  // PCM
    putLE(out, 1, 2);  // mono
    putLE(out, sampleRate, 4);
    putLE(out, sampleRate * 2, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    putTag(out, "data");
    putLE(out, dataSize, 4);
    for (std::int16_t s : samples) putLE(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

std::optional<std::filesystem::path> AudioFeedbackService::writeToneFile(std::span<const double> frequencies,
                                                                         std::span<const double> durations,
                                                                         const std::string& name) {
    const auto url = TemporaryAudioFiles::chimeURL(name);
    try {
        writePrivateFile(url, waveFile(synthesize(frequencies, durations)));
    } catch (const std::exception& e) {
        Logger::warning(std::string("Failed to write generated chime sound: ") + e.what(), Logger::Category::audio);
        return std::nullopt;
    }
    return url;
}

void AudioFeedbackService::prepareSounds() {
    std::lock_guard lock(mutex_);
    if (isPrepared_) return;
    auto player = Platform::current().soundPlayer;
    for (const auto& profile : kProfiles) {
        for (bool start : {true, false}) {
            const auto url = writeToneFile(profile.frequencies(start), profile.durations(start),
                                           std::string(profile.filePrefix) + (start ? "_start" : "_stop"));
            if (!url || !player) continue;
            if (auto loaded = player->makePlayer(*url)) {
                loaded->prepareToPlay();
                (start ? startPlayers_ : stopPlayers_)[profile.style] = std::move(loaded);
            }
        }
    }
    isPrepared_ = true;
}

bool AudioFeedbackService::isPrepared() const {
    std::lock_guard lock(mutex_);
    return isPrepared_;
}

bool AudioFeedbackService::systemSoundEffectsEnabled() const {
    auto player = Platform::current().soundPlayer;
    return !player || player->userInterfaceSoundEffectsEnabled();
}

void AudioFeedbackService::play(AudioFeedbackStyle style, bool start, std::optional<float> volumeCap) {
    const SoundProfile* profile = profileFor(style);
    if (!profile) return;
    prepareSounds();
    std::shared_ptr<platform::AudioPlayer> player;
    {
        std::lock_guard lock(mutex_);
        auto& players = start ? startPlayers_ : stopPlayers_;
        if (auto it = players.find(style); it != players.end()) player = it->second;
    }
    if (!player) return;
    float volume = profile->volume(start);
    if (volumeCap) volume = std::min(volume, *volumeCap);
    player->setCurrentTime(0);
    player->setVolume(volume);
    player->play();
}

void AudioFeedbackService::playStartSound(AudioFeedbackStyle style) {
    if (style == AudioFeedbackStyle::off || !systemSoundEffectsEnabled()) return;
    play(style, true, std::nullopt);
}

void AudioFeedbackService::playStopSound(AudioFeedbackStyle style) {
    if (style == AudioFeedbackStyle::off || !systemSoundEffectsEnabled()) return;
    play(style, false, std::nullopt);
}

void AudioFeedbackService::playQuietStopSound() {
    const FeedbackSettings settings = settings_ ? settings_() : FeedbackSettings{};
    if (!settings.audioFeedbackEnabled || settings.audioFeedbackStyle == AudioFeedbackStyle::off ||
        !systemSoundEffectsEnabled())
        return;
    play(settings.audioFeedbackStyle, false, quietStopVolume);
}

}  // namespace vantrel
