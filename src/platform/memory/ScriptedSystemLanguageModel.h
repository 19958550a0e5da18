/*
 * Answers prompts from a queue of scripted replies shared by all sessions. Enqueued texts and
 * failures wait in order; a session passes its prompt and number to the model, which records them,
 * takes the front reply and returns or throws it. One mutex guards the settings, queue and
 * records, while the count of availability checks is atomic.
 */
#pragma once

#include "platform/SystemLanguageModel.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform::memory {

// The system language model of tests: availability and context size are set by the test, and
// sessions answer with scripted replies in order. Records every prompt with the session it went to.
class ScriptedSystemLanguageModel final : public SystemLanguageModel {
public:
    struct SentPrompt {
        int session;  // 1 for the first session made, 2 for the second...
        std::string prompt;
    };

    bool isAvailable() const override {
        ++availabilityChecks_;
        std::lock_guard lock(mutex_);
        return available_;
    }
    // Empty while the model is available, even though setAvailable stores a reason in either case.
    // Unlike isAvailable, asking this is not counted.
    std::string unavailableReason() const override {
        std::lock_guard lock(mutex_);
        return available_ ? std::string() : reason_;
    }
    std::optional<int> contextSize() const override {
        std::lock_guard lock(mutex_);
        return contextSize_;
    }
    std::shared_ptr<LanguageModelSession> makeSession() override {
        std::lock_guard lock(mutex_);
        // The increment happens before the value is passed, under the lock, so numbering starts at
        // 1 and no two sessions share a number.
        return std::make_shared<Session>(*this, ++sessionsMade_);
    }

    void setAvailable(bool available, std::string reason = "Model not ready") {
        std::lock_guard lock(mutex_);
        available_ = available;
        reason_ = std::move(reason);
    }
    void setContextSize(std::optional<int> tokens) {
        std::lock_guard lock(mutex_);
        contextSize_ = tokens;
    }
    void enqueueAnswer(std::string text) { push({std::move(text), std::nullopt, std::nullopt}); }
    void enqueueGenerationError(LanguageModelGenerationError::Kind kind, std::string description) {
        push({std::nullopt, GenerationFailure{kind, std::move(description)}, std::nullopt});
    }
    void enqueueFailure(std::string description) { push({std::nullopt, std::nullopt, std::move(description)}); }

    std::vector<SentPrompt> prompts() const {
        std::lock_guard lock(mutex_);
        return prompts_;
    }
    int sessionsMade() const {
        std::lock_guard lock(mutex_);
        return sessionsMade_;
    }
    int availabilityChecks() const { return availabilityChecks_; }

private:
    struct GenerationFailure {
        LanguageModelGenerationError::Kind kind;
        std::string description;
    };
    // Each enqueue method fills one of the three fields, and answer() relies on that.
    struct Reply {
        std::optional<std::string> text;
        std::optional<GenerationFailure> generationFailure;
        std::optional<std::string> failure;
    };

    class Session final : public LanguageModelSession {
    public:
        Session(ScriptedSystemLanguageModel& model, int id) : model_(model), id_(id) {}
        std::string respond(const std::string& prompt) override { return model_.answer(id_, prompt); }

    private:
        // A plain reference, so the model must outlive every session it has made.
        ScriptedSystemLanguageModel& model_;
        int id_;
    };

    void push(Reply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }

    // Replies are matched to calls, not to sessions: with A and B queued, session 2 asking first
    // gets A and session 1 then gets B.
    std::string answer(int session, const std::string& prompt) {
        Reply reply;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the queue is checked, so a prompt that finds no reply left still
            // shows up in prompts().
            prompts_.push_back({session, prompt});
            if (replies_.empty()) throw std::runtime_error("no scripted reply left");
            reply = std::move(replies_.front());
            replies_.pop_front();
        }
        if (reply.generationFailure)
            throw LanguageModelGenerationError(reply.generationFailure->kind, reply.generationFailure->description);
        if (reply.failure) throw std::runtime_error(*reply.failure);
        // Reached only when both failure fields are empty, which leaves a reply from
        // enqueueAnswer, whose text is set.
        return *reply.text;
    }

    mutable std::mutex mutex_;
    bool available_ = true;
    std::string reason_;
    std::optional<int> contextSize_;
    std::deque<Reply> replies_;
    std::vector<SentPrompt> prompts_;
    int sessionsMade_ = 0;
    // Mutable because isAvailable() is const yet counts its calls; atomic because it does so
    // before taking the lock.
    mutable std::atomic<int> availabilityChecks_{0};
};

}  // namespace vantrel::platform::memory
