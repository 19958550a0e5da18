#pragma once

#include "platform/SoundPlayer.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace vantrel::platform::memory {

// Sound output for tests: players for existing files that record what they were asked to do.
class RecordingSoundPlayer final : public SoundPlayer, public std::enable_shared_from_this<RecordingSoundPlayer> {
public:
    struct Play {
        std::filesystem::path file;
        float volume = 0;
        double startTime = 0;
    };

    std::shared_ptr<AudioPlayer> makePlayer(const std::filesystem::path& file) override;
    bool userInterfaceSoundEffectsEnabled() const override { return effectsEnabled; }

    std::vector<Play> plays() const;
    std::vector<std::filesystem::path> loadedFiles() const;
    int preparedCount() const { return prepared_; }
    void clear();

    std::atomic<bool> effectsEnabled{true};

    // Used by the players.
    void recordPlay(Play play);
    void recordPrepare() { ++prepared_; }

private:
    mutable std::mutex mutex_;
    std::vector<Play> plays_;
    std::vector<std::filesystem::path> loaded_;
    std::atomic<int> prepared_{0};
};

}  // namespace vantrel::platform::memory
