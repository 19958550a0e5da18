#include "app/shell/qt/AlertDialogs.h"

#include "app/AlertPresenter.h"
#include "platform/qt/WidgetLabel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace vantrel {
namespace {

constexpr int kHostPoll = 100;  // milliseconds
}  // namespace

// Quitting closes every window before the loop ends (the application's Quit event) and destroys
// them after it: neither is the user's answer to an alert.
class AlertDialogs::QuitWatch final : public QObject {
public:
    explicit QuitWatch(bool& quitting) : quitting_(quitting) {
        if (auto* application = QCoreApplication::instance()) {
            application->installEventFilter(this);
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { quitting_ = true; });
        }
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Quit) quitting_ = true;
        return false;
    }

private:
    bool& quitting_;
};

AlertDialogs::AlertDialogs(AlertPresenter& presenter, QWidget* host) : presenter_(presenter), host_(host) { follow(); }

AlertDialogs::AlertDialogs(AlertPresenter& presenter, HostChoice currentHost)
    : presenter_(presenter), currentHost_(std::move(currentHost)) {
    follow();
}

void AlertDialogs::follow() {
    quitWatch_ = std::make_unique<QuitWatch>(quitting_);
    token_ = presenter_.addObserver([this] { show(presenter_.current()); });
    show(presenter_.current());
}

AlertDialogs::~AlertDialogs() {
    presenter_.removeObserver(token_);
    if (dialog_) dialog_->deleteLater();
}

void AlertDialogs::show(const std::optional<AlertDescriptor>& alert) {
    if (alert && shownId_ == alert->id && dialog_) return;
    if (dialog_) {
        dialog_->disconnect();
        dialog_->close();
        dialog_->deleteLater();
        dialog_.clear();
    }
    shownId_.reset();
    if (!alert) return;
    if (currentHost_) {
        waitForHost(alert->id, 0);
        return;
    }
    // The dialog must belong to the window on screen: one presented while the window is still
    // being built waits until it shows.
    if (host_ && !host_->window()->isVisible()) {
        QTimer::singleShot(kHostPoll, host_, [this] { show(presenter_.current()); });
        return;
    }
    present(*alert, host_);
}

void AlertDialogs::waitForHost(const Uuid& id, int delay) {
    QTimer::singleShot(delay, &context_, [this, id] {
        const auto& current = presenter_.current();
        if (!current || current->id != id || dialog_) return;
        if (const auto host = currentHost_(*current))
            present(*current, *host);
        else
            waitForHost(id, kHostPoll);
    });
}

std::string AlertDialogs::keepPathsWhole(const std::string& message) {
    // A word joiner (U+2060) after each '/' and '-' of a path forbids a line break there.
    static const std::string joiner = "\u2060";
    std::string out;
    out.reserve(message.size());
    std::size_t word = 0;
    while (word < message.size()) {
        const std::size_t end = message.find_first_of(" \n", word);
        const std::size_t stop = end == std::string::npos ? message.size() : end;
        const std::string_view token(message.data() + word, stop - word);
        const bool path = token.find('/') != std::string_view::npos;
        for (std::size_t i = 0; i < token.size(); ++i) {
            out += token[i];
            if (path && (token[i] == '/' || token[i] == '-') && i + 1 < token.size()) out += joiner;
        }
        if (stop < message.size()) out += message[stop];
        word = stop + 1;
    }
    return out;
}

void AlertDialogs::present(const AlertDescriptor& alert, QWidget* host) {
    const auto icon = alert.kind == AlertDescriptor::Kind::information ? QMessageBox::Information : QMessageBox::Warning;
    // The title is also the first line, as the window manager may not show window titles.
    auto* box =
        new QMessageBox(look_ ? QMessageBox::NoIcon : icon, QString::fromStdString(alert.title),
                        QString::fromStdString(alert.title), QMessageBox::NoButton, host ? host->window() : nullptr);
    box->setInformativeText(QString::fromStdString(keepPathsWhole(alert.message)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    struct Button {
        std::optional<std::string> title;
        std::optional<AlertAction> action;
    };
    // An alert without buttons still needs a way out.
    const Button buttons[] = {{alert.primaryButton ? alert.primaryButton : std::optional<std::string>("OK"), alert.primaryAction},
                              {alert.secondaryButton, alert.secondaryAction},
                              {alert.tertiaryButton, alert.tertiaryAction}};
    bool first = true;
    QPushButton* defaultButton = nullptr;
    for (const auto& b : buttons) {
        if (!b.title) continue;
        const auto role = first ? (alert.isDestructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole)
                                : QMessageBox::RejectRole;
        auto* button =
            qobject_cast<QPushButton*>(box->addButton(platform::widgetLabel(QString::fromStdString(*b.title)), role));
        // Return must never confirm a destruction: the first safe button answers it instead.
        if (!defaultButton && !(first && alert.isDestructive)) defaultButton = button;
        first = false;
        QObject::connect(button, &QAbstractButton::clicked, box,
                         [this, id = alert.id, action = b.action] {
                             presenter_.dismiss(id);
                             if (action) action->perform();
                         });
    }
    if (defaultButton) {
        box->setDefaultButton(defaultButton);
        defaultButton->setFocus();
    }
    // Closed by its title bar or Escape: the alert is answered as by a button without action.
    QObject::connect(box, &QMessageBox::finished, box, [this, id = alert.id] {
        if (!quitting_) presenter_.dismiss(id);
    });
    // Gone with the window it stood over (the main window closed): answered as by its close box.
    // Kept current, it would hold back every alert after it unseen, the same one raised anew
    // included. The onboarding making way for the main window is no answer, though: the alert
    // comes up again over the window that took its place.
    QObject::connect(box, &QObject::destroyed, &context_, [this, current = alert, gone = box->parentWidget()] {
        if (shownId_ != current.id || quitting_) return;
        if (currentHost_)  // `gone` is only compared: it is being destroyed
            if (const auto next = currentHost_(current); next && *next && (*next)->window() != gone) {
                dialog_.clear();
                shownId_.reset();
                return waitForHost(current.id, 0);
            }
        presenter_.dismiss(current.id);
    });
    if (look_) look_(*box, alert);
    dialog_ = box;
    shownId_ = alert.id;
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace vantrel
