/*
 * Runs one microphone recording at a time. A start builds a capture engine, taps its input node,
 * creates a mono temporary file and then starts the engine; from there each tap buffer is metered,
 * passed to the sink and written to the file, until a stop tears the engine down. stateLock_
 * covers the recording flag and the file, which the audio thread reads, while engineMutex_ covers
 * the engine, node, tap flag, URL and the hold on the file. Engine start and teardown go through
 * the serial audioQueue_, and the callers wait for them. The setters change a value under its lock
 * and tell observers after releasing it.
 */
#include "speech/AudioService.h"

#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "app/NotificationNames.h"
#include "platform/Platform.h"
#include "speech/AudioError.h"
#include "speech/TemporaryAudioFiles.h"
#include "speech/TranscriptionService.h"
#include "text/Format.h"

#include <chrono>
#include <cmath>

namespace vantrel {

using platform::Platform;

namespace {

constexpr auto kAudio = Logger::Category::audio;

// May be null; startRecording turns that into inputNodeNotAvailable instead of dereferencing it.
std::shared_ptr<platform::AudioEngine> platformAudio() { return Platform::current().audioEngine; }

// The seven settings of a recording: 16-bit signed little-endian interleaved mono linear PCM in a
// Core Audio Format file, at the tap's rate.
platform::AudioFileSettings recordingSettings(double sampleRate) {
    platform::AudioFileSettings settings;
    settings.container = platform::AudioContainer::caf;
    settings.formatID = platform::AudioFileSettings::kLinearPCM;
    settings.sampleRate = sampleRate;
    settings.numberOfChannels = 1;
    settings.bitDepth = 16;
    settings.isFloat = false;
    settings.isBigEndian = false;
    settings.isNonInterleaved = false;
    return settings;
}

}  // namespace

AudioService& AudioService::shared() { return *sharedInstance(); }

std::shared_ptr<AudioService> AudioService::sharedInstance() {
    return leakedSlot<AudioService>("AudioService").get([] {
        // The sink looks the transcription service up for each buffer, so building this service
        // does not itself touch the other one.
        return std::make_shared<AudioService>(
            [](const platform::AudioBufferRef& buffer) { TranscriptionService::shared().appendAudioBuffer(buffer); });
    });
}

void AudioService::installShared(std::shared_ptr<AudioService> service) {
    leakedSlot<AudioService>("AudioService").install(std::move(service));
}

AudioService::AudioService(BufferSink sink)
    : sink_(std::move(sink)), audioQueue_(Platform::makeSerialQueue(std::string(queueLabel))) {}

std::optional<float> AudioService::level(const platform::AudioPCMBuffer& buffer) {
    // No samples means no level rather than a level of zero, and it keeps the mean below from
    // dividing by zero.
    if (!buffer.hasFloatChannelData() || buffer.frameLength == 0) return std::nullopt;
    const auto& samples = buffer.channels.front();
    // Clamped to the samples really present, so a frameLength larger than the channel's storage
    // cannot make the loop read past its end.
    const std::uint32_t frames = std::min<std::uint32_t>(buffer.frameLength, static_cast<std::uint32_t>(samples.size()));
    if (frames == 0) return std::nullopt;
    double sum = 0;
    for (std::uint32_t i = 0; i < frames; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    const float rms = static_cast<float>(std::sqrt(sum / frames));
    // With a gain of 5, an RMS of 0.1 shows as 0.5, and anything from 0.2 upwards is pinned at 1.
    return std::min(rms * levelGain, 1.0f);
}

// Does nothing when a recording is already on. Every failure past that point is thrown inside the
// try block, so one cleanup path undoes whatever had been set up before the error reaches the
// caller.
void AudioService::startRecording() {
    {
        std::lock_guard lock(stateLock_);
        if (isRecording_) return;
    }
    // Reset before the tap exists, so the last recording's peak cannot leak into this one.
    peakLevel_ = 0.0f;
    auto audio = platformAudio();
    auto engine = audio ? audio->makeCaptureEngine() : nullptr;
    auto node = engine ? engine->inputNode() : nullptr;
    // Stored before the checks below, because teardown in the catch block finds the engine through
    // audioEngine_.
    setEngine(engine, node);
    // Service and engine are both captured weakly: a strong engine reference in its own handler
    // would keep it alive. The engine goes along so that reportInputLost can tell which recording
    // the loss belongs to.
    if (engine)
        engine->setOnInputLost([weak = weak_from_this(), lost = std::weak_ptr(engine)](const std::string& reason) {
            if (auto self = weak.lock()) self->reportInputLost(lost, reason);
        });

    std::optional<std::filesystem::path> createdFile;
    try {
        if (!engine || !node) throw AudioError(AudioError::Code::inputNodeNotAvailable);

        const platform::AudioFormat input = node->outputFormat();
        // Written as a negated comparison so that a NaN rate is refused along with zero and
        // negative ones.
        if (!(input.sampleRate > 0) || input.channelCount == 0) {
            Logger::error("[AUDIO] Invalid input format — sampleRate=" + text::decimal(input.sampleRate) +
                              ", channels=" + std::to_string(input.channelCount) + ". Is a microphone connected?",
                          kAudio);
            throw AudioError(AudioError::Code::inputNodeNotAvailable);
        }
        // The tap keeps the device's rate and asks for one channel, and the file gets the same
        // rate below, so the buffers match the file they are written to.
        const platform::AudioFormat tapFormat{input.sampleRate, 1};
        installInputTap(node, tapFormat);

        setAudioFileURL(TemporaryAudioFiles::newRecordingURL());
        const auto url = audioFileURL();
        if (!url) throw AudioError(AudioError::Code::recordingFailed);

        std::shared_ptr<platform::AudioFile> file;
        {
            // The folder lock spans both the creation and the taking of the hold, so a sweep that
            // honours the lock cannot find the new file before it is claimed.
            const platform::FolderSweepLock creating(TemporaryAudioFiles::folder(),
                                                     platform::FolderSweepLock::Mode::creating);
            file = audio->createFile(*url, recordingSettings(tapFormat.sampleRate));
            // Set once creation has succeeded, so the cleanup below deletes a file that this start
            // really made.
            createdFile = url;
            platform::FileHold hold(*url);
            std::lock_guard lock(engineMutex_);
            // Move-assigning also lets go of the previous recording's claim, which was kept until
            // now.
            recordingHold_ = std::move(hold);
        }
        setAudioFile(file);
        // The file is in place before the flag, and the flag before the engine runs.
        // handleTapBuffer drops buffers while the flag is off and logs an error when it is on
        // without a file, so another order would lose the first audio.
        setRecordingState(true);

        audioQueue_->sync([&] { engine->start(); });

        Logger::info("Recording started: " + text::decimal(tapFormat.sampleRate) + "Hz, " +
                         std::to_string(tapFormat.channelCount) + " channels (downmixed from " +
                         std::to_string(input.channelCount) + "-channel input)",
                     kAudio);
    } catch (...) {
        // Leave nothing half-installed: the caller's stopRecording would skip a start that never
        // set isRecording, and the next start must find a clean service.
        audioQueue_->sync([this] { teardown(); });
        setRecordingState(false);
        setAudioFile(nullptr);
        if (createdFile) {
            {
                // The claim goes before the file does, and the URL is cleared last so that nobody
                // is pointed at a deleted recording.
                std::lock_guard lock(engineMutex_);
                recordingHold_ = platform::FileHold();
            }
            std::error_code ignored;
            std::filesystem::remove(*createdFile, ignored);
            setAudioFileURL(std::nullopt);
        }
        throw;
    }
    // Reached after a successful start; a failed one has already rethrown and posts nothing.
    Platform::notifications().post(std::string(NotificationName::recordingStarted));
}

void AudioService::installInputTap(const std::shared_ptr<platform::AudioInputNode>& node,
                                   const platform::AudioFormat& format) {
    // A second call while a tap is in place is ignored, so buffers are not delivered twice.
    if (tapInstalled()) return;
    node->installTap(tapBufferSize, format, [weak = weak_from_this()](const platform::AudioBufferRef& buffer) {
        if (auto self = weak.lock()) self->handleTapBuffer(buffer);
    });
    // Set after installTap returns, so if that throws the flag still says there is no tap.
    setTapInstalled(true);
}

// Meters first and checks for recording second, so the level and the peak follow the input even
// while buffers are being dropped. The sink and the file see a buffer when the recording flag is
// on and a file is open.
void AudioService::handleTapBuffer(const platform::AudioBufferRef& buffer) {
    if (!buffer) return;
    if (!buffer->hasFloatChannelData()) {
        Logger::error("[AUDIO] Tap callback but buffer.floatChannelData is nil (format: " +
                          buffer->format.description() + ")",
                      kAudio);
        return;
    }
    const auto measured = level(*buffer);
    if (measured && *measured > peakLevel_.load()) peakLevel_ = *measured;  // only this thread writes it while recording
    // Compared with the published level, not with the previous buffer, so slow drifts still get
    // through once they add up. With 0.30 published, 0.31 posts nothing and 0.33 does.
    if (measured && std::fabs(*measured - audioLevel_.load()) >= levelPostThreshold) {
        // The level is changed on the main queue, which is therefore where its observers run, and
        // the audio thread does not wait for them.
        Platform::mainQueue().async([weak = weak_from_this(), value = *measured] {
            if (auto self = weak.lock()) self->setAudioLevel(value);
        });
    }

    bool recording = false;
    std::shared_ptr<platform::AudioFile> file;
    {
        // Flag and file are read together so they belong to the same moment. The copied pointer
        // keeps the file open for this write even if setAudioFile drops it meanwhile.
        std::lock_guard lock(stateLock_);
        recording = isRecording_;
        file = audioFile_;
    }
    if (!recording) return;
    if (!file) {
        Logger::error("[AUDIO] isRecording is true but audioFile is nil — dropped buffer", kAudio);
        return;
    }
    // The sink comes before the write, so a failing disk does not cost the recognizer this buffer.
    if (sink_) sink_(buffer);
    try {
        file->write(*buffer);
    } catch (const std::exception& e) {
        // A failed write costs the file this buffer; the recording goes on and the next buffer is
        // tried again.
        Logger::error(std::string("Failed to write audio: ") + e.what(), kAudio);
    }
}

// Runs on audioQueue_ from a failed start, a stop and the shutdown. It is harmless to repeat:
// without an engine there is nothing to stop, and the setters stay silent when nothing changes.
void AudioService::teardown() {
    std::shared_ptr<platform::CaptureEngine> engine;
    {
        std::lock_guard lock(engineMutex_);
        // Copied out so that stop() runs without engineMutex_; anything that calls audioEngine()
        // or tapInstalled() meanwhile is not blocked by a slow stop.
        engine = audioEngine_;
    }
    setTapInstalled(false);
    if (engine) engine->stop();
    setEngine(nullptr, nullptr);
}

void AudioService::setOnInputLost(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(lostMutex_);
    onInputLost_ = std::move(handler);
}

void AudioService::reportInputLost(std::weak_ptr<platform::CaptureEngine> engine, const std::string& reason) {
    Logger::error("[AUDIO] Microphone lost while recording: " + reason, kAudio);
    Platform::mainQueue().async([weak = weak_from_this(), engine, reason] {
        // Checked when the main queue gets here, not when the loss was reported, since the
        // recording may have been stopped or replaced in between.
        auto self = weak.lock();
        // Only the recording whose device it was: a later one has an engine of its own.
        if (!self || !self->isRecording() || self->audioEngine() != engine.lock()) return;
        std::function<void(const std::string&)> handler;
        {
            std::lock_guard lock(self->lostMutex_);
            // Called from a copy with lostMutex_ released, so the handler may itself call
            // setOnInputLost.
            handler = self->onInputLost_;
        }
        if (handler) handler(reason);
    });
}

void AudioService::stopRecording() {
    if (!isRecording()) return;
    // The engine stops before the flag is cleared, so buffers that arrive up to then are still
    // written.
    audioQueue_->sync([this] { teardown(); });
    setRecordingState(false);
    setAudioFile(nullptr);
    Logger::info("Recording stopped", kAudio);
    // The URL and the hold outlive the stop so that the finished file can still be transcribed.
    // The size is for the log alone, and a file that cannot be measured just skips the line.
    if (const auto url = audioFileURL()) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(*url, ec);
        if (!ec)
            Logger::info("Audio file size: " + std::to_string(size) + " bytes (path: " + url->string() + ")", kAudio);
    }
    Platform::notifications().post(std::string(NotificationName::recordingStopped));
}

void AudioService::shutdown() {
    // Unlike stopRecording, this clears the flag first, so buffers arriving during teardown are
    // dropped. It also runs when nothing is recording, and it posts no recordingStopped.
    setRecordingState(false);
    setAudioFile(nullptr);
    audioQueue_->sync([this] { teardown(); });
    {
        // Nothing records or reads this run's recording any more: a sweep may judge it now.
        std::lock_guard lock(engineMutex_);
        recordingHold_ = platform::FileHold();
    }
    cleanupOrphanedRecordings();
    Logger::info("Audio engine shut down", kAudio);
}

void AudioService::discardRecording(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::lock_guard lock(engineMutex_);
    // Compared with the current URL because the file may belong to an earlier dictation; the claim
    // on a newer recording must then stay. The URL itself is left as it was.
    if (audioFileURL_ == file) recordingHold_ = platform::FileHold();
}

void AudioService::setReferencedRecordings(TemporaryAudioFiles::ReferencedPaths referenced) {
    std::lock_guard lock(engineMutex_);
    referencedRecordings_ = std::move(referenced);
}

// Gathers candidates by name and age, then leaves the question of ownership to removeUnowned. With
// an orphanAge of 3600 s, a recording last changed 3601 s ago is a candidate and one changed 3599
// s ago is not.
void AudioService::cleanupOrphanedRecordings() {
    const auto cutoff = Platform::clock().wallNow() - std::chrono::seconds(static_cast<long long>(orphanAge));
    std::error_code ec;
    std::filesystem::directory_iterator entries(TemporaryAudioFiles::folder(), ec);
    // A folder that cannot be opened, for instance because it does not exist yet, means there is
    // nothing to sweep.
    if (ec) return;
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : entries) {
        if (!TemporaryAudioFiles::isRecordingFileName(entry.path())) continue;
        std::error_code timeError;
        const auto modified = std::filesystem::last_write_time(entry.path(), timeError);
        // A file whose age cannot be read is kept.
        if (timeError) continue;
        if (std::chrono::file_clock::to_sys(modified) < cutoff) stale.push_back(entry.path());
    }
    TemporaryAudioFiles::ReferencedPaths referenced;
    {
        std::lock_guard lock(engineMutex_);
        // Copied so that engineMutex_ is free while files are being removed.
        referenced = referencedRecordings_;
    }
    const int removed = TemporaryAudioFiles::removeUnowned(stale, referenced);
    if (removed > 0) Logger::info("Cleaned up " + std::to_string(removed) + " orphaned temporary audio files", kAudio);
}

