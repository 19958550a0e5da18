/*
 * Carries one recognition from audio to transcription, on a detached thread that
 * RecognitionThreads counts. start() hands runBuffer() or runFile() to spawn(); both borrow a
 * decoder from the pool and push float audio through DecoderInput. A buffer request is decoded
 * while it arrives, with partial results on the way, whereas a file is gathered first and decoded
 * in one go. Outcomes leave through finish() or fail(), then post(), which moves them to the
 * handler queue. cancelled_ is shared by cancel(), the worker thread and the queued deliveries.
 */
#include "platform/linux/audio/PocketSphinxTask.h"

#include "platform/linux/audio/MicrophoneLearning.h"
#include "platform/linux/audio/PauseDetector.h"
#include "platform/linux/audio/Resampler.h"
#include "platform/linux/audio/SndAudioFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vantrel::platform::linux_audio {
namespace {

constexpr std::uint32_t kFileBlockFrames = 4096;
constexpr auto kIdleWait = std::chrono::milliseconds(50);

// Feeds float samples at any rate to the decoder as 16-bit samples at its own rate (kept instead
// while the microphone is being learned), or gathers them for one decode of the whole.
class DecoderInput {
public:
    // Streaming mode: decoder and learning are only pointed to, so both must outlive this object.
    DecoderInput(PocketSphinxDecoder& decoder, MicrophoneLearning& learning) : decoder_(&decoder), learning_(&learning) {}
    explicit DecoderInput(std::vector<std::int16_t>& whole) : whole_(&whole) {}

    void feed(const float* samples, std::size_t count, double rate) {
        // A resampler serves one input rate. When the rate changes, the old one is flushed first,
        // so its remaining samples go out ahead of the new audio.
        if (!resampler_ || resampler_->inputRate() != rate) {
            flush();
            resampler_ = std::make_unique<Resampler>(rate, PocketSphinxDecoder::sampleRate);
        }
        resampled_.clear();
        resampler_->process(samples, count, resampled_);
        send();
        // Counted in input time, before resampling: 4800 frames at 48000 Hz add 0.1 s.
        seconds_ += static_cast<double>(count) / rate;
    }
    void flush() {
        // Nothing to flush before the first feed() or after an earlier flush(), which drops the
        // resampler.
        if (!resampler_) return;
        resampled_.clear();
        resampler_->flush(resampled_);
        send();
        resampler_.reset();
    }
    double seconds() const { return seconds_; }
    bool inPause() const { return pauses_.inPause(); }

private:
    void send() {
        pcm_.resize(resampled_.size());
        // Clamping comes before scaling because a sample of 1.2 would become 39320, beyond what 16
        // bits hold. 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384.
        for (std::size_t i = 0; i < resampled_.size(); ++i)
            pcm_[i] = static_cast<std::int16_t>(std::lround(std::clamp(resampled_[i], -1.0f, 1.0f) * 32767.0f));
        // Gathering mode has to return here: learning_ and decoder_ are null in it. Pauses are
        // therefore tracked for streams only.
        if (whole_) {
            whole_->insert(whole_->end(), pcm_.begin(), pcm_.end());
            return;
        }
        if (learning_->keeping())
            learning_->keep(pcm_.data(), pcm_.size());
        else
            decoder_->process(pcm_.data(), pcm_.size());
        pauses_.feed(pcm_.data(), pcm_.size());
    }

    PocketSphinxDecoder* decoder_ = nullptr;
    MicrophoneLearning* learning_ = nullptr;
    std::vector<std::int16_t>* whole_ = nullptr;
    std::unique_ptr<Resampler> resampler_;
    std::vector<float> resampled_;
    std::vector<std::int16_t> pcm_;
    PauseDetector pauses_;
    double seconds_ = 0;
};

}  // namespace

PocketSphinxTask::PocketSphinxTask(std::shared_ptr<PocketSphinxDecoderPool> pool,
                                   std::shared_ptr<RecognitionThreads> threads, RecognitionHandler handler,
                                   std::shared_ptr<DispatchQueue> handlerQueue)
    : pool_(std::move(pool)),
      threads_(std::move(threads)),
      handler_(std::move(handler)),
      handlerQueue_(std::move(handlerQueue)) {}

