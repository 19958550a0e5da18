#pragma once

#include "ai/ServerProcess.h"
#include "platform/DispatchQueue.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vantrel {

// The manager of a local language-model server process for the provider id "local_llm". Nothing
// starts that server in this system (the provider counts as unavailable); what remains is the stop
// path the application runs at termination, so no server process outlives the application.
class LocalLLMService {
public:
    static constexpr const char* kQueueLabel = "com.vantrel.llm.server";
    static constexpr double kKillDelaySeconds = 2.0;
    static constexpr std::size_t kAuthTokenLength = 32;

    static LocalLLMService& shared();
    static void installShared(std::shared_ptr<LocalLLMService> service);
    LocalLLMService();

    // Run on serverQueue(). Asks a running server to terminate and kills it 2 s later if it is still
    // running; clears the fields either way.
    void stopServer();
    platform::DispatchQueue& serverQueue() { return *serverQueue_; }

    // The launcher's side (on serverQueue()): the process that now serves.
    void adoptServerProcess(std::shared_ptr<ServerProcess> process);
    bool isServerRunning() const { return isServerRunning_; }
    bool hasServerProcess() const { return serverProcess_ != nullptr; }
    std::uint16_t serverPort() const { return serverPort_; }
    const std::string& serverAuthToken() const { return serverAuthToken_; }

    // 32 characters drawn uniformly from a-z, A-Z and 0-9 by the system's generator.
    static std::string makeAuthToken();

private:
    std::shared_ptr<ServerProcess> serverProcess_;
    std::uint16_t serverPort_ = 8080;
    bool isServerRunning_ = false;
    std::string serverAuthToken_;
    platform::DispatchQueueRef serverQueue_;
    platform::DispatchQueueRef reaperQueue_;  // runs the delayed kill check
    std::optional<std::filesystem::path> modelPath_;
};

}  // namespace vantrel
