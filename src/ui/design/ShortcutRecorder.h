#pragma once

#include "platform/HotKeys.h"

#include <QPushButton>

#include <functional>
#include <string>

namespace vantrel::ui {

// A key as the toolkit reports it, where the window system's own codes cannot be read as the
// shortcut grabs read them (no X display): the key by the name Qt gives it, the digit row's shifted
// symbols of a US keyboard taken as their digits.
platform::PressedKey pressedKeyFromToolkit(int key, Qt::KeyboardModifiers modifiers);

// Shows a shortcut and records a new one: click it, press the combination. While it records, the
// keyboard is grabbed and every key is its own, before the window's shortcuts, mnemonics and focus
// keys (Tab) see it, so any combination reaches it. A key is read on the keyboard layout in use,
// the way the global shortcut's grab will read it. Escape on its own (unless Escape may be the
// shortcut, see setEscapeRecords), a click elsewhere or the focus leaving ends the recording with
// the old shortcut kept. The text shown is also the accessible name, so a screen reader reads the
// keys.
class ShortcutRecorder : public QPushButton {
public:
    explicit ShortcutRecorder(const QString& shown, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // A combination was pressed; the owner checks it and calls setShown() or keeps the old one.
    std::function<void(const std::string& candidate)> onRecorded;
    // A press that can be no shortcut at all (a modifier no shortcut holds, a key without a name in
    // the shortcut format) ended the recording; `reason` says why. The old shortcut stays.
    std::function<void(const std::string& reason)> onRefused;
    // Recording ended without a combination.
    std::function<void()> onCancelled;
    // Recording began: the owner may say how it ends.
    std::function<void()> onStarted;

    // For a shortcut that may be Escape alone: a bare Escape is recorded, and only a click
    // elsewhere (or the focus leaving) ends the recording without one.
    void setEscapeRecords(bool records);
    bool escapeRecords() const { return escapeRecords_; }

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
    // While recording: a press of the mouse anywhere else ends it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopRecording();
    void cancelRecording();

    QString shown_;
    bool recording_ = false;
    bool escapeRecords_ = false;
};

}  // namespace vantrel::ui