// Needs the task to be owned by a shared_ptr already. The thread's copy of it keeps the task
// alive, which is what lets the bodies capture a plain `this`.
void PocketSphinxTask::spawn(std::function<void()> body) {
    {
        // Counted before the thread exists, so a recognizer going away cannot read zero between
        // this call and the thread's first step.
        std::lock_guard lock(threads_->mutex);
        ++threads_->running;
    }
    std::thread([self = shared_from_this(), body = std::move(body)] {
        body();
        // A reference of its own keeps the mutex and the condition variable alive until the lock
        // below is released.
        auto threads = self->threads_;
        std::lock_guard lock(threads->mutex);
        --threads->running;
        threads->finished.notify_all();
    }).detach();
}

void PocketSphinxTask::start(std::shared_ptr<SpeechAudioBufferRecognitionRequest> request) {
    // Stored before the thread starts, so that cancel() has a request to wake.
    bufferRequest_ = request;
    spawn([this, request] { runBuffer(request); });
}

void PocketSphinxTask::start(SpeechURLRecognitionRequest request) {
    spawn([this, request = std::move(request)] { runFile(request); });
}

void PocketSphinxTask::cancel() {
    // The exchange lets one call through: a second cancel() posts no second error.
    if (cancelled_.exchange(true)) return;
    if (bufferRequest_) bufferRequest_->wake();
    // A task that already delivered its final result has nothing left to cancel.
    if (!finished_) post(std::nullopt, SpeechRecognitionError::cancelled());
}

// The queued closure holds the task, so it outlives its thread until the handler has run.
// cancelled_ is looked at again on delivery, because cancel() may come after a result was queued;
// the cancellation error alone passes then.
void PocketSphinxTask::post(std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionError> error) {
    if (!handlerQueue_) return;
    handlerQueue_->async([self = shared_from_this(), result = std::move(result), error = std::move(error)] {
        const bool cancellation = error && error->code == SpeechRecognitionError::kCancelledCode;
        if (self->cancelled_ && !cancellation) return;  // never a result after cancel()
        if (self->handler_) self->handler_(result, error);
    });
}

void PocketSphinxTask::finish(const Transcription& transcription) {
    if (cancelled_) return;
    // Set before posting, so that a cancel() from here on adds no cancellation error behind the
    // final result.
    finished_ = true;
    post(SpeechRecognitionResult{transcription, true}, std::nullopt);
}

void PocketSphinxTask::fail(int code, const std::string& message) {
    if (cancelled_) return;
    finished_ = true;
    post(std::nullopt, SpeechRecognitionError{SpeechRecognitionError::kRecognizerErrorDomain, code, message});
}

void PocketSphinxTask::runBuffer(const std::shared_ptr<SpeechAudioBufferRecognitionRequest>& request) {
    std::unique_ptr<PocketSphinxDecoder> decoder;
    try {
        decoder = pool_->acquire(request->options.contextualStrings);
        decoder->applyHints(request->options.contextualStrings);
    } catch (const std::exception& e) {
        // decoder is set here only if acquire() succeeded and applyHints() threw. That decoder is
        // destroyed rather than reused, and the null release still answers the acquire().
        if (decoder) {
            decoder.reset();
            pool_->release(nullptr);
        }
        fail(SpeechRecognitionError::kCannotRunCode, e.what());
        return;
    }
    MicrophoneLearning learning(pool_->startFromLastNormalisation(*decoder), PocketSphinxDecoder::sampleRate);
    decoder->startUtterance();
    DecoderInput input(*decoder, learning);
    // Ends the learning phase once it is due. Audio kept so far is handed to startLearnedFrom();
    // if that declines, learning goes on with more audio, unless tooLittle() says to give up, and
    // then the kept samples are decoded as they are. Either way they must reach the decoder before
    // done(), since send() only put them aside.
    const auto learnIfDue = [&](bool ended) {
        if (!learning.due(ended)) return;
        if (!decoder->startLearnedFrom(learning.heard())) {
            if (!learning.tooLittle(ended)) return;
            // Too little speech to tell the microphone by: heard from the model's default after all.
            decoder->process(learning.heard().data(), learning.heard().size());
        }
        learning.done();
    };
    double lastPartialAt = 0;
    std::string lastPartial;

    for (;;) {
        if (cancelled_) {
            // startUtterance() has opened an utterance, so it is closed before the decoder goes
            // back for another task to use.
            decoder->endUtterance();
            pool_->release(std::move(decoder));
            return;
        }
        bool ended = false;
        const auto buffers = request->take(ended);
        for (const auto& buffer : buffers) {
            // Written as !(rate > 0) so that a NaN rate is skipped along with zero and negative
            // ones; the rate is a divisor in feed().
            if (!buffer->hasFloatChannelData() || buffer->frameLength == 0 || !(buffer->format.sampleRate > 0)) continue;
            // Only the first channel of a live buffer is heard. The count is capped by what the
            // channel really holds, in case frameLength claims more.
            input.feed(buffer->channels.front().data(),
                       std::min<std::size_t>(buffer->frameLength, buffer->channels.front().size()),
                       buffer->format.sampleRate);
        }
        if (!buffers.empty()) {
            learnIfDue(false);
            request->setSpeechActive(!input.inPause());
            // Measured in audio, not clock time. With buffers of 0.1 s the first check comes at
            // 0.3 s, as 0.2 is below 0.25, and the next at 0.6 s. An empty or unchanged text posts
            // nothing but still starts a new interval.
            if (request->options.shouldReportPartialResults && input.seconds() - lastPartialAt >= partialInterval) {
                lastPartialAt = input.seconds();
                std::string text = decoder->partialText();
                if (!text.empty() && text != lastPartial) {
                    lastPartial = text;
                    post(SpeechRecognitionResult{{std::move(text), {}}, false}, std::nullopt);
                }
            }
        }
        if (ended) {
            // The order matters: the flush brings out the resampler's last samples,
            // learnIfDue(true) then settles audio still being kept, and only then is the utterance
            // closed. Closed earlier, it would miss those words.
            input.flush();
            learnIfDue(true);
            const Transcription transcription = decoder->endUtterance();
            // A stream that heard no word proves nothing of its normalisation, and one that could
            // hear nothing at all would be kept for every later start.
            if (!transcription.segments.empty()) pool_->keepNormalisation(*decoder);
            request->setSpeechActive(false);
            // Back in the pool before the result goes out, so a segment restarting at once finds it.
            pool_->release(std::move(decoder));
            finish(transcription);
            pool_->returnFreedMemory();
            return;
        }
        // Waits only when the last take() brought nothing, so a backlog is worked off without
        // delay. cancel() wakes the request, and the loop then sees cancelled_.
        if (buffers.empty()) request->waitForAudio(kIdleWait, cancelled_);
    }
}

