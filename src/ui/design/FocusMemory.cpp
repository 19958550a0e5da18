#include "ui/design/FocusMemory.h"

#include <QWidget>

#include <vector>

namespace vantrel::ui {
namespace {

QString keyOf(const QWidget* w) { return w->objectName().isEmpty() ? w->accessibleName() : w->objectName(); }

// The controls shown inside `view` in the order Tab visits them. The widgets of the drawing being
// replaced are hidden by then and left out.
std::vector<QWidget*> focusChain(const QWidget* view) {
    std::vector<QWidget*> out;
    for (QWidget* w = view->nextInFocusChain(); w && w != view; w = w->nextInFocusChain())
        if (view->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(view)) out.push_back(w);
    return out;
}

}  // namespace

std::optional<FocusMark> focusMarkIn(const QWidget* view) {
    // The window's focus child, which stays while another application is in front.
    QWidget* focused = view ? view->window()->focusWidget() : nullptr;
    if (!view || !focused || !view->isAncestorOf(focused)) return std::nullopt;
    FocusMark mark{keyOf(focused), 0};
    if (mark.key.isEmpty()) return std::nullopt;
    for (QWidget* w : focusChain(view)) {
        if (w == focused) return mark;
        if (keyOf(w) == mark.key) ++mark.ordinal;
    }
    return mark;
}

bool restoreFocus(QWidget* view, const FocusMark& mark) {
    int seen = 0;
    for (QWidget* w : focusChain(view)) {
        if (keyOf(w) != mark.key) continue;
        if (seen++ != mark.ordinal) continue;
        if (!w->isEnabled()) return false;
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

}  // namespace vantrel::ui
