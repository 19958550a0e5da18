#include "ui/design/ShortcutRecorder.h"

#include "ui/design/QtText.h"
#include "ui/design/Theme.h"
#include "ui/design/ThemeButton.h"

#include <QKeyEvent>
#include <QKeySequence>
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

constexpr std::array<int, 6> kModifierKeys{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt,
                                           Qt::Key_Meta,  Qt::Key_Super_L, Qt::Key_Super_R};

std::string keyToken(int key) {
    for (const auto& [k, name] : kNamedKeys)
        if (k == key) return name;
    for (const auto& [k, digit] : kShiftedDigits)
        if (k == key) return std::string(1, digit);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return "f" + std::to_string(key - Qt::Key_F1 + 1);
    const auto name = QKeySequence(key).toString(QKeySequence::PortableText).toLower().toStdString();
    return name.empty() ? "unknown" : name;
}

}  // namespace

std::optional<std::string> recordedShortcut(int key, Qt::KeyboardModifiers modifiers) {
    for (int m : kModifierKeys)
        if (m == key) return std::nullopt;
    if (key == 0 || key == Qt::Key_unknown) return std::nullopt;
    std::string out;
    const std::pair<Qt::KeyboardModifier, const char*> order[] = {{Qt::ControlModifier, "control"},
                                                                  {Qt::AltModifier, "option"},
                                                                  {Qt::ShiftModifier, "shift"},
                                                                  {Qt::MetaModifier, "command"}};
    for (const auto& [flag, token] : order)
        if (modifiers.testFlag(flag)) out += std::string(token) + "+";
    return out + keyToken(key);
}

ShortcutRecorder::ShortcutRecorder(const QString& shown, QWidget* parent) : QPushButton(parent) {
    QFont font = Theme::font(12);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Click, then press the new combination. Escape keeps this one."));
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
    if (recording_) releaseKeyboard();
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
}

void ShortcutRecorder::stopRecording() {
    if (!recording_) return;
    recording_ = false;
    releaseKeyboard();
    setShown(shown_);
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
    const auto modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        stopRecording();
        if (onCancelled) onCancelled();
        return;
    }
    const auto candidate = recordedShortcut(event->key(), modifiers);
    if (!candidate) return;
    stopRecording();
    if (onRecorded) onRecorded(*candidate);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    if (!recording_) return;
    stopRecording();
    if (onCancelled) onCancelled();
}

}  // namespace vantrel::ui