// MARK: - Observable state

bool AudioService::isRecording() const {
    std::lock_guard lock(stateLock_);
    return isRecording_;
}

bool AudioService::hasAudioFile() const {
    std::lock_guard lock(stateLock_);
    return audioFile_ != nullptr;
}

std::optional<std::filesystem::path> AudioService::audioFileURL() const {
    std::lock_guard lock(engineMutex_);
    return audioFileURL_;
}

bool AudioService::tapInstalled() const {
    std::lock_guard lock(engineMutex_);
    return tapInstalled_;
}

std::shared_ptr<platform::CaptureEngine> AudioService::audioEngine() const {
    std::lock_guard lock(engineMutex_);
    return audioEngine_;
}

AudioService::ObserverToken AudioService::addObserver(Observer observer) { return observers_.add(std::move(observer)); }

void AudioService::removeObserver(ObserverToken token) { observers_.remove(token); }

void AudioService::notify(Property property) { observers_.notify(property); }

void AudioService::setAudioLevel(float value) {
    // The exchange stores the new value and yields the old one in a single step, so an unchanged
    // level notifies nobody.
    if (audioLevel_.exchange(value) != value) notify(Property::audioLevel);
}

// Compares and stores under the lock but notifies after it. Observers run on this thread and may
// call audioFileURL(), which takes the same non-recursive mutex and would deadlock. The setters
// below follow the same pattern.
void AudioService::setAudioFileURL(std::optional<std::filesystem::path> url) {
    bool changed = false;
    {
        std::lock_guard lock(engineMutex_);
        changed = audioFileURL_ != url;
        audioFileURL_ = std::move(url);
    }
    if (changed) notify(Property::audioFileURL);
}

