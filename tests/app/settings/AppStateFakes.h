/*
 * Gives AppState tests an in-memory world to run in. AppStateHarness brings up a memory platform,
 * wraps its defaults in a save counter, installs the wrapper as the platform's defaults service
 * and hands its fakes to an AppState through dependencies(). The tests reach the same fakes
 * through the harness's shared pointers, setting values before an action and reading the recorded
 * calls after it. The settings document travels as bytes under "appSettings", the key that the
 * counter, the recorder and the document helpers all rely on.
 */
#pragma once

#include "app/AppState.h"
#include "app/NotificationNames.h"
#include "platform/memory/MemoryPlatform.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vantrel::testing {

class FakeLocalModel final : public LocalModelControl {
public:
    bool isModelLoaded() override { return loaded; }
    bool isModelAvailable(LocalModelTier tier) override { return available.count(tier) > 0; }
    // Notes the limit asked for but leaves `loaded` alone, so a test sees the request by itself;
    // unloadCalls moves only through unloadModel().
    bool unloadIfIdle(double idleSeconds) override {
        unloadIfIdleCalls.push_back(idleSeconds);
        return false;
    }
    void unloadModel() override {
        ++unloadCalls;
        loaded = false;
    }

    bool loaded = false;
    std::set<LocalModelTier> available;
    std::vector<double> unloadIfIdleCalls;
    int unloadCalls = 0;
};

class FakeSystemLanguageModel final : public SystemLanguageModelAvailability {
public:
    bool isAvailable() override { return available; }
    bool available = false;
};

class FakeHistory final : public RecentHistorySource {
public:
    std::vector<RecentTranscription> fetchRecent(std::size_t limit) override {
        fetchLimits.push_back(limit);
        // The minimum keeps the end iterator inside the list: a limit of 5 copies 5 of 7 entries,
        // or both of 2. Nothing is sorted, so a test that wants newest first must fill `entries`
        // in that order.
        return std::vector<RecentTranscription>(entries.begin(), entries.begin() + std::min(limit, entries.size()));
    }
    // Deletes as the archive does: entries older than `days` days by the platform's clock.
    void enforceRetention(std::optional<std::int64_t> days) override {
        // Recorded ahead of the early return, so calls that delete nothing show up as well.
        retentionCalls.push_back(days);
        if (!days || *days <= 0) return;
        // For 30 days the cutoff lies 720 hours back. The comparison below is strict, so an entry
        // exactly that old stays.
        const auto cutoff = platform::Platform::clock().wallNow() - std::chrono::hours(24 * *days);
        std::erase_if(entries, [&](const RecentTranscription& e) { return e.timestamp < cutoff; });
    }
    // An entry saved `days` days ago.
    void addEntry(int days) {
        RecentTranscription entry;
        entry.id = static_cast<std::int64_t>(entries.size()) + 1;
        entry.originalText = "saved " + std::to_string(days) + " days ago";
        entry.timestamp = platform::Platform::clock().wallNow() - std::chrono::hours(24 * days);
        entries.push_back(entry);
    }

    std::vector<RecentTranscription> entries;
    std::vector<std::size_t> fetchLimits;
    std::vector<std::optional<std::int64_t>> retentionCalls;
};

// Counts the saves of the settings document.
class CountingDefaults final : public platform::UserDefaults {
public:
    explicit CountingDefaults(std::shared_ptr<platform::UserDefaults> inner) : inner_(std::move(inner)) {}
    std::optional<nlohmann::json> value(const std::string& key) const override { return inner_->value(key); }
    std::optional<platform::Bytes> data(const std::string& key) const override { return inner_->data(key); }
    void setValue(const std::string& key, const nlohmann::json& v) override { inner_->setValue(key, v); }
    void setData(const std::string& key, const platform::Bytes& bytes) override {
        // Only byte writes under this one key count; setValue() passes through uncounted.
        if (key == "appSettings") ++settingsSaves;
        inner_->setData(key, bytes);
    }
    void remove(const std::string& key) override { inner_->remove(key); }
    void removeDomain() override { inner_->removeDomain(); }

    std::atomic<int> settingsSaves{0};

private:
    std::shared_ptr<platform::UserDefaults> inner_;
};

// Records every "appSettingsChanged" with the document stored at that moment.
struct SettingsChangeRecorder {
    std::vector<std::string> storedAtEachChange;
    platform::ObserverRegistration registration;

    SettingsChangeRecorder() {
        auto& center = platform::Platform::notifications();
        registration = platform::ObserverRegistration(
            center, center.addObserver(std::string(NotificationName::appSettingsChanged), [this](const platform::Notification&) {
                auto bytes = platform::Platform::defaults().data("appSettings");
                // A missing document is recorded as an empty string, which keeps count() equal to
                // the number of notifications.
                storedAtEachChange.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
            }));
    }
    std::size_t count() const { return storedAtEachChange.size(); }
};

struct AppStateHarness {
    // Declared first because the initializer of `defaults` reads platform.defaults; it is also
    // destroyed last.
    platform::memory::MemoryPlatform platform;
    std::shared_ptr<CountingDefaults> defaults = std::make_shared<CountingDefaults>(platform.defaults);
    std::shared_ptr<FakeLocalModel> localModel = std::make_shared<FakeLocalModel>();
    std::shared_ptr<FakeSystemLanguageModel> systemModel = std::make_shared<FakeSystemLanguageModel>();
    std::shared_ptr<FakeHistory> history = std::make_shared<FakeHistory>();

    AppStateHarness() {
        // From here the platform's defaults go through the counter. platform.defaults is still the
        // inner store, so writes made directly to it are visible through the wrapper but bypass
        // the count.
        platform::Platform::update([&](platform::Services& s) { s.defaults = defaults; });
    }

    AppState::Dependencies dependencies() const {
        AppState::Dependencies d;
        d.history = history;
        d.localModel = localModel;
        d.systemLanguageModel = systemModel;
        return d;
    }
    void storeDocument(std::string_view json) {
        defaults->setData("appSettings", platform::Bytes(json.begin(), json.end()));
    }
    // Null JSON when no document is stored. Text that is not valid JSON makes parse() throw.
    nlohmann::json storedDocument() const {
        auto bytes = defaults->data("appSettings");
        return bytes ? nlohmann::json::parse(*bytes) : nlohmann::json();
    }
};

}  // namespace vantrel::testing
