#pragma once

#include "platform/Clock.h"
#include "platform/DispatchQueue.h"
#include "rewrite/actions/RewriteAction.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The state of one preview showing: the text on display, the edit buffer, and the restyle request
// in flight with its 12-second budget. Main thread only; time comes from the platform clock and
// queue, so tests drive it with the fake clock.
namespace vantrel::ui::panels {

inline constexpr auto kStyleBudget = platform::Duration(12.0);

// One entry of the hint row: a key glyph and what it does.
struct PreviewKeyHint {
    std::string_view key;
    std::string_view label;
    friend bool operator==(const PreviewKeyHint&, const PreviewKeyHint&) = default;
};

class PreviewContentModel {
public:
    struct Callbacks {
        std::function<void()> paste;  // the dictated text as it was handed over
        std::function<void(const std::string& text, const std::string& baseline)> edit;
        std::function<void()> discard;
        // Rewrites the dictated text; `done` gets nothing when no rewrite came back. May answer
        // late, or never.
        std::function<void(RewriteAction, std::function<void(std::optional<std::string>)> done)> style;
        std::function<void()> startEditing;  // the popup takes the keyboard for the editor
    };

    PreviewContentModel(std::string text, Callbacks callbacks, platform::MainQueue& queue);
    ~PreviewContentModel();
    PreviewContentModel(const PreviewContentModel&) = delete;
    PreviewContentModel& operator=(const PreviewContentModel&) = delete;

    const std::string& text() const { return text_; }
    const std::string& displayedText() const { return displayed_; }
    const std::string& editedText() const { return edited_; }
    bool isEditing() const { return editing_; }
    std::optional<RewriteAction> stylingAction() const { return styling_; }
    const std::optional<std::string>& styleStatus() const { return status_; }
    const std::optional<std::string>& styleError() const { return error_; }
    // The keys that work now: in the editor Return is a line break and Ctrl+Return pastes.
    std::vector<PreviewKeyHint> keyHints() const;
    // Shown once a dictation was pressed for while this preview waits: it records nothing until the
    // preview is answered, and the user is told which keys answer it.
    const std::optional<std::string>& reminder() const { return reminder_; }
    void remindChoice();

    // The view calls these.
    void setEditedText(std::string text);
    void beginEditing();
    // Back to the read-only text, showing the edit as it stands (Escape in the editor).
    void leaveEditing();
    void pressPaste();
    void pressMiddle();  // Edit, or Done while editing
    void pressDiscard();
    void startStyle(RewriteAction action);
    void cancelStyle();

    // Runs after every change of what the view shows.
    std::function<void()> onChange;

private:
    void finishStyle(std::uint64_t request, RewriteAction action, std::optional<std::string> outcome, bool timedOut);
    void changed();

    std::string text_;
    Callbacks callbacks_;
    platform::MainQueue& queue_;
    std::string displayed_;
    std::string edited_;
    // What the user's edit started from: the dictated text or the last restyle. Only changes made
    // against it are the user's own.
    std::string baseline_;
    bool editing_ = false;
    std::optional<RewriteAction> styling_;
    std::optional<std::string> status_;
    std::optional<std::string> error_;
    std::optional<std::string> reminder_;
    std::uint64_t request_ = 0;
    std::string bufferAtStyleStart_;
    platform::CancellableRef budget_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantrel::ui::panels
