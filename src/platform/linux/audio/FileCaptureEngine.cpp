/*
 * Feeds a sound file to the input node's tap from a background thread, one block at a time at the
 * pace of a live input. The constructor reads the file's format for the node, start() launches
 * run(), and stop() signals that thread and joins it. run() copies the tap and its settings from
 * the node once, so a tap has to be installed before start() to be called. The tap runs on that
 * thread and must not call stop(), which would make the thread join itself.
 */
#include "platform/linux/audio/FileCaptureEngine.h"
#include "platform/linux/audio/TapInputNode.h"

#include "platform/linux/audio/SndAudioFile.h"

#include <chrono>

namespace vantrel::platform::linux_audio {

class FileCaptureEngine::Node final : public TapInputNode {
public:
    using TapInputNode::TapInputNode;
};

FileCaptureEngine::FileCaptureEngine(std::filesystem::path file) : file_(std::move(file)) {
    AudioFormat format{0, 0};  // an unreadable file is an input without a usable format
    try {
        format = SndAudioFile::openForReading(file_)->processingFormat();
    } catch (const AudioPlatformError&) {
    }
    node_ = std::make_shared<Node>(format);
}

FileCaptureEngine::~FileCaptureEngine() { stop(); }

std::shared_ptr<AudioInputNode> FileCaptureEngine::inputNode() { return node_; }

void FileCaptureEngine::start() {
    std::lock_guard control(controlMutex_);
    if (running_) return;
    // Opening here reports a file that vanished since the node was made.
    SndAudioFile::openForReading(file_);
    {
        // Cleared before the thread exists: left set by an earlier stop(), it would end the new
        // run at its first wait.
        std::lock_guard lock(stopMutex_);
        stopRequested_ = false;
    }
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void FileCaptureEngine::stop() {
    std::lock_guard control(controlMutex_);
    {
        std::lock_guard lock(stopMutex_);
        stopRequested_ = true;
    }
    stopSignal_.notify_all();
    // A thread never started or already joined is not joinable, so stop() can be repeated.
    if (thread_.joinable()) thread_.join();
    running_ = false;
}

void FileCaptureEngine::run() {
    std::unique_ptr<AudioFile> file;
    try {
        file = SndAudioFile::openForReading(file_);
    } catch (const AudioPlatformError&) {
    }
    AudioTapBlock tap;
    std::uint32_t frames = 1024;
    AudioFormat format;
    {
        std::lock_guard lock(node_->mutex);
        tap = node_->tap;
        frames = node_->tapSize;
        format = node_->tapFormat;
    }
    if (format.channelCount == 0 || !(format.sampleRate > 0)) format = {node_->outputFormat().sampleRate, 1};
    if (!(format.sampleRate > 0)) return;

    const AudioFormat source = file ? file->processingFormat() : AudioFormat{format.sampleRate, 1};
    auto block = AudioPCMBuffer::make(source, frames);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frames / format.sampleRate));
    auto due = std::chrono::steady_clock::now();
    for (;;) {
        auto buffer = AudioPCMBuffer::make(format, frames);
        buffer.frameLength = frames;
        if (file) {
            file->read(block, frames);
            if (block.frameLength == 0) file.reset();  // the end: silence from now on
            for (std::uint32_t f = 0; f < block.frameLength; ++f) {
                float sum = 0;
                for (const auto& channel : block.channels) sum += channel[f];
                buffer.channels[0][f] = sum / static_cast<float>(block.channels.size());
            }
        }
        // Stepping the deadline itself, not the current time, keeps delays from adding up: 1024
        // frames at 16000 Hz fall due every 64 ms.
        due += period;
        {
            std::unique_lock lock(stopMutex_);
            // A stop cuts the wait short and drops the block in hand.
            if (stopSignal_.wait_until(lock, due, [this] { return stopRequested_; })) return;
        }
        if (tap) tap(std::make_shared<const AudioPCMBuffer>(std::move(buffer)));
    }
}

}  // namespace vantrel::platform::linux_audio
