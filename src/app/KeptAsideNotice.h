#pragma once

#include "app/AlertDescriptor.h"
#include "app/OnceEach.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::platform {
class UserDefaults;
}

namespace vantrel {

// Tells the user, in the app, that something they kept could not be used as it was: a setting that
// took its default, a settings document or history file set aside, saved texts beyond the limits
// (an import of too many). The log alone reaches nobody, and a value silently reset looks like a
// setting the user never made. Once per run and kind: a later report of the same kind is only
// logged by its writer.
//
// With a store, a notice stays there until its alert is dismissed: one the user never saw (Vantrel
// quit while the onboarding the damage brought back was still open) comes up at the next launch.
class KeptAsideNotice {
public:
    // settingsMissing: no settings were found beside the user's history; settingsRestored: the
    // settings file was damaged or emptied while Vantrel ran and what it held was written back;
    // historyPending: the list of entries waiting for a locked history file could not be read.
    enum class Kind {
        settingsValues,
        settingsDocument,
        settingsMissing,
        settingsRestored,
        history,
        historyPending,
        beyondLimits,
        recordingNotTranscribed
    };

    // The process's notice: the one the composition root installed, or one over the shared alert
    // presenter made on first use (tests, tools).
    static KeptAsideNotice& shared();
    static void installShared(std::shared_ptr<KeptAsideNotice> notice);

    // `unseen` keeps the notices not yet seen across launches (none: they live as long as the
    // alerts); those an earlier run left there are presented at once.
    explicit KeptAsideNotice(std::function<void(AlertDescriptor)> present,
                             std::shared_ptr<platform::UserDefaults> unseen = nullptr);

    // Any thread. `detail` is the sentence that says what happened and where the copy is.
    void report(Kind kind, const std::string& detail);

    static AlertDescriptor alertFor(Kind kind, const std::string& detail);

private:
    struct Unseen;
    void present(Kind kind, const std::string& detail);

    std::function<void(AlertDescriptor)> present_;
    std::shared_ptr<Unseen> unseen_;  // shared with the alerts' dismissal, which may come later
    OnceEach<Kind> told_;
};

}  // namespace vantrel
