#include "ui/design/ShortcutRecorder.h"

#include "app/ShortcutKeys.h"
#include "app/ShortcutRecording.h"
#include "platform/Platform.h"
#include "ui/design/QtText.h"
#include "ui/design/Theme.h"
#include "ui/design/ThemeButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <array>
#include <utility>

namespace vantrel::ui {
namespace {

// Keys whose settings token differs from the letter or digit printed on them.
constexpr std::array<std::pair<int, const char*>, 11> kNamedKeys{{
    {Qt::Key_Space, "space"},
    {Qt::Key_Return, "return"},
    {Qt::Key_Enter, "return"},
    {Qt::Key_Escape, "escape"},
    {Qt::Key_Backspace, "delete"},
    {Qt::Key_Tab, "tab"},
    {Qt::Key_Backtab, "tab"},  // Shift+Tab
    {Qt::Key_Up, "up"},
    {Qt::Key_Down, "down"},
    {Qt::Key_Left, "left"},
    {Qt::Key_Right, "right"},
}};

// With Shift held the digit row reports its US symbols; the stored key is the digit.
constexpr std::array<std::pair<int, char>, 10> kShiftedDigits{{
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
}};

// Keys that only change what another key does: pressed on their own, the combination is still
// being made.
constexpr std::array<int, 12> kModifierKeys{Qt::Key_Shift,   Qt::Key_Control,  Qt::Key_Alt,         Qt::Key_Meta,
                                            Qt::Key_Super_L, Qt::Key_Super_R,  Qt::Key_AltGr,       Qt::Key_Hyper_L,
                                            Qt::Key_Hyper_R, Qt::Key_CapsLock, Qt::Key_Mode_switch, Qt::Key_NumLock};

bool isModifierKey(int key) {
    for (int m : kModifierKeys)
        if (m == key) return true;
    return false;
}

// The key token of a key by Qt's name for it; empty when the shortcut format has none.
std::string keyToken(int key) {
    for (const auto& [k, name] : kNamedKeys)
        if (k == key) return name;
    for (const auto& [k, digit] : kShiftedDigits)
        if (k == key) return std::string(1, digit);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return "f" + std::to_string(key - Qt::Key_F1 + 1);
    return {};
}

}  // namespace

platform::PressedKey pressedKeyFromToolkit(int key, Qt::KeyboardModifiers modifiers) {
    using namespace platform::ModifierFlag;
    platform::PressedKey pressed;
    // Nothing to read (a dead key): the recording goes on.
    pressed.modifierKey = isModifierKey(key) || key == 0 || key == Qt::Key_unknown;
    const std::pair<Qt::KeyboardModifier, std::uint64_t> flags[] = {{Qt::ControlModifier, control},
                                                                    {Qt::AltModifier, option},
                                                                    {Qt::ShiftModifier, shift},
                                                                    {Qt::MetaModifier, command}};
    for (const auto& [qt, flag] : flags)
        if (modifiers.testFlag(qt)) pressed.modifiers |= flag;
    if (modifiers.testFlag(Qt::GroupSwitchModifier)) pressed.otherModifier = "AltGr";
    pressed.keyCode = shortcutKeyForToken(keyToken(key));
    return pressed;
}

ShortcutRecorder::ShortcutRecorder(const QString& shown, QWidget* parent) : QPushButton(parent) {
    QFont font = Theme::font(12);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setEscapeRecords(false);
    setShown(shown);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!recording_) startRecording();
    });
}

QSize ShortcutRecorder::sizeHint() const { return ThemeButton::faceSize(font(), labelText(text())); }

void ShortcutRecorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    ThemeButton::paintFace(p, this, ThemeButton::Kind::secondary, isDown() ? 1.0 : 0.0);
}

ShortcutRecorder::~ShortcutRecorder() {
    if (!recording_) return;
    releaseKeyboard();
    qApp->removeEventFilter(this);
}

void ShortcutRecorder::setEscapeRecords(bool records) {
    escapeRecords_ = records;
    setToolTip(records ? QStringLiteral("Click, then press the new combination; Escape on its own is one too. "
                                        "Click elsewhere to keep this one.")
                       : QStringLiteral("Click, then press the new combination. Escape keeps this one."));
}

void ShortcutRecorder::setShown(const QString& shown) {
    shown_ = shown;
    if (recording_) return;
    setText(widgetLabel(shown));
    setAccessibleName(shown);
}

void ShortcutRecorder::startRecording() {
    recording_ = true;
    setText(QStringLiteral("Press a shortcut\u2026"));
    setAccessibleName(QStringLiteral("Press a shortcut"));
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    qApp->installEventFilter(this);
    if (onStarted) onStarted();
}

void ShortcutRecorder::stopRecording() {
    if (!recording_) return;
    recording_ = false;
    releaseKeyboard();
    qApp->removeEventFilter(this);
    setShown(shown_);
}

void ShortcutRecorder::cancelRecording() {
    if (!recording_) return;
    stopRecording();
    if (onCancelled) onCancelled();
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    // A click on the page around it is how a recording that takes Escape is left, and a click on
    // another control must not leave this one waiting for keys.
    if (recording_ && event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != this && !isAncestorOf(widget)) cancelRecording();
    }
    return QPushButton::eventFilter(watched, event);
}

bool ShortcutRecorder::event(QEvent* event) {
    if (recording_ && event->type() == QEvent::ShortcutOverride) {
        // Accepted, the press is no shortcut of the window's (a chip's mnemonic took Alt+Space).
        event->accept();
        return true;
    }
    // Tab and Shift+Tab would move the focus away, which ends the recording.
    if (recording_ && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!recording_) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Read as the global shortcut's grab will read the key, on the layout in use: Qt names the
    // key by the symbol it types (a quote for Shift+2 on a German keyboard), the grab by its key.
    std::optional<platform::PressedKey> pressed;
    if (const auto keys = platform::Platform::current().hotKeys)
        pressed = keys->readPressedKey(event->nativeScanCode(), event->nativeModifiers());
    if (pressed)
        pressed->modifierKey = pressed->modifierKey || isModifierKey(event->key());
    else
        pressed = pressedKeyFromToolkit(event->key(), event->modifiers());
    const RecordingStep step = recordingStep(*pressed, escapeRecords_);
    switch (step.kind) {
        case RecordingStep::Kind::goOn: return;
        case RecordingStep::Kind::keepOld: cancelRecording(); return;
        case RecordingStep::Kind::recorded:
            stopRecording();
            if (onRecorded) onRecorded(step.shortcut);
            return;
        case RecordingStep::Kind::refused:
            stopRecording();
            if (onRefused) onRefused(step.reason);
            return;
    }
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    cancelRecording();
}

}  // namespace vantrel::ui
