#include "app/shell/qt/DesktopAlertActions.h"

#include "app/Logger.h"
#include "app/NotificationNames.h"
#include "app/shell/VantrelAppDelegate.h"
#include "platform/Platform.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <initializer_list>

namespace vantrel {
namespace {

struct SettingsProgram {
    const char* program;
    std::initializer_list<const char*> arguments;
};

// The first of these that is installed is started, without a shell.
constexpr SettingsProgram kSoundSettings[] = {
    {"pavucontrol", {"--tab=4"}},
    {"gnome-control-center", {"sound"}},
    {"systemsettings", {"kcm_pulseaudio"}},
    {"xfce4-pulseaudio-plugin", {}},
};
constexpr SettingsProgram kAccessibilitySettings[] = {
    {"gnome-control-center", {"universal-access"}},
    {"systemsettings", {"kcm_access"}},
};

template <std::size_t N>
bool anyInstalled(const SettingsProgram (&programs)[N]) {
    for (const auto& p : programs)
        if (!QStandardPaths::findExecutable(QString::fromUtf8(p.program)).isEmpty()) return true;
    return false;
}

template <std::size_t N>
bool startFirst(const SettingsProgram (&programs)[N], std::string_view what) {
    for (const auto& p : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromUtf8(p.program));
        if (path.isEmpty()) continue;
        QStringList arguments;
        for (const char* a : p.arguments) arguments << QString::fromUtf8(a);
        if (QProcess::startDetached(path, arguments)) return true;
    }
    Logger::warning("No " + std::string(what) + " settings program found on this desktop");
    return false;
}

}  // namespace

void DesktopAlertActions::openURL(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    // Alerts only ever point at web pages; anything else (a file, a command scheme) is refused.
    if (!address.isValid() || (address.scheme() != "https" && address.scheme() != "http")) {
        Logger::warning("Alert address refused (not a web address)");
        return;
    }
    QDesktopServices::openUrl(address);
}

void DesktopAlertActions::openAccessibilitySettings() { startFirst(kAccessibilitySettings, "accessibility"); }

bool DesktopAlertActions::canOpenAccessibilitySettings() const { return anyInstalled(kAccessibilitySettings); }

void DesktopAlertActions::openMicrophoneSettings() { startFirst(kSoundSettings, "sound"); }

void DesktopAlertActions::openSpeechRecognitionSettings() {
    if (auto* delegate = VantrelAppDelegate::current()) delegate->showMainWindow();
    platform::Platform::notifications().post(std::string(NotificationName::navigateToSettings));
}

}  // namespace vantrel
