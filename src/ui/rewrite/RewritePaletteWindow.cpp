#include "ui/rewrite/RewritePaletteWindow.h"

#include "ui/rewrite/RewritePaletteContent.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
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
        w_.layout()->addWidget(w_.content_);
    }
    // The frame is the glass panel's; the window is larger by the margin its shadow is drawn in.
    void setFrame(platform::Rect f) override {
        const QMargins m = shadowMargins();
        // Large text sizes need more room than the fixed layout gives: grow about the centre
        // rather than clip the cards.
        if (w_.content_) {
            const double needed = w_.content_->minimumSizeHint().height() - m.top() - m.bottom();
            if (needed > f.height) {
                f.y -= (needed - f.height) / 2;
                f.height = needed;
            }
        }
        w_.setFixedSize(static_cast<int>(f.width) + m.left() + m.right(),
                        static_cast<int>(f.height) + m.top() + m.bottom());
        w_.move(static_cast<int>(f.x) - m.left(), static_cast<int>(f.y) - m.top());
    }
    platform::Rect frame() const override {
        const QRect g = w_.geometry().marginsRemoved(shadowMargins());
        return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
                static_cast<double>(g.height())};
    }
    std::optional<platform::Rect> mainScreenVisibleFrame() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        const QRect a = screen->availableGeometry();
        return platform::Rect{static_cast<double>(a.x()), static_cast<double>(a.y()), static_cast<double>(a.width()),
                              static_cast<double>(a.height())};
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
                                PaletteWindowController::Target target,
                                PaletteWindowController::ActionHandler onAction,
                                PaletteWindowController::ModeHandler onMode, FontSizeScale scale) {
    scale_ = scale;
    controller_->show(hiddenActionIds, std::move(modes), std::move(target), std::move(onAction), std::move(onMode));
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
