#pragma once

#include "app/AlertDescriptor.h"
#include "app/OnceEach.h"

#include <functional>
#include <memory>
#include <string>

namespace vantrel {

// Tells the user, once per run and per store, that what they change is not being kept and why. A
// save that fails (a read-only folder, a full disk) otherwise reaches only the log, and the change
// looks made until it is gone at the next launch. Later failures of the same store are only logged
// by their writers: one alert is enough to act on, one per keystroke would be noise.
class StorageFailureNotice {
public:
    // historyLocked: the history file stayed locked by another program through the first tries;
    // `reason` names the file where the entries wait meanwhile.
    // historyReadOnly: the history can be read but not written here (a read-only file or folder);
    // told when it is opened, before any dictation is lost from it. historyNoSpace: the disk that
    // holds the history is full; `reason` names the file where the entries wait, or is empty when
    // they wait in memory only. log: the log file cannot be written because something else stands
    // at its path (a folder, a pipe); logUnwritable: because its folder cannot be written or made
    // (a read-only or full file system). Both told at the launch; `reason` names the file and why.
    enum class Store { settings, history, historyLocked, historyReadOnly, historyNoSpace, log, logUnwritable };

    // The process's notice: the one the composition root installed, or one over the shared alert
    // presenter made on first use (tests, tools).
    static StorageFailureNotice& shared();
    static void installShared(std::shared_ptr<StorageFailureNotice> notice);

    explicit StorageFailureNotice(std::function<void(AlertDescriptor)> present);

    // Any thread. `reason` says what failed, as the writer logged it.
    void report(Store store, const std::string& reason);

    static AlertDescriptor alertFor(Store store, const std::string& reason);

private:
    std::function<void(AlertDescriptor)> present_;
    OnceEach<Store> told_;
};

}  // namespace vantrel
