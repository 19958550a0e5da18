#include "ui/design/OpaqueSurface.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace vantrel::ui {
namespace {

class SurfaceFill : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* window = static_cast<QWidget*>(watched);
            QPainter(window).fillRect(window->rect(), window->palette().color(QPalette::Window));
        }
        return false;
    }
};

}  // namespace

void paintOpaqueSurface(QWidget& window) {
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.installEventFilter(new SurfaceFill(&window));
}

}  // namespace vantrel::ui
