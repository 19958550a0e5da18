// vantrel-cli dictate: one whole dictation from a sound file, as the application runs it.
#include "app/AppState.h"
#include "cli/SoundFileLength.h"
#include "dictation/SmartContextService.h"
#include "dictation/VoiceCommand.h"
#include "dictation/session/DictationService.h"
#include "dictation/session/StandardSessionServices.h"
#include "dictation/session/providers/SessionModelProviders.h"
#include "history/HistoryService.h"
#include "platform/HotKeys.h"
#include "platform/Platform.h"
#include "platform/SystemLanguageModel.h"
#include "platform/linux/audio/LinuxAudioEngine.h"
#include "platform/linux/audio/LinuxAudioServices.h"
#include "platform/linux/core/EventLoopMainQueue.h"
#include "platform/linux/core/LinuxPlatform.h"
#include "platform/memory/MemoryPasteboard.h"
#include "platform/memory/MemoryServices.h"
#include "platform/memory/MemoryUserDefaults.h"
#include "platform/memory/ScriptedHotKeys.h"
#include "snippets/service/SnippetService.h"
#include "snippets/session/SnippetVoiceCues.h"
#include "speech/AudioService.h"
#include "speech/TranscriptionService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cli {
namespace {

constexpr const char* kDictateUsage =
    "usage: vantrel-cli dictate FILE [--app BUNDLE_ID] [--provider ID] [--preview-off] [--history PATH]\n\n"
    "Runs one whole dictation with the sound file as the microphone: the shortcut goes down, the file\n"
    "plays at its real pace, the shortcut goes up when it ends. The text is pasted into an in-memory\n"
    "clipboard and printed; the latency line goes to standard error. The history row goes to a\n"
    "temporary database unless --history names a Vantrel history database (or a new file in a folder\n"
    "that exists); any other file there is refused and left as it is.\n";

// The dictation shortcut as the application registers it by default (Option-Space).
constexpr platform::KeyCombination kShortcut{49, 1ull << 19};

int usageError(const std::string& message) {
    std::fprintf(stderr, "vantrel-cli dictate: %s\n\n%s", message.c_str(), kDictateUsage);
    return 2;
}

// Pastes into the in-memory clipboard; nothing on this machine receives a key chord.
class PasteboardPaster final : public session::Paster {
public:
    explicit PasteboardPaster(std::shared_ptr<platform::Pasteboard> pasteboard) : pasteboard_(std::move(pasteboard)) {}
    void paste(const std::string& text, const session::PasteTarget&, std::function<void(PasteResult)> done) override {
        const bool ok = pasteboard_->setString(text);
        pasted = text;
        platform::Platform::mainQueue().async(
            [done, ok] { done(ok ? PasteResult::ok() : PasteResult::failed(PasteError::clipboardCopyFailed)); });
    }
    std::optional<std::string> pasted;

private:
    std::shared_ptr<platform::Pasteboard> pasteboard_;
};

}  // namespace

int runDictateCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usageError("missing FILE");
    if (args[0] == "--help") {
        std::fputs(kDictateUsage, stdout);
        return 0;
    }
    std::optional<std::string> app, provider, historyPath;
    bool previewOff = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const auto& a = args[i];
        if ((a == "--app" || a == "--provider" || a == "--history") && i + 1 < args.size()) {
            (a == "--app" ? app : a == "--provider" ? provider : historyPath) = args[++i];
        } else if (a == "--preview-off") {
            previewOff = true;
        } else {
            return usageError("unknown argument '" + a + "'");
        }
    }
    if (provider && !postProcessProviderFromRawValue(*provider))
        return usageError("unknown provider '" + *provider +
                          "' (apple_intelligence, local_llm, mlx_tamrin, rule_based)");
    const auto length = soundFileSeconds("dictate", args[0]);
    if (!length) return 1;
    const double seconds = *length;
    ::setenv(platform::linux_audio::LinuxAudioEngine::inputFileVariable, args[0].c_str(), 1);

    auto loop = std::make_shared<platform::EventLoopMainQueue>();
    platform::installLinuxPlatform(loop);
    platform::linux_audio::installLinuxAudioServices({.commandPhrases = VoiceCommand::spokenPhrases()});
    auto pasteboard = std::make_shared<platform::memory::MemoryPasteboard>();
    auto hotKeys = std::make_shared<platform::memory::ScriptedHotKeys>(loop);
    platform::Platform::update([&](platform::Services& s) {
        // The user's own settings file is neither read nor changed by a measurement run.
        s.defaults = std::make_shared<platform::memory::MemoryUserDefaults>();
        s.permissions = std::make_shared<platform::memory::SettablePermissions>();
        s.pasteboard = pasteboard;
        s.hotKeys = hotKeys;
    });

    AppState state;
    {
        AppSettings settings = state.settings();
        if (provider) settings.postProcessProviderId = *provider;
        if (previewOff) settings.previewBeforePaste = false;
        settings.audioFeedbackEnabled = false;
        state.setSettings(settings);
    }

    const bool keepHistory = historyPath.has_value();
    std::filesystem::path databaseFile;
    try {
        databaseFile = keepHistory ? std::filesystem::path(*historyPath)
                                   : platform::Platform::paths().temporary() /
                                         ("vantrel-dictate-" + std::to_string(::getpid()) + ".sqlite");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrel-cli dictate: no private temporary folder: %s\n", e.what());
        return 1;
    }
    int status = 1;
    {
        // A named archive is the user's path: only Vantrel's archive, or a new one, is written there.
        // One another program holds locked keeps the entry waiting beside it, as `history add` does.
        HistoryService history(databaseFile, HistoryFileRules{.ownPlace = !keepHistory});
        if (!history.isAvailable() && !history.isLockedOut()) {
            std::fprintf(stderr, "vantrel-cli dictate: cannot use %s: %s\n", databaseFile.c_str(),
                         history.unavailableReason().c_str());
            return 1;
        }
        auto transcription = std::make_shared<TranscriptionService>();
        auto audio = std::make_shared<AudioService>(
            [transcription](const platform::AudioBufferRef& buffer) { transcription->appendAudioBuffer(buffer); });
        auto deps = StandardSessionServices::dependencies(transcription, audio, history, state);
        auto paster = std::make_shared<PasteboardPaster>(pasteboard);
        deps.paster = paster;
        deps.systemModel = SessionModelProviders::systemModel();
        deps.localModel = SessionModelProviders::localModel([&state] { return state.settings().localModelTier; });
        deps.playChime = [](bool, AudioFeedbackStyle) {};
        deps.playQuietStopSound = [] {};
        deps.focusedField = [](int) { return FieldDetection{FocusedFieldKind::standard, true}; };
        deps.frontmostProcessId = [] { return 0; };
        deps.frontmostBundleID = [app] { return app; };
        // Spoken saved-text and rewrite-mode cues over the default library, as on a first launch.
        auto snippets = std::make_shared<SnippetService>(
            SnippetService::Dependencies{std::make_shared<AppStateLibraryStore>(state), [app] { return app; }, {}});
        snippets->installDefaultLibrary();
        deps.cues = std::make_shared<SnippetVoiceCues>(snippets);
        deps.frontmostAppName = [] { return std::optional<std::string>(); };
        deps.effectiveProviderId = [app](const AppSettings& s) {
            const auto model = platform::Platform::current().systemLanguageModel;
            return SmartContextService::providerIdForApp(app.value_or(std::string()), s, model && model->isAvailable());
        };
        deps.effectiveTone = [app](const AppSettings& s) {
            return app ? SmartContextService::toneForApp(*app, s) : s.refinementTone;
        };
        auto service = DictationService::make(std::move(deps));

        service->setCompletionObserver([&](const DictationService::Report& report) {
            if (paster->pasted) {
                std::printf("%s\n", paster->pasted->c_str());
                status = 0;
            } else {
                std::fprintf(stderr, "vantrel-cli dictate: nothing was pasted (%s)\n", report.sourceLabel.c_str());
            }
            std::fprintf(stderr, "%s\n", report.latencyLine.c_str());
            if (auto url = audio->audioFileURL()) {
                std::error_code ignored;
                std::filesystem::remove(*url, ignored);
            }
            loop->quit();
        });

        auto registration = hotKeys->registerHotKey(kShortcut, true);
        registration->setKeyDownHandler([service] { service->startDictation(); });
        registration->setKeyUpHandler([service] { service->stopDictation(); });

        // Warm the recognizer first, as the application does at launch, then hold the shortcut for
        // the length of the file and a moment after it, as a speaker does.
        transcription->preWarm();
        // Lives until the loop has run; each turn posts a copy that reaches it by reference, so
        // nothing holds itself alive.
        std::function<void()> poll;
        poll = [&] {
            if (!transcription->isWarmedUp()) {
                loop->asyncAfter(platform::Duration(0.02), poll);
                return;
            }
            hotKeys->press(kShortcut);
            loop->asyncAfter(platform::Duration(seconds + 0.3), [&] { hotKeys->release(kShortcut); });
        };
        loop->async(poll);
        loop->asyncAfter(platform::Duration(seconds + 90.0), [&] {
            std::fprintf(stderr, "vantrel-cli dictate: the dictation did not finish\n");
            loop->quit();
        });
        loop->run();
        registration.reset();
        // Kept, so a script must not dictate it again: it is written at the archive's next save.
        std::error_code ec;
        if (const auto waiting = history.pendingFile(); keepHistory && waiting && std::filesystem::exists(*waiting, ec))
            std::fprintf(stderr,
                         "vantrel-cli dictate: the history file could not be written now; the entry is kept in %s "
                         "and added once the file is free\n",
                         waiting->c_str());
    }
    if (!keepHistory) {
        std::error_code ignored;
        std::filesystem::remove(databaseFile, ignored);
    }
    return status;
}

}  // namespace vantrel::cli