void PocketSphinxTask::runFile(const SpeechURLRecognitionRequest& request) {
    std::unique_ptr<AudioFile> file;
    try {
        // Opened before a decoder is acquired, so an unreadable file never occupies one.
        file = SndAudioFile::openForReading(request.url);
    } catch (const AudioPlatformError& e) {
        fail(SpeechRecognitionError::kAudioUnreadableCode, e.what());
        return;
    }
    std::unique_ptr<PocketSphinxDecoder> decoder;
    try {
        decoder = pool_->acquire(request.options.contextualStrings);
        decoder->applyHints(request.options.contextualStrings);
    } catch (const std::exception& e) {
        if (decoder) {
            decoder.reset();
            pool_->release(nullptr);
        }
        fail(SpeechRecognitionError::kCannotRunCode, e.what());
        return;
    }
    std::vector<std::int16_t> whole;
    DecoderInput input(whole);
    const AudioFormat format = file->processingFormat();
    auto block = AudioPCMBuffer::make(format, kFileBlockFrames);
    std::vector<float> mono(kFileBlockFrames);
    try {
        for (;;) {
            // Looked at before every block, so a long file can be abandoned while it is read. No
            // utterance has been started here, so the decoder goes back as it is.
            if (cancelled_) {
                pool_->release(std::move(decoder));
                return;
            }
            file->read(block, kFileBlockFrames);
            if (block.frameLength == 0) break;
            for (std::uint32_t f = 0; f < block.frameLength; ++f) {
                float sum = 0;
                for (const auto& channel : block.channels) sum += channel[f];
                // Channels are averaged, not summed, which keeps the mix in range: 0.2 and 0.6
                // give 0.4.
                mono[f] = sum / static_cast<float>(block.channels.size());
            }
            input.feed(mono.data(), block.frameLength, format.sampleRate);
        }
    } catch (const AudioPlatformError& e) {
        pool_->release(std::move(decoder));
        fail(SpeechRecognitionError::kAudioUnreadableCode, e.what());
        return;
    }
    input.flush();
    // A recording is whole before it is decoded: normalised by its own mean, its opening words are
    // heard as well as the rest, which a stream's running estimate only reaches seconds in.
    const Transcription transcription = decoder->decodeWhole(whole, cancelled_);
    pool_->release(std::move(decoder));
    finish(transcription);
    pool_->returnFreedMemory();
}

}  // namespace vantrel::platform::linux_audio
