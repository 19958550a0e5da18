/*
 * Defines a typed test suite that each recognizer implementation instantiates with its own
 * backend, which supplies the recognizer, audio for a sentence, a way to wait and the word error
 * rate it is allowed. Each recognition test starts a task with a recording handler, waits for a
 * final result or an error, and then settles the backend so that late callbacks are caught too.
 * Only then does it judge the record, holding its mutex.
 */
#pragma once

// What the dictation code relies on from any speech recognizer, run against each implementation:
// partial results come before exactly one final result, a cancelled task reports only the
// cancellation, and a file request ends in one final result.

#include "platform/SpeechRecognizer.h"
#include "SpeechFixtures.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::speechtest {

// Keeps what a task reports, both by kind and in order of arrival. The mutex is there because an
// implementation may call back from a thread other than the test's.
struct RecordedCallbacks {
    std::mutex mutex;
    std::vector<std::string> partials;
    std::vector<std::string> finals;
    std::vector<platform::SpeechRecognitionError> errors;
    std::vector<char> order;  // 'p', 'f', 'e' as they came

    // The handler keeps a pointer to this object, so the object must outlive any task that can
    // still call it. An error is looked at first, so a callback with both an error and a result
    // counts as an error; one with neither is not recorded.
    platform::RecognitionHandler handler() {
        return [this](const std::optional<platform::SpeechRecognitionResult>& result,
                      const std::optional<platform::SpeechRecognitionError>& error) {
            std::lock_guard lock(mutex);
            if (error) {
                errors.push_back(*error);
                order.push_back('e');
            } else if (result && result->isFinal) {
                finals.push_back(result->bestTranscription.formattedString);
                order.push_back('f');
            } else if (result) {
                partials.push_back(result->bestTranscription.formattedString);
                order.push_back('p');
            }
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return order.size();
    }
    // Takes the lock itself, as count() does, so neither may be called while the test holds the
    // mutex, which is not recursive.
    bool hasFinalOrError() {
        std::lock_guard lock(mutex);
        return !finals.empty() || !errors.empty();
    }
};

inline constexpr const char* kContractSentence = "please send the report to the team before the meeting on monday morning";

template <typename Backend>
class SpeechRecognizerContract : public ::testing::Test {
protected:
    Backend backend;
};
// Each test defined below must also be named in the registration at the end of the header.
TYPED_TEST_SUITE_P(SpeechRecognizerContract);

TYPED_TEST_P(SpeechRecognizerContract, OnlyUSEnglishIsOffered) {
    auto service = this->backend.recognizer();
    auto english = service->recognizer("en-US");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->localeIdentifier(), "en-US");
    EXPECT_TRUE(english->isAvailable());
    EXPECT_FALSE(service->recognizer("de-DE"));
}

TYPED_TEST_P(SpeechRecognizerContract, PartialsComeBeforeOneFinal) {
    auto english = this->backend.recognizer()->recognizer("en-US");
    // The audio is asked for before the task starts because a backend may prepare its answer here,
    // as the scripted one does.
    const auto audio = this->backend.speech(kContractSentence);
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    request->options.contextualStrings = {"Vantrel"};
    RecordedCallbacks calls;
    auto task = english->recognitionTask(request, calls.handler());
    for (const auto& buffer : audio) request->append(buffer);
    request->endAudio();
    ASSERT_TRUE(this->backend.waitUntil([&] { return calls.hasFinalOrError(); }));
    // Settling after the first final gives a wrongly sent second one time to show up in the count.
    this->backend.settle();

    std::lock_guard lock(calls.mutex);
    EXPECT_TRUE(calls.errors.empty());
    ASSERT_EQ(calls.finals.size(), 1u);
    ASSERT_FALSE(calls.partials.empty());
    // With no errors and exactly one final, a final in last place proves that the partials all
    // came before it.
    EXPECT_EQ(calls.order.back(), 'f');
    EXPECT_LE(wordErrorRate(kContractSentence, calls.finals[0]), TypeParam::maxWordErrorRate) << calls.finals[0];
    EXPECT_FALSE(task->isCancelled());
}

TYPED_TEST_P(SpeechRecognizerContract, CancelReportsOnlyTheCancellation) {
    auto english = this->backend.recognizer()->recognizer("en-US");
    const auto audio = this->backend.speech(kContractSentence);
    auto request = std::make_shared<platform::SpeechAudioBufferRecognitionRequest>();
    RecordedCallbacks calls;
    auto task = english->recognitionTask(request, calls.handler());
    for (std::size_t i = 0; i < audio.size() / 2; ++i) request->append(audio[i]);
    this->backend.settle();
    // Partials from the first half of the audio are allowed, so they are counted once they have
    // settled and before the cancellation.
    const std::size_t before = calls.count();
    task->cancel();
    // The second cancel must not add a second error.
    task->cancel();
    // Audio appended after the cancellation must be accepted without leading to any further
    // result.
    for (std::size_t i = audio.size() / 2; i < audio.size(); ++i) request->append(audio[i]);
    request->endAudio();
    ASSERT_TRUE(this->backend.waitUntil([&] { return calls.hasFinalOrError(); }));
    this->backend.settle();

    std::lock_guard lock(calls.mutex);
    EXPECT_TRUE(task->isCancelled());
    EXPECT_TRUE(calls.finals.empty());
    ASSERT_EQ(calls.errors.size(), 1u);
    EXPECT_EQ(calls.errors[0].code, platform::SpeechRecognitionError::kCancelledCode);
    EXPECT_EQ(calls.order.size(), before + 1);  // nothing but the cancellation after cancel()
}

TYPED_TEST_P(SpeechRecognizerContract, FileRequestEndsInOneFinal) {
    auto english = this->backend.recognizer()->recognizer("en-US");
    platform::SpeechURLRecognitionRequest request;
    request.url = this->backend.speechFile(kContractSentence);
    // With partial results turned off, even one partial fails the test.
    request.options.shouldReportPartialResults = false;
    RecordedCallbacks calls;
    english->recognitionTask(request, calls.handler());
    ASSERT_TRUE(this->backend.waitUntil([&] { return calls.hasFinalOrError(); }));
    this->backend.settle();

    std::lock_guard lock(calls.mutex);
    EXPECT_TRUE(calls.errors.empty());
    EXPECT_TRUE(calls.partials.empty());
    ASSERT_EQ(calls.finals.size(), 1u);
    EXPECT_LE(wordErrorRate(kContractSentence, calls.finals[0]), TypeParam::maxWordErrorRate) << calls.finals[0];
}

REGISTER_TYPED_TEST_SUITE_P(SpeechRecognizerContract, OnlyUSEnglishIsOffered, PartialsComeBeforeOneFinal,
                            CancelReportsOnlyTheCancellation, FileRequestEndsInOneFinal);

}  // namespace vantrel::speechtest
