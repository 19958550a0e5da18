#pragma once

#include "platform/SpeechRecognizer.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// A recognition task's own error, passed on unchanged to the caller of a file transcription.
class RecognitionTaskError : public std::runtime_error {
public:
    explicit RecognitionTaskError(platform::SpeechRecognitionError error)
        : std::runtime_error(error.message), error_(std::move(error)) {}
    const platform::SpeechRecognitionError& error() const { return error_; }

private:
    platform::SpeechRecognitionError error_;
};

// The result of an asynchronous file transcription: a text, or the error that ended it
// (TranscriptionError, RecognitionTaskError or the audio platform's error).
class TranscriptionOutcome {
public:
    static TranscriptionOutcome success(std::string text, std::vector<platform::TranscriptionSegment> words = {}) {
        TranscriptionOutcome outcome(std::move(text), nullptr);
        outcome.words_ = std::move(words);
        return outcome;
    }
    static TranscriptionOutcome failure(std::exception_ptr error) { return TranscriptionOutcome({}, std::move(error)); }
    template <typename E>
    static TranscriptionOutcome failure(const E& error) {
        return failure(std::make_exception_ptr(error));
    }

    bool ok() const { return !error_; }
    // The text, or the error rethrown.
    const std::string& value() const {
        if (error_) std::rethrow_exception(error_);
        return text_;
    }
    const std::exception_ptr& error() const { return error_; }
    // The text's words with their times in the file, when the recognizer gave them.
    const std::vector<platform::TranscriptionSegment>& words() const { return words_; }
    // The error's user-facing description ("" on success).
    std::string errorDescription() const {
        if (!error_) return {};
        try {
            std::rethrow_exception(error_);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "Unknown error";
        }
    }

private:
    TranscriptionOutcome(std::string text, std::exception_ptr error) : text_(std::move(text)), error_(std::move(error)) {}
    std::string text_;
    std::exception_ptr error_;
    std::vector<platform::TranscriptionSegment> words_;
};

using TranscriptionCompletion = std::function<void(TranscriptionOutcome)>;

}  // namespace vantrel
