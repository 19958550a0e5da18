#include "platform/memory/RecordingSoundPlayer.h"

namespace vantrel::platform::memory {
namespace {

class RecordingAudioPlayer final : public AudioPlayer {
public:
    RecordingAudioPlayer(std::weak_ptr<RecordingSoundPlayer> owner, std::filesystem::path file, double duration)
        : owner_(std::move(owner)), file_(std::move(file)), duration_(duration) {}

    bool prepareToPlay() override {
        if (auto owner = owner_.lock()) owner->recordPrepare();
        return true;
    }
    void setCurrentTime(double seconds) override { currentTime_ = seconds; }
    double currentTime() const override { return currentTime_; }
    void setVolume(float volume) override { volume_ = volume; }
    float volume() const override { return volume_; }
    bool play() override {
        if (auto owner = owner_.lock()) owner->recordPlay({file_, volume_, currentTime_});
        playing_ = true;
        return true;
    }
    void stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    double duration() const override { return duration_; }

private:
    std::weak_ptr<RecordingSoundPlayer> owner_;
    std::filesystem::path file_;
    double duration_;
    std::atomic<double> currentTime_{0};
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> playing_{false};
};

}  // namespace

std::shared_ptr<AudioPlayer> RecordingSoundPlayer::makePlayer(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0) return nullptr;
    {
        std::lock_guard lock(mutex_);
        loaded_.push_back(file);
    }
    // Duration as if the file were 16-bit mono at 44.1 kHz after a 44-byte header.
    const double duration = size > 44 ? static_cast<double>(size - 44) / 88200.0 : 0.0;
    return std::make_shared<RecordingAudioPlayer>(weak_from_this(), file, duration);
}

std::vector<RecordingSoundPlayer::Play> RecordingSoundPlayer::plays() const {
    std::lock_guard lock(mutex_);
    return plays_;
}

std::vector<std::filesystem::path> RecordingSoundPlayer::loadedFiles() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

void RecordingSoundPlayer::clear() {
    std::lock_guard lock(mutex_);
    plays_.clear();
}

void RecordingSoundPlayer::recordPlay(Play play) {
    std::lock_guard lock(mutex_);
    plays_.push_back(std::move(play));
}

}  // namespace vantrel::platform::memory
