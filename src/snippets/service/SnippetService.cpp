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

template <typename T>
bool containsId(const std::vector<T>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
}

// What a load would leave out is refused now, while the user can still shorten it: stored, it
// would vanish at the next launch.
template <typename T>
bool refusedBeyondLimits(const T& item, std::size_t storedCount, std::size_t maxCount, bool adding, const char* what) {
    if (!SettingsLimits::fits(item)) {
        Logger::warning("Did not save the " + std::string(what) + " '" + item.id + "': " + SettingsLimits::tooLargeMessage(what));
        return true;
    }
    if (adding && storedCount >= maxCount) {
        Logger::warning("Did not save the " + std::string(what) + " '" + item.id + "': at most " +
                        std::to_string(maxCount) + " are kept");
        return true;
    }
    return false;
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

void SnippetService::applySnippetCueConflict(const Snippet& snippet, bool isUpdate) {
    // A switched-off saved text fires nothing, so it takes the cue from nobody: editing it must not
    // silence the enabled one the user relies on.
    if (!snippet.isEnabled) return;
    const std::string key = cues::cueKey(snippet.cue);
    // Empty cues never fire, so two of them are no conflict: neither saved text is switched off.
    if (key.empty()) return;
    const auto list = deps_.store->snippets();
    for (const auto& other : *list) {
        if (isUpdate && other.id == snippet.id) continue;
        if (!other.isEnabled || other.cue != key) continue;
        Logger::warning(std::string(isUpdate ? "Updated snippet cue '" : "Snippet cue '") + key +
                        (isUpdate ? "' conflicts with '" : "' conflicts with existing '") + other.title +
                        "' — disabling the old one");
        toggleSnippetNow(other.id);
        return;
    }
}

void SnippetService::addSnippet(Snippet snippet) {
    onMain([this, snippet = std::move(snippet)] {
        if (refusedBeyondLimits(snippet, deps_.store->snippets()->size(), SettingsLimits::kMaxSnippets, true, "saved text"))
            return;
        applySnippetCueConflict(snippet, false);
        deps_.store->editSnippets([snippet](std::vector<Snippet>& list) {
            list.push_back(snippet);
            return true;
        });
    });
}

void SnippetService::updateSnippet(Snippet snippet) {
    onMain([this, snippet = std::move(snippet)] {
        // A late update (a last-use stamp after a delete) must not switch another saved text off.
        if (!containsId(*deps_.store->snippets(), snippet.id)) return;
        if (refusedBeyondLimits(snippet, 0, SettingsLimits::kMaxSnippets, false, "saved text")) return;
        applySnippetCueConflict(snippet, true);
        deps_.store->editSnippets([snippet](std::vector<Snippet>& list) {
            auto it = findId(list, snippet.id);
            if (it == list.end()) return false;
            *it = snippet;
            return true;
        });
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
    // As for saved texts: only an enabled mode can take a cue from another.
    if (!mode.isEnabled || !mode.voiceCue) return;
    const std::string key = cues::cueKey(*mode.voiceCue);
    if (key.empty()) return;
    const auto stored = deps_.store->rewriteModes();
    for (const auto& other : *stored)
        if (other.id != mode.id && other.isEnabled && other.voiceCue && *other.voiceCue == key)
            Logger::warning("Rewrite mode cue '" + key + "' conflicts with '" + other.name + "' — disabling the old one");
    deps_.store->editRewriteModes([id = mode.id, key](std::vector<RewriteMode>& list) {
        bool changed = false;
        for (auto& other : list) {
            if (other.id == id || !other.isEnabled || !other.voiceCue || *other.voiceCue != key) continue;
            other.isEnabled = false;
            changed = true;
        }
        return changed;
    });
}

void SnippetService::addRewriteMode(RewriteMode mode) {
    onMain([this, mode = std::move(mode)] {
        if (refusedBeyondLimits(mode, deps_.store->rewriteModes()->size(), SettingsLimits::kMaxRewriteModes, true,
                                "rewrite mode"))
            return;
        resolveRewriteModeCueConflicts(mode);
        deps_.store->editRewriteModes([mode](std::vector<RewriteMode>& list) {
            list.push_back(mode);
            return true;
        });
    });
}

void SnippetService::updateRewriteMode(RewriteMode mode) {
    onMain([this, mode = std::move(mode)] {
        if (!containsId(*deps_.store->rewriteModes(), mode.id)) return;
        if (refusedBeyondLimits(mode, 0, SettingsLimits::kMaxRewriteModes, false, "rewrite mode")) return;
        resolveRewriteModeCueConflicts(mode);
        deps_.store->editRewriteModes([mode](std::vector<RewriteMode>& list) {
            auto it = findId(list, mode.id);
            if (it == list.end()) return false;
            *it = mode;
            return true;
        });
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
        auto defaults = makeDefaultSnippets(deps_.makeId);
        auto list = *deps_.store->snippets();
        if (list.empty()) {
            const auto count = defaults.size();
            deps_.store->setSnippets(std::move(defaults));
            deps_.store->setLibraryVersion(versionKey, kSnippetLibraryVersion);
            Logger::info("Installed " + std::to_string(count) + " default snippets");
            return;
        }
        int disabled = 0;
        for (auto& s : list) {
            if (s.isEnabled && isLegacyDefaultCue(s.cue)) {
                s.isEnabled = false;
                ++disabled;
            }
        }
        std::set<std::string> cuesInUse;
        for (const auto& s : list) cuesInUse.insert(s.cue);
        int added = 0;
        for (auto& d : defaults) {
            if (cuesInUse.count(d.cue)) continue;
            list.push_back(std::move(d));
            ++added;
        }
        deps_.store->setSnippets(std::move(list));
        deps_.store->setLibraryVersion(versionKey, kSnippetLibraryVersion);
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
        auto list = *deps_.store->rewriteModes();
        std::set<std::string> ids, names;
        for (const auto& m : list) {
            ids.insert(m.id);
            names.insert(text::lowercasedComposed(m.name));
        }
        int added = 0;
        for (auto id : kDefaultRewriteModeIds) {
            const auto& templates = rewriteModeTemplates();
            auto t = std::find_if(templates.begin(), templates.end(), [&](const RewriteMode& m) { return m.id == id; });
            if (t == templates.end() || ids.count(t->id) || names.count(text::lowercasedComposed(t->name))) continue;
            list.push_back(*t);
            ++added;
        }
        if (added > 0) deps_.store->setRewriteModes(std::move(list));
        deps_.store->setLibraryVersion(versionKey, kRewriteModeLibraryVersion);
        if (added > 0) Logger::info("Installed " + std::to_string(added) + " default rewrite modes");
    });
}

}  // namespace vantrel
