#pragma once

#include "platform/Paths.h"
#include "platform/Permissions.h"
#include "platform/SystemInfo.h"
#include "platform/SystemLog.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::platform::memory {

// Folders under one fresh temporary root, removed when the object goes.
class TempPaths final : public Paths {
public:
    TempPaths();
    ~TempPaths() override;
    std::optional<std::filesystem::path> applicationSupport() const override;
    std::filesystem::path caches() const override { return root_ / "Caches"; }
    std::filesystem::path documents() const override { return root_ / "Documents"; }
    std::filesystem::path temporary() const override { return root_ / "tmp"; }

    const std::filesystem::path& root() const { return root_; }
    void setApplicationSupportAvailable(bool available) { hasApplicationSupport_ = available; }

private:
    std::filesystem::path root_;
    std::atomic<bool> hasApplicationSupport_{true};
};

struct CapturedLogLine {
    std::string subsystem;
    std::string category;
    LogType type;
    std::string line;
};

class CapturingSystemLog final : public SystemLog {
public:
    void write(std::string_view subsystem, std::string_view category, LogType type,
               std::string_view line) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({std::string(subsystem), std::string(category), type, std::string(line)});
    }
    std::vector<CapturedLogLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // True when any captured line contains `text`.
    bool contains(std::string_view text) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.line.find(text) != std::string::npos) return true;
        return false;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<CapturedLogLine> lines_;
};

class FixedSystemInfo final : public SystemInfo {
public:
    std::string osName() const override { return osName_; }
    std::string osVersionString() const override { return osVersionString_; }
    OsVersion osVersion() const override { return version_; }
    std::uint64_t physicalMemoryBytes() const override { return memory_; }
    int processorCount() const override { return processors_; }
    std::string architecture() const override { return architecture_; }
    std::filesystem::path executablePath() const override { return executable_; }
    std::string bundleVersion() const override { return bundleVersion_; }

    std::string osName_ = "Debian GNU/Linux";
    std::string osVersionString_ = "12 (bookworm)";
    OsVersion version_{12, 0, 0};
    std::uint64_t memory_ = 16ULL << 30;
    int processors_ = 8;
    std::string architecture_ = "x86_64";
    std::filesystem::path executable_ = "/usr/bin/vantrel";
    std::string bundleVersion_ = "1.0.0";
};

class SettablePermissions final : public Permissions {
public:
    PermissionStatus microphoneStatus() const override { return microphone; }
    void requestMicrophone(std::function<void(bool)> done) override {
        ++microphoneRequests;
        if (microphone == PermissionStatus::NotDetermined) microphone = grantOnRequest ? PermissionStatus::Authorized : PermissionStatus::Denied;
        done(microphone == PermissionStatus::Authorized);
    }
    PermissionStatus speechRecognitionStatus() const override { return speech; }
    void requestSpeechRecognition(std::function<void(PermissionStatus)> done) override {
        ++speechRequests;
        if (speech == PermissionStatus::NotDetermined) speech = grantOnRequest ? PermissionStatus::Authorized : PermissionStatus::Denied;
        done(speech);
    }
    bool isAccessibilityTrusted(bool prompt) const override {
        if (prompt) ++accessibilityPrompts;
        return accessibilityTrusted;
    }
    bool hasAudioInput() const override { return audioInput; }
    std::string speechRecognitionProblem() const override {
        return speech == PermissionStatus::Authorized ? std::string() : speechProblem;
    }

    // Set before the code under test runs: what keeps speech recognition from running, as a
    // desktop that asks no consent says it.
    std::string speechProblem;
    std::atomic<PermissionStatus> microphone{PermissionStatus::Authorized};
    std::atomic<PermissionStatus> speech{PermissionStatus::Authorized};
    std::atomic<bool> accessibilityTrusted{true};
    std::atomic<bool> audioInput{true};
    std::atomic<bool> grantOnRequest{true};
    std::atomic<int> microphoneRequests{0};
    std::atomic<int> speechRequests{0};
    mutable std::atomic<int> accessibilityPrompts{0};
};

}  // namespace vantrel::platform::memory
