/*
 * Turns reports of kept data that could not be used into alerts, and remembers them until they are
 * dismissed. A report passes the once-per-kind check, goes into the stored list when there is a
 * store, and is then handed to the presenting function; dismissing the alert takes it off the list
 * again. Construction replays what the list still holds. The list is shared between the notice and
 * its alerts, and its mutex guards each change to it.
 */
#include "app/KeptAsideNotice.h"

#include "app/AlertPresenter.h"
#include "app/Logger.h"
#include "app/ServiceWiring.h"
#include "app/SettingsKeys.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <array>
#include <mutex>
#include <utility>

namespace vantrel {
namespace {

using Kind = KeptAsideNotice::Kind;

// Each kind's alert title and the name it is stored under; in the enum's order.
struct KindText {
    Kind kind;
    std::string_view stored;
    const char* title;
};
constexpr std::array<KindText, 8> kKinds{{
    {Kind::settingsValues, "settingsValues", "Some settings were reset"},
    {Kind::settingsDocument, "settingsDocument", "Settings could not be read"},
    {Kind::settingsMissing, "settingsMissing", "Settings were not found"},
    {Kind::settingsRestored, "settingsRestored", "Settings file was damaged"},
    {Kind::history, "history", "History was damaged"},
    {Kind::historyPending, "historyPending", "Dictations waiting for history could not be read"},
    {Kind::beyondLimits, "beyondLimits", "Some entries were not kept"},
    {Kind::recordingNotTranscribed, "recordingNotTranscribed", "A recording could not be transcribed"},
}};
// textOf() indexes the table by the enum's value, so a row out of order would give a kind
// another's title: Kind::history is 4 and must be row 4.
static_assert([] {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
    return true;
}());

const KindText& textOf(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

std::optional<Kind> kindNamed(std::string_view stored) {
    for (const auto& k : kKinds)
        if (k.stored == stored) return k.kind;
    return std::nullopt;
}

SharedServiceSlot<KeptAsideNotice>& keptAsideSlot() { return leakedSlot<KeptAsideNotice>("KeptAsideNotice"); }

}  // namespace

// The notices not yet seen, as a list under their own key: {"kind": ..., "detail": ...}, at most one
// per kind (the newest). Anything else found there is dropped.
struct KeptAsideNotice::Unseen {
    std::shared_ptr<platform::UserDefaults> defaults;
    std::mutex mutex;  // one change of the list at a time

    // Takes no lock itself: keep() and forget() call it with the mutex already held, and
    // std::mutex cannot be locked twice by one thread.
    std::vector<std::pair<Kind, std::string>> read() const {
        std::vector<std::pair<Kind, std::string>> out;
        const auto stored = defaults->value(SettingsKey::unseenNotices);
        if (!stored || !stored->is_array()) return out;
        for (const auto& entry : *stored) {
            // Repeated kinds are not merged here, so the cap of eight bounds how many alerts a
            // stored list can raise.
            if (!entry.is_object() || out.size() == kKinds.size()) continue;
            const auto kind = entry.find("kind");
            const auto detail = entry.find("detail");
            if (kind == entry.end() || !kind->is_string() || detail == entry.end() || !detail->is_string()) continue;
            if (const auto k = kindNamed(kind->get<std::string>())) out.emplace_back(*k, detail->get<std::string>());
        }
        return out;
    }

    void write(const std::vector<std::pair<Kind, std::string>>& notices) {
        if (notices.empty()) {
            defaults->remove(SettingsKey::unseenNotices);
            return;
        }
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [kind, detail] : notices)
            list.push_back({{"kind", std::string(textOf(kind).stored)}, {"detail", detail}});
        defaults->setValue(SettingsKey::unseenNotices, list);
    }

    void keep(Kind kind, const std::string& detail) {
        // Held from read to write; otherwise two threads reporting different kinds could both
        // start from the same list and one notice would be lost.
        std::lock_guard lock(mutex);
        auto notices = read();
        std::erase_if(notices, [&](const auto& n) { return n.first == kind; });
        notices.emplace_back(kind, detail);
        write(notices);
    }

    void forget(Kind kind, const std::string& detail) {
        std::lock_guard lock(mutex);
        auto notices = read();
        // The detail must match too: if an alert replayed with detail A is still open when a new
        // report stores B for that kind, dismissing A leaves B stored.
        if (std::erase_if(notices, [&](const auto& n) { return n.first == kind && n.second == detail; }) == 0) return;
        write(notices);
    }
};

KeptAsideNotice& KeptAsideNotice::shared() {
    return *keptAsideSlot().get([] {
        return std::make_shared<KeptAsideNotice>(
            [](AlertDescriptor alert) { AlertPresenter::shared().present(std::move(alert)); });
    });
}

void KeptAsideNotice::installShared(std::shared_ptr<KeptAsideNotice> notice) {
    keptAsideSlot().install(std::move(notice));
}

KeptAsideNotice::KeptAsideNotice(std::function<void(AlertDescriptor)> present,
                                 std::shared_ptr<platform::UserDefaults> unseen)
    : present_(std::move(present)) {
    if (!unseen) return;
    unseen_ = std::make_shared<Unseen>();
    unseen_->defaults = std::move(unseen);
    // Runs over a copy with the mutex free, so a dismissal during the loop can lock and rewrite
    // the list. Replayed kinds are not entered in told_, so a fresh report of the same kind still
    // shows.
    for (const auto& [kind, detail] : unseen_->read()) {
        Logger::info(std::string("Showing a notice an earlier run could not show: ") + textOf(kind).title,
                     Logger::Category::settings);
        // The constructor's parameter hides the method of the same name, hence this->.
        this->present(kind, detail);
    }
}

void KeptAsideNotice::report(Kind kind, const std::string& detail) {
    if (!told_.first(kind)) return;
    // Stored before presenting, so quitting in between loses nothing and even an immediate
    // dismissal finds its entry.
    if (unseen_) unseen_->keep(kind, detail);
    present(kind, detail);
}

void KeptAsideNotice::present(Kind kind, const std::string& detail) {
    if (!present_) return;
    AlertDescriptor alert = alertFor(kind, detail);
    // Captures the shared list rather than this, so the dismissal works even after the notice is
    // destroyed.
    if (unseen_)
        alert.whenDismissed = AlertAction::custom([unseen = unseen_, kind, detail] { unseen->forget(kind, detail); });
    present_(std::move(alert));
}

AlertDescriptor KeptAsideNotice::alertFor(Kind kind, const std::string& detail) {
    AlertDescriptor alert;
    alert.title = textOf(kind).title;
    alert.message = detail;
    alert.primaryButton = "OK";
    return alert;
}

}  // namespace vantrel
