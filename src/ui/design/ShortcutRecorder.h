#pragma once

#include <QPushButton>

#include <functional>
#include <optional>
#include <string>

namespace vantrel::ui {

// A key combination as the settings store it ("control+option+d") from a key the toolkit reports:
// modifiers in a fixed order, then the key. Nothing for a modifier pressed on its own (the
// recording goes on). A key the format has no name for is passed on by its toolkit name, so the
// check that follows can refuse it with a reason instead of the press vanishing.
std::optional<std::string> recordedShortcut(int key, Qt::KeyboardModifiers modifiers);

// Shows a shortcut and records a new one: click it, press the combination. While it records, the
// keyboard is grabbed and every key is its own, before the window's shortcuts, mnemonics and focus
// keys (Tab) see it, so any combination reaches it; Escape on its own, a click elsewhere or the
// focus leaving ends the recording with the old shortcut kept. The text shown is also the
// accessible name, so a screen reader reads the keys.
class ShortcutRecorder : public QPushButton {
public:
    explicit ShortcutRecorder(const QString& shown, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // A combination was pressed; the owner checks it and calls setShown() or keeps the old one.
    std::function<void(const std::string& candidate)> onRecorded;
    // Recording ended without a combination.
    std::function<void()> onCancelled;

    void setShown(const QString& shown);
    const QString& shown() const { return shown_; }
    bool isRecording() const { return recording_; }
    void startRecording();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    // Drawn as the layout kit's secondary button, not the toolkit's native one.
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void stopRecording();

    QString shown_;
    bool recording_ = false;
};

}  // namespace vantrel::ui
