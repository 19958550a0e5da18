#pragma once

#include "platform/AudioEngine.h"
#include "platform/DispatchQueue.h"
#include "platform/FileHold.h"
#include "platform/ObserverList.h"
#include "speech/TemporaryAudioFiles.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vantrel {

// Records the microphone for one dictation at a time. Every captured buffer is metered for the
// live level, handed to the streaming recognizer and appended to a temporary recording that the
// dictation may transcribe as a whole afterwards. Create instances with std::make_shared: the
// level hop and the tap hold the service weakly.
class AudioService : public std::enable_shared_from_this<AudioService> {
public:
    using BufferSink = std::function<void(const platform::AudioBufferRef&)>;

    // What observers are told changed.
    enum class Property { audioEngine, inputNode, tapInstalled, isRecording, audioLevel, audioFile, audioFileURL };
    using Observer = platform::ObserverList<Property>::Observer;
    using ObserverToken = platform::ObserverList<Property>::Token;

    static constexpr std::string_view queueLabel = "com.vantrel.audio.engine";
    static constexpr std::uint32_t tapBufferSize = 1024;
    static constexpr float levelGain = 5.0f;
    static constexpr float levelPostThreshold = 0.02f;
    static constexpr double orphanAge = 3600;  // seconds

    // The process's instance, feeding TranscriptionService::shared().
    static AudioService& shared();
    static std::shared_ptr<AudioService> sharedInstance();
    // The application's composition root installs the service it built.
    static void installShared(std::shared_ptr<AudioService> service);

    // `sink` receives every recorded buffer before it is written to the file.
    explicit AudioService(BufferSink sink);

    // Throws AudioError, or the platform's error when the file or the engine fails. A failed start
    // leaves nothing installed, so the next start records.
    void startRecording();
    void stopRecording();
    // Told (on the main queue, once per recording) when the microphone goes away mid-recording;
    // the recording is still on until stopRecording.
    void setOnInputLost(std::function<void(const std::string& reason)> handler);
    // Teardown at termination, then the sweep of stale recordings.
    void shutdown();
    // Removes a recording nothing may keep (a protected dictation's) and, when it is this service's
    // last one, lets go of it at once rather than at the next recording: no descriptor of it stays.
    void discardRecording(const std::filesystem::path& file);
    void installInputTap(const std::shared_ptr<platform::AudioInputNode>& node, const platform::AudioFormat& format);
    // The work for each tap buffer, on the audio thread.
    void handleTapBuffer(const platform::AudioBufferRef& buffer);
    // Removes recordings older than orphanAge that no process holds and no history entry points
    // to (as `referencedRecordings` tells; set it before the first shutdown).
    void cleanupOrphanedRecordings();
    void setReferencedRecordings(TemporaryAudioFiles::ReferencedPaths referenced);

    // Observable state. Observers run on the thread that made the change.
    bool isRecording() const;
    float audioLevel() const { return audioLevel_; }
    // The loudest buffer of the current or last recording (same scale as the level).
    float peakLevel() const { return peakLevel_; }
    std::optional<std::filesystem::path> audioFileURL() const;
    bool tapInstalled() const;
    bool hasAudioFile() const;
    std::shared_ptr<platform::CaptureEngine> audioEngine() const;
    ObserverToken addObserver(Observer observer);
    void removeObserver(ObserverToken token);

    // The level of one buffer: RMS of the first channel times 5, at most 1; nothing for an empty
    // buffer.
    static std::optional<float> level(const platform::AudioPCMBuffer& buffer);

private:
    void teardown();
    // On the engine's thread: hops to the main queue and tells the handler.
    void reportInputLost(std::weak_ptr<platform::CaptureEngine> engine, const std::string& reason);
    void notify(Property property);
    void setAudioLevel(float level);
    void setAudioFileURL(std::optional<std::filesystem::path> url);
    void setEngine(std::shared_ptr<platform::CaptureEngine> engine, std::shared_ptr<platform::AudioInputNode> node);
    void setTapInstalled(bool installed);
    void setRecordingState(bool recording);
    void setAudioFile(std::shared_ptr<platform::AudioFile> file);

    BufferSink sink_;
    platform::DispatchQueueRef audioQueue_;

    // Guards isRecording and audioFile between the audio thread and the callers.
    mutable std::mutex stateLock_;
    bool isRecording_ = false;
    std::shared_ptr<platform::AudioFile> audioFile_;

    // Guards the engine, the node, the tap flag and the URL, which callers on several threads touch.
    mutable std::mutex engineMutex_;
    std::shared_ptr<platform::CaptureEngine> audioEngine_;
    std::shared_ptr<platform::AudioInputNode> inputNode_;
    bool tapInstalled_ = false;
    std::optional<std::filesystem::path> audioFileURL_;
    // The claim on the recording at audioFileURL_, from its creation until the next recording
    // replaces it or the service shuts down: a sweep by another process leaves it alone meanwhile.
    platform::FileHold recordingHold_;
    TemporaryAudioFiles::ReferencedPaths referencedRecordings_;

    std::atomic<float> audioLevel_{0.0f};
    std::atomic<float> peakLevel_{0.0f};

    platform::ObserverList<Property> observers_;
    std::mutex lostMutex_;
    std::function<void(const std::string&)> onInputLost_;
};

}  // namespace vantrel
