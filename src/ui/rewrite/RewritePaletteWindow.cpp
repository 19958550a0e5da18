#include "ui/rewrite/RewritePaletteWindow.h"

#include "platform/qt/WorkArea.h"
#include "ui/rewrite/RewritePaletteContent.h"
#include "ui/rewrite/model/PalettePresentation.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vantrel::ui {

// The controller's view of this panel.
class RewritePaletteWindow::Port final : public PalettePanelPort {
public:
    explicit Port(RewritePaletteWindow& window) : w_(window) {}

    void setContent(std::shared_ptr<PaletteContentModel> content) override {
        delete w_.content_;
        w_.content_ = new RewritePaletteContent(std::move(content), w_.scale_, &w_);
        w_.refreshComposition();
        w_.content_->setComposited(w_.drawsComposited());
        w_.layout()->addWidget(w_.content_);
    }
    // The frame is the glass panel's; the window is larger by the margin its shadow is drawn in.
    // The whole window stays inside the free area; what does not fit scrolls inside.
    void setFrame(platform::Rect f) override {
        const QMargins m = shadowMargins();
        // Large text sizes need more room than the design gives: grow about the centre while
        // the free area has room rather than scroll at once.
        if (w_.content_) {
            const double needed = w_.content_->preferredHeight() - m.top() - m.bottom();
            if (needed > f.height) {
                f.y -= (needed - f.height) / 2;
                f.height = needed;
            }
        }
        QRect window(static_cast<int>(f.x) - m.left(), static_cast<int>(f.y) - m.top(),
                     static_cast<int>(f.width) + m.left() + m.right(),
                     static_cast<int>(f.height) + m.top() + m.bottom());
        if (area_) window = platform::fitInside(window, *area_);
        w_.setFixedSize(window.size());
        w_.move(window.topLeft());
    }
    platform::Rect frame() const override {
        const QRect g = w_.geometry().marginsRemoved(shadowMargins());
        return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
                static_cast<double>(g.height())};
    }
    std::optional<platform::Rect> workArea(std::optional<platform::WindowFrame> activeWindow) const override {
        std::optional<QRect> window;
        if (activeWindow)
            window = QRect(static_cast<int>(activeWindow->x), static_cast<int>(activeWindow->y),
                           static_cast<int>(activeWindow->width), static_cast<int>(activeWindow->height));
        QRect a =
            platform::workAreaFor(w_.monitors_ ? w_.monitors_() : platform::currentMonitors(), window, QCursor::pos());
        constexpr int margin = palette_layout::kScreenMargin;
        if (a.width() > 4 * margin && a.height() > 4 * margin) a = a.marginsRemoved({margin, margin, margin, margin});
        if (a.isEmpty()) {
            area_.reset();
            return std::nullopt;
        }
        area_ = a;
        // The panel's frame leaves room for the shadow margin inside the area.
        const QMargins m = shadowMargins();
        const QRect inner = a.marginsRemoved(m);
        return platform::Rect{static_cast<double>(inner.x()), static_cast<double>(inner.y()),
                              static_cast<double>(inner.width()), static_cast<double>(inner.height())};
    }
    void compositingChanged(bool composited) {
        if (!w_.content_) return;
        const platform::Rect f = frame();
        w_.content_->setComposited(composited);
        setFrame(f);
    }
    void setAlpha(double alpha) override { w_.setAlphaValue(alpha); }
    void orderFrontAndFadeIn(double seconds) override {
        w_.fadeIn(seconds);
        w_.takeKeys();
    }
    void fadeOut(double seconds, std::function<void()> completed) override {
        auto* animation = new QVariantAnimation(&w_);
        animation->setStartValue(w_.alphaValue());
        animation->setEndValue(0.0);
        animation->setDuration(static_cast<int>(seconds * 1000));
        animation->setEasingCurve(QEasingCurve::InQuad);
        QObject::connect(animation, &QVariantAnimation::valueChanged, &w_,
                         [this](const QVariant& v) { w_.setWindowOpacity(v.toDouble()); });
        QObject::connect(animation, &QVariantAnimation::finished, &w_, [this, completed] {
            w_.setAlphaValue(0);
            completed();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    void orderOut() override {
        w_.keys_.clear();
        w_.orderOut();
    }

private:
    QMargins shadowMargins() const { return w_.content_ ? w_.content_->contentsMargins() : QMargins(); }

    RewritePaletteWindow& w_;
    mutable std::optional<QRect> area_;
};

RewritePaletteWindow::RewritePaletteWindow(std::shared_ptr<platform::Workspace> workspace,
                                           std::shared_ptr<platform::HotKeys> hotKeys)
    : platform::FloatingPanel(platform::PanelKind::rewritePalette, "RewritePaletteWindow"), hotKeys_(std::move(hotKeys)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Rewrite with Vantrel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    resize(540, 568);
    setAlphaValue(0);
    port_ = std::make_shared<Port>(*this);
    controller_ = std::make_unique<PaletteWindowController>(port_, std::move(workspace));
}

RewritePaletteWindow::~RewritePaletteWindow() = default;

void RewritePaletteWindow::show(const std::vector<std::string>& hiddenActionIds, std::vector<RewriteMode> modes,
                                PaletteWindowController::ActionHandler onAction,
                                PaletteWindowController::ModeHandler onMode, FontSizeScale scale) {
    scale_ = scale;
    controller_->show(hiddenActionIds, std::move(modes), std::move(onAction), std::move(onMode));
}

void RewritePaletteWindow::takeKeys() {
    // The palette never takes the keyboard from the application whose text it rewrites: a click
    // into it or the focus moving to it would end the selection there (and a paste must land
    // there). Its keys are taken system-wide while it is shown instead, and given back as it goes.
    if (!hotKeys_ || !keys_.empty()) return;
    for (const auto& binding : kKeys) {
        auto registration = hotKeys_->registerHotKey(binding.combination, true);
        if (!registration) continue;
        registration->setKeyDownHandler([this, key = binding.key] { controller_->handleKey(key); });
        keys_.push_back(std::move(registration));
    }
}

void RewritePaletteWindow::compositingChanged(bool composited) { port_->compositingChanged(composited); }

std::optional<PaletteKey> RewritePaletteWindow::keyFor(int qtKey, bool shift) {
    switch (qtKey) {
        case Qt::Key_Escape: return PaletteKey::escape;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: return PaletteKey::activate;
        case Qt::Key_Tab: return shift ? PaletteKey::previous : PaletteKey::next;
        case Qt::Key_Backtab: return PaletteKey::previous;
        case Qt::Key_Left: return PaletteKey::left;
        case Qt::Key_Right: return PaletteKey::right;
        case Qt::Key_Down: return PaletteKey::down;
        case Qt::Key_Up: return PaletteKey::up;
        default: return std::nullopt;
    }
}

void RewritePaletteWindow::keyPressEvent(QKeyEvent* event) {
    const auto key = keyFor(event->key(), event->modifiers().testFlag(Qt::ShiftModifier));
    if (key && controller_->handleKey(*key)) return event->accept();
    platform::FloatingPanel::keyPressEvent(event);
}

}  // namespace vantrel::ui