// Both are swapped under one lock, so the engine is not seen with another engine's node. Each is
// announced separately, and just when it really changed.
void AudioService::setEngine(std::shared_ptr<platform::CaptureEngine> engine,
                             std::shared_ptr<platform::AudioInputNode> node) {
    bool engineChanged = false;
    bool nodeChanged = false;
    {
        std::lock_guard lock(engineMutex_);
        engineChanged = audioEngine_ != engine;
        nodeChanged = inputNode_ != node;
        audioEngine_ = std::move(engine);
        inputNode_ = std::move(node);
    }
    if (engineChanged) notify(Property::audioEngine);
    if (nodeChanged) notify(Property::inputNode);
}

void AudioService::setTapInstalled(bool installed) {
    bool changed = false;
    {
        std::lock_guard lock(engineMutex_);
        changed = tapInstalled_ != installed;
        tapInstalled_ = installed;
    }
    if (changed) notify(Property::tapInstalled);
}

void AudioService::setRecordingState(bool recording) {
    bool changed = false;
    {
        std::lock_guard lock(stateLock_);
        changed = isRecording_ != recording;
        isRecording_ = recording;
    }
    if (changed) notify(Property::isRecording);
}

void AudioService::setAudioFile(std::shared_ptr<platform::AudioFile> file) {
    bool changed = false;
    std::shared_ptr<platform::AudioFile> previous;
    {
        std::lock_guard lock(stateLock_);
        changed = audioFile_ != file;
        // When the same file is set again, this is merely a second reference to it, and dropping
        // it closes nothing.
        previous = std::move(audioFile_);
        audioFile_ = std::move(file);
    }
    previous.reset();  // closes the file outside the lock
    if (changed) notify(Property::audioFile);
}

}  // namespace vantrel
