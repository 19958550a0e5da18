#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/Permissions.h"
#include "platform/SystemInfo.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

#include <functional>
#include <memory>
#include <mutex>

namespace vantrel::platform {

// Services of later features; each header lives beside this one.
class AudioEngine;
class SpeechRecognizer;
class SoundPlayer;
class Pasteboard;
class KeyEvents;
class HotKeys;
class Workspace;
class Accessibility;
class SystemLanguageModel;
class UrlDownloader;
class UpdateController;
class WindowSystem;
class EnglishSourceFiles;

// The services the process runs on. The application installs the Linux set at start; tests install
// the in-memory set. Services are shared pointers so a reader keeps its copy alive even if a test
// swaps the set. Later features add their services here.
struct Services {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<DispatchQueueFactory> queues;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<Paths> paths;
    std::shared_ptr<SystemLog> systemLog;
    std::shared_ptr<SystemInfo> systemInfo;
    std::shared_ptr<Permissions> permissions;

    // Optional: absent until the feature that needs it installs one (tests install fakes).
    std::shared_ptr<AudioEngine> audioEngine;
    std::shared_ptr<SpeechRecognizer> speechRecognizer;
    std::shared_ptr<SoundPlayer> soundPlayer;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<KeyEvents> keyEvents;
    std::shared_ptr<HotKeys> hotKeys;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<SystemLanguageModel> systemLanguageModel;
    std::shared_ptr<UrlDownloader> urlDownloader;
    std::shared_ptr<UpdateController> updateController;
    std::shared_ptr<WindowSystem> windowSystem;  // windows, panels, status item (Qt in the app)
    // What the text road reads sentence ends and verbs from, once it needs them; absent, it
    // cannot tell.
    std::shared_ptr<EnglishSourceFiles> englishSourceFiles;
};

class Platform {
public:
    // Installs a complete set; any missing member is an error the caller sees at once.
    static void install(Services services);
    static Services current();
    // Replaces one member of the installed set: Platform::update([&](Services& s) { s.pasteboard = p; }).
    static void update(const std::function<void(Services&)>& change);

    static Clock& clock() { return *current().clock; }
    static MainQueue& mainQueue() { return *current().mainQueue; }
    static UserDefaults& defaults() { return *current().defaults; }
    static Paths& paths() { return *current().paths; }
    static SystemLog& systemLog() { return *current().systemLog; }
    static SystemInfo& systemInfo() { return *current().systemInfo; }
    static Permissions& permissions() { return *current().permissions; }
    static DispatchQueueRef makeSerialQueue(const std::string& label) {
        return current().queues->makeSerialQueue(label);
    }
    static DispatchQueueRef makeLoggingQueue(const std::string& label) {
        return current().queues->makeLoggingQueue(label);
    }
    static NotificationCenter& notifications() { return NotificationCenter::defaultCenter(); }
};

}  // namespace vantrel::platform
