#include "snippets/service/SnippetService.h"

#include "app/AppState.h"
#include "app/Logger.h"
#include "app/SettingsLimits.h"
#include "app/MainThread.h"
#include "app/ServiceWiring.h"
#include "app/Uuid.h"
#include "dictation/SmartContextService.h"
#include "platform/Platform.h"
#include "snippets/CueMatching.h"
#include "snippets/DefaultLibrary.h"
#include "text/Unicode.h"

#include <algorithm>
#include <set>

namespace vantrel {
namespace {

SharedServiceSlot<SnippetService>& sharedSlot() { return leakedSlot<SnippetService>("SnippetService"); }

template <typename T>
auto findId(std::vector<T>& list, const std::string& id) {
    return std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
}

// What a load would leave out is refused now, while the user can still shorten it: stored, it
// would vanish at the next launch.
template <typename T>
bool tooLarge(const T& item, const char* what) {
    if (SettingsLimits::fits(item)) return false;
    Logger::warning("Did not save the " + std::string(what) + " '" + item.id +
                    "': " + SettingsLimits::tooLargeMessage(what));
    return true;
}

void refuseOneTooMany(const std::string& id, std::size_t maxCount, const char* what) {
    Logger::warning("Did not save the " + std::string(what) + " '" + id + "': at most " + std::to_string(maxCount) +
                    " are kept");
}

// Switches off the first other enabled saved text with `snippet`'s cue, in the list as stored; its
// title, or none. A switched-off saved text fires nothing, so it takes the cue from nobody: editing
// it must not silence the enabled one the user relies on. Empty cues never fire: no conflict.
std::optional<std::string> takeSnippetCue(std::vector<Snippet>& list, const Snippet& snippet, bool isUpdate) {
    if (!snippet.isEnabled) return std::nullopt;
    const std::string key = cues::cueKey(snippet.cue);
    if (key.empty()) return std::nullopt;
    for (auto& other : list) {
        if ((isUpdate && other.id == snippet.id) || !other.isEnabled || other.cue != key) continue;
        other.isEnabled = false;
        return other.title;
    }
    return std::nullopt;
}

void logSnippetCueTaken(const Snippet& snippet, const std::optional<std::string>& from, bool isUpdate) {
    if (!from) return;
    Logger::warning(std::string(isUpdate ? "Updated snippet cue '" : "Snippet cue '") + cues::cueKey(snippet.cue) +
                    (isUpdate ? "' conflicts with '" : "' conflicts with existing '") + *from +
                    "' — disabling the old one");
}

// As for saved texts, but every other enabled mode with the cue is switched off; their names.
std::vector<std::string> takeModeCue(std::vector<RewriteMode>& list, const RewriteMode& mode) {
    std::vector<std::string> from;
    if (!mode.isEnabled || !mode.voiceCue) return from;
    const std::string key = cues::cueKey(*mode.voiceCue);
    if (key.empty()) return from;
    for (auto& other : list) {
        if (other.id == mode.id || !other.isEnabled || !other.voiceCue || *other.voiceCue != key) continue;
        other.isEnabled = false;
        from.push_back(other.name);
    }
    return from;
}

void logModeCueTaken(const RewriteMode& mode, const std::vector<std::string>& from) {
    for (const auto& name : from)
        Logger::warning("Rewrite mode cue '" + cues::cueKey(*mode.voiceCue) + "' conflicts with '" + name +
                        "' — disabling the old one");
}

}  // namespace

SnippetService& SnippetService::shared() {
    auto service = sharedSlot().get([] {
        Dependencies deps;
        deps.store = std::make_shared<AppStateLibraryStore>(AppState::shared());
        deps.frontmostAppBundleID = [] { return SmartContextService::shared()->frontmostAppBundleID(); };
        return std::make_shared<SnippetService>(std::move(deps));
    });
    service->installDefaultLibrary();
    return *service;
}

void SnippetService::installShared(std::shared_ptr<SnippetService> service) { sharedSlot().install(std::move(service)); }

SnippetService::SnippetService(Dependencies dependencies) : deps_(std::move(dependencies)) {
    if (!deps_.makeId) deps_.makeId = [] { return Uuid::random().string(); };
    if (!deps_.frontmostAppBundleID) deps_.frontmostAppBundleID = [] { return std::optional<std::string>(); };
}

void SnippetService::onMain(std::function<void()> work) {
    if (MainThread::isCurrent()) {
        work();
        return;
    }
    std::weak_ptr<int> alive = lifetime_;
    platform::Platform::mainQueue().async([alive, work = std::move(work)] {
        if (alive.lock()) work();
    });
}

// ---- Matching -------------------------------------------------------------------------------

std::optional<Snippet> SnippetService::match(std::string_view transcript,
                                             const std::optional<std::string>* bundleID) const {
    const std::string key = cues::cueKey(transcript);
    if (key.empty()) return std::nullopt;
    const auto app = bundleID ? *bundleID : deps_.frontmostAppBundleID();
    const auto list = deps_.store->snippets();
    if (const Snippet* found = cues::findSnippet(*list, key, app)) return *found;
    return std::nullopt;
}

std::optional<Snippet> SnippetService::matchSnippet(std::string_view transcript) const {
    return match(transcript, nullptr);
}

std::optional<Snippet> SnippetService::matchSnippet(std::string_view transcript, const std::string& bundleID) const {
    const std::optional<std::string> app = bundleID;
    return match(transcript, &app);
}

std::optional<RewriteMode> SnippetService::matchRewriteMode(std::string_view transcript) const {
    const std::string key = cues::cueKey(transcript);
    if (key.empty()) return std::nullopt;
    const auto list = deps_.store->rewriteModes();
    if (const RewriteMode* found = cues::findRewriteMode(*list, key)) return *found;
    return std::nullopt;
}

// ---- Saved texts ----------------------------------------------------------------------------
// Every change is one edit of the list as stored when it is written (under the file's lock): the
// limit and the cue conflicts are judged on that list, not on this process's copy, which another
// process (an import) may have changed since. An edit may run more than once; what it reports is
// the run that was written.

void SnippetService::addSnippet(Snippet snippet) {
    onMain([this, snippet = std::move(snippet)] {
        if (tooLarge(snippet, "saved text")) return;
        bool full = false;
        std::optional<std::string> cueFrom;
        deps_.store->editSnippets([&snippet, &full, &cueFrom](std::vector<Snippet>& list) {
            full = list.size() >= SettingsLimits::kMaxSnippets;
            cueFrom.reset();
            if (full) return false;
            cueFrom = takeSnippetCue(list, snippet, false);
            list.push_back(snippet);
            return true;
        });
        if (full) return refuseOneTooMany(snippet.id, SettingsLimits::kMaxSnippets, "saved text");
        logSnippetCueTaken(snippet, cueFrom, false);
    });
}

void SnippetService::updateSnippet(Snippet snippet) {
    onMain([this, snippet = std::move(snippet)] {
        if (tooLarge(snippet, "saved text")) return;
        std::optional<std::string> cueFrom;
        deps_.store->editSnippets([&snippet, &cueFrom](std::vector<Snippet>& list) {
            cueFrom.reset();
            // A late update (a last-use stamp after a delete) must not switch another saved text off.
            auto it = findId(list, snippet.id);
            if (it == list.end()) return false;
            const auto index = it - list.begin();
            cueFrom = takeSnippetCue(list, snippet, true);
            list[index] = snippet;
            return true;
        });
        logSnippetCueTaken(snippet, cueFrom, true);
    });
}

void SnippetService::toggleSnippetNow(const std::string& id) {
    deps_.store->editSnippets([id](std::vector<Snippet>& list) {
        auto it = findId(list, id);
        if (it == list.end()) return false;
        it->isEnabled = !it->isEnabled;
        return true;
    });
}

void SnippetService::toggleSnippet(const std::string& id) {
    onMain([this, id] { toggleSnippetNow(id); });
}

void SnippetService::deleteSnippet(const std::string& id) {
    onMain([this, id] {
        deps_.store->editSnippets([id](std::vector<Snippet>& list) {
            std::erase_if(list, [&](const Snippet& s) { return s.id == id; });
            return true;  // a delete always writes, found or not
        });
    });
}

void SnippetService::markSnippetUsed(const std::string& id, platform::WallTime when) {
    onMain([this, id, when] {
        // Only the stamp is written, on the record as stored: a cue matched from an older copy must
        // not bring that copy's other fields back.
        deps_.store->editSnippets([id, when](std::vector<Snippet>& list) {
            auto it = findId(list, id);
            if (it == list.end()) return false;
            it->lastUsed = when;
            return true;
        });
    });
}

// ---- Rewrite modes --------------------------------------------------------------------------

void SnippetService::resolveRewriteModeCueConflicts(const RewriteMode& mode) {
    std::vector<std::string> from;
    deps_.store->editRewriteModes([&mode, &from](std::vector<RewriteMode>& list) {
        from = takeModeCue(list, mode);
        return !from.empty();
    });
    logModeCueTaken(mode, from);
}

void SnippetService::addRewriteMode(RewriteMode mode) {
    onMain([this, mode = std::move(mode)] {
        if (tooLarge(mode, "rewrite mode")) return;
        bool full = false;
        std::vector<std::string> cueFrom;
        deps_.store->editRewriteModes([&mode, &full, &cueFrom](std::vector<RewriteMode>& list) {
            full = list.size() >= SettingsLimits::kMaxRewriteModes;
            cueFrom.clear();
            if (full) return false;
            cueFrom = takeModeCue(list, mode);
            list.push_back(mode);
            return true;
        });
        if (full) return refuseOneTooMany(mode.id, SettingsLimits::kMaxRewriteModes, "rewrite mode");
        logModeCueTaken(mode, cueFrom);
    });
}

void SnippetService::updateRewriteMode(RewriteMode mode) {
    onMain([this, mode = std::move(mode)] {
        if (tooLarge(mode, "rewrite mode")) return;
        std::vector<std::string> cueFrom;
        deps_.store->editRewriteModes([&mode, &cueFrom](std::vector<RewriteMode>& list) {
            cueFrom.clear();
            auto it = findId(list, mode.id);
            if (it == list.end()) return false;
            *it = mode;
            cueFrom = takeModeCue(list, mode);
            return true;
        });
        logModeCueTaken(mode, cueFrom);
    });
}

void SnippetService::toggleRewriteMode(const std::string& id) {
    onMain([this, id] {
        deps_.store->editRewriteModes([id](std::vector<RewriteMode>& list) {
            auto it = findId(list, id);
            if (it == list.end()) return false;
            it->isEnabled = !it->isEnabled;
            return true;
        });
    });
}

void SnippetService::deleteRewriteMode(const std::string& id) {
    onMain([this, id] {
        deps_.store->editRewriteModes([id](std::vector<RewriteMode>& list) {
            std::erase_if(list, [&](const RewriteMode& m) { return m.id == id; });
            return true;  // a delete always writes, found or not
        });
    });
}

// ---- Default library ------------------------------------------------------------------------

const std::vector<RewriteMode>& SnippetService::rewriteModeTemplates() { return defaultlibrary::rewriteModeTemplates(); }

void SnippetService::installDefaultLibrary() {
    std::call_once(installed_, [this] {
        installDefaultSnippets();
        installDefaultRewriteModes();
    });
}

void SnippetService::installDefaultSnippets() {
    using namespace defaultlibrary;
    onMain([this] {
        const std::string versionKey(kSnippetLibraryVersionKey);
        // Only a library upgrade installs: a user who deleted every saved text keeps an empty list.
        if (deps_.store->libraryVersion(versionKey) >= kSnippetLibraryVersion) return;
        const auto defaults = makeDefaultSnippets(deps_.makeId);
        bool wasEmpty = false;
        int disabled = 0;
        int added = 0;
        deps_.store->editSnippets([&defaults, &wasEmpty, &disabled, &added](std::vector<Snippet>& list) {
            disabled = added = 0;
            wasEmpty = list.empty();
            if (wasEmpty) {
                list = defaults;
                added = static_cast<int>(defaults.size());
                return true;
            }
            for (auto& s : list) {
                if (s.isEnabled && isLegacyDefaultCue(s.cue)) {
                    s.isEnabled = false;
                    ++disabled;
                }
            }
            std::set<std::string> cuesInUse;
            for (const auto& s : list) cuesInUse.insert(s.cue);
            for (const auto& d : defaults) {
                if (cuesInUse.count(d.cue)) continue;
                list.push_back(d);
                ++added;
            }
            return true;  // an upgrade writes the list even when nothing changed
        });
        deps_.store->setLibraryVersion(versionKey, kSnippetLibraryVersion);
        if (wasEmpty) {
            Logger::info("Installed " + std::to_string(added) + " default snippets");
            return;
        }
        if (disabled > 0)
            Logger::info("Disabled " + std::to_string(disabled) + " legacy default snippets on v" +
                         std::to_string(kSnippetLibraryVersion) + " install");
        if (added > 0) Logger::info("Added " + std::to_string(added) + " new default snippets");
    });
}

void SnippetService::installDefaultRewriteModes() {
    using namespace defaultlibrary;
    onMain([this] {
        const std::string versionKey(kRewriteModeLibraryVersionKey);
        if (deps_.store->libraryVersion(versionKey) > 0) return;
        int added = 0;
        deps_.store->editRewriteModes([&added](std::vector<RewriteMode>& list) {
            added = 0;
            std::set<std::string> ids, names;
            for (const auto& m : list) {
                ids.insert(m.id);
                names.insert(text::lowercasedComposed(m.name));
            }
            const auto& templates = rewriteModeTemplates();
            for (auto id : kDefaultRewriteModeIds) {
                auto t =
                    std::find_if(templates.begin(), templates.end(), [&](const RewriteMode& m) { return m.id == id; });
                if (t == templates.end() || ids.count(t->id) || names.count(text::lowercasedComposed(t->name)))
                    continue;
                list.push_back(*t);
                ++added;
            }
            return added > 0;
        });
        deps_.store->setLibraryVersion(versionKey, kRewriteModeLibraryVersion);
        if (added > 0) Logger::info("Installed " + std::to_string(added) + " default rewrite modes");
    });
}

}  // namespace vantrel
