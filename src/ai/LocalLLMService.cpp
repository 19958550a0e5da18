#include "ai/LocalLLMService.h"

#include "app/ServiceWiring.h"
#include "platform/Platform.h"

#include <random>

namespace vantrel {

LocalLLMService& LocalLLMService::shared() {
    return *leakedSlot<LocalLLMService>("LocalLLMService").get([] { return std::make_shared<LocalLLMService>(); });
}

void LocalLLMService::installShared(std::shared_ptr<LocalLLMService> service) {
    leakedSlot<LocalLLMService>("LocalLLMService").install(std::move(service));
}

LocalLLMService::LocalLLMService()
    : serverAuthToken_(makeAuthToken()),
      serverQueue_(platform::Platform::makeSerialQueue(kQueueLabel)),
      reaperQueue_(platform::Platform::makeSerialQueue("com.vantrel.llm.server.reaper")) {}

std::string LocalLLMService::makeAuthToken() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;
    // Bytes at or above the largest multiple of 62 are drawn again, so no character is favoured.
    constexpr unsigned kLimit = 256 / kAlphabetSize * kAlphabetSize;
    std::random_device device;
    std::string token;
    while (token.size() < kAuthTokenLength) {
        const unsigned byte = device() & 0xFFu;
        if (byte < kLimit) token += kAlphabet[byte % kAlphabetSize];
    }
    return token;
}

void LocalLLMService::adoptServerProcess(std::shared_ptr<ServerProcess> process) {
    serverProcess_ = std::move(process);
    isServerRunning_ = serverProcess_ && serverProcess_->isRunning();
}

void LocalLLMService::stopServer() {
    if (serverProcess_ && serverProcess_->isRunning()) {
        serverProcess_->terminate();
        // The check holds the process; the handle itself never signals a process it has reaped.
        reaperQueue_->asyncAfter(platform::Duration(kKillDelaySeconds), [process = serverProcess_] {
            if (process->isRunning()) process->kill();
        });
    }
    serverProcess_.reset();
    isServerRunning_ = false;
}

}  // namespace vantrel
