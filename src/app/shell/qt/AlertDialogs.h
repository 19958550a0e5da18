#pragma once

#include "app/AlertDescriptor.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include <QMessageBox>

namespace vantrel {

class AlertPresenter;

// Shows the presenter's current alert as a dialog: its buttons in order, the first destructive
// when the alert says so. Return presses the first button, or for a destructive alert the first
// one after it (its Cancel), so a Return meant for something else never deletes. A press
// dismisses the alert first and then performs the button's action, so an action that presents a
// new alert is not closed by the dismissal. A new current alert replaces the dialog on screen; a
// dismissed one closes it. With a host, the dialog belongs to the host's window, so the window
// manager keeps it above that window instead of behind it.
class AlertDialogs {
public:
    explicit AlertDialogs(AlertPresenter& presenter, QWidget* host = nullptr);
    // The host is asked for each alert one turn of the event loop after it is raised, so a window
    // that turn shows can still take it: a widget (the dialog belongs to its window), null (the
    // dialog stands alone rather than waiting for a window that may never come), or nothing (not
    // now: asked again shortly). A dialog that goes with its window is answered as by its close
    // box, unless another window has taken that one's place (the onboarding made way for the main
    // window): it then comes up again over that one.
    using HostChoice = std::function<std::optional<QWidget*>(const AlertDescriptor& alert)>;
    AlertDialogs(AlertPresenter& presenter, HostChoice currentHost);
    // The look every alert gets from the views' design system (its mark, colours and fonts),
    // applied to each dialog once its texts and buttons are in; without one, the toolkit's.
    using Look = std::function<void(QMessageBox& dialog, const AlertDescriptor& alert)>;
    void setLook(Look look) { look_ = std::move(look); }

    // `message` with every path in it (a word holding a '/') kept whole: the dialog wraps lines
    // at spaces but would also break a path after a '/' or a '-'.
    static std::string keepPathsWhole(const std::string& message);
    ~AlertDialogs();
    AlertDialogs(const AlertDialogs&) = delete;
    AlertDialogs& operator=(const AlertDialogs&) = delete;

    // The dialog on screen, if any (tests press its buttons).
    QMessageBox* dialog() const { return dialog_; }

private:
    void follow();
    void show(const std::optional<AlertDescriptor>& alert);
    void waitForHost(const Uuid& id, int delayMs);
    void present(const AlertDescriptor& alert, QWidget* host);

    AlertPresenter& presenter_;
    std::uint64_t token_ = 0;
    std::optional<Uuid> shownId_;
    QPointer<QMessageBox> dialog_;
    QPointer<QWidget> host_;
    HostChoice currentHost_;
    Look look_;
    // Windows closed by quitting answer nothing: what was not answered stays unanswered.
    class QuitWatch;
    bool quitting_ = false;
    std::unique_ptr<QuitWatch> quitWatch_;
    QObject context_;  // the deferred looks' receiver, gone with this object
};

}  // namespace vantrel
