#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vantrel::ui {

// Where the keyboard focus stands inside a view that builds its widgets anew on each redraw: the
// focused control's object name (or, without one, its accessible name) and which of the controls
// with that name it was. A redraw puts the focus back on the control that answers to the same
// mark, so a view that redraws while the user works (a download's progress) never moves the
// focus to another button under the user's Space.
struct FocusMark {
    QString key;
    int ordinal = 0;

    bool operator==(const FocusMark&) const = default;
};

// The mark of the focused control inside `view`, or none when the focus is elsewhere.
std::optional<FocusMark> focusMarkIn(const QWidget* view);

// Focuses the control inside `view` that answers to `mark`, when one can take the focus now;
// true when it did.
bool restoreFocus(QWidget* view, const FocusMark& mark);

}  // namespace vantrel::ui
