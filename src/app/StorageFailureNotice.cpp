#include "app/StorageFailureNotice.h"

#include "app/AlertPresenter.h"
#include "app/ServiceWiring.h"

namespace vantrel {
namespace {

SharedServiceSlot<StorageFailureNotice>& sharedSlot() {
    return leakedSlot<StorageFailureNotice>("StorageFailureNotice");
}

}  // namespace

StorageFailureNotice& StorageFailureNotice::shared() {
    return *sharedSlot().get([] {
        return std::make_shared<StorageFailureNotice>(
            [](AlertDescriptor alert) { AlertPresenter::shared().present(std::move(alert)); });
    });
}

void StorageFailureNotice::installShared(std::shared_ptr<StorageFailureNotice> notice) {
    sharedSlot().install(std::move(notice));
}

StorageFailureNotice::StorageFailureNotice(std::function<void(AlertDescriptor)> present) : present_(std::move(present)) {}

void StorageFailureNotice::report(Store store, const std::string& reason) {
    if (!told_.first(store)) return;
    if (present_) present_(alertFor(store, reason));
}

AlertDescriptor StorageFailureNotice::alertFor(Store store, const std::string& reason) {
    AlertDescriptor alert;
    if (store == Store::settings) {
        alert.title = "Settings cannot be saved";
        alert.message = "Vantrel could not save your settings (" + reason +
                        "). Changes you make now are lost when Vantrel quits. Free some disk space or make "
                        "the folder writable, then change the setting again.";
    } else if (store == Store::historyLocked) {
        alert.title = "History is waiting for its file";
        alert.message =
            "Another program keeps Vantrel's history file locked, so your latest dictations are not in "
            "your history yet. They are kept in " +
            reason +
            " and added to your history as soon as the file is free, even if you quit Vantrel before "
            "that. Close the program using the history file (another Vantrel, vantrel-cli or a "
            "database browser) to see them in History.";
    } else if (store == Store::historyReadOnly) {
        alert.title = "History cannot be saved";
        alert.message = "Vantrel can show your history but cannot add to it: the history file or its folder (" +
                        reason +
                        ") is read-only. Dictation still works, but new entries are not kept. Make the folder "
                        "writable, then restart Vantrel.";
    } else if (store == Store::historyNoSpace) {
        alert.title = "History is waiting for disk space";
        alert.message =
            "The disk that holds Vantrel's history is full, so your latest dictations are not in your "
            "history yet. " +
            (reason.empty() ? std::string("Vantrel keeps them in memory and adds them to your history as soon as "
                                          "there is space again; if you quit Vantrel before that, they are lost.")
                            : "They are kept in " + reason +
                                  " and added to your history as soon as there is space again, even if you quit "
                                  "Vantrel before that.") +
            " Free some disk space to see them in History.";
    } else if (store == Store::log || store == Store::logUnwritable) {
        alert.title = "The log cannot be written";
        alert.message = "Vantrel cannot write its log file (" + reason +
                        "). Dictation works as usual, but its log lines reach only the system log. " +
                        (store == Store::log ? "Move what stands at that path out of the way"
                                             : "Make that folder writable, or free some space on its disk") +
                        ", then restart Vantrel.";
    } else {
        alert.title = "History cannot be saved";
        alert.message = "Vantrel cannot save to your history (" + reason +
                        "). Dictation still works, but new entries are not kept until Vantrel can write there.";
    }
    alert.primaryButton = "OK";
    return alert;
}

}  // namespace vantrel
