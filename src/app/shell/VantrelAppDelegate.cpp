#include "app/shell/VantrelAppDelegate.h"

#include "app/Logger.h"
#include "app/NotificationNames.h"
#include "app/SettingsKeys.h"
#include "app/shell/GhostWindowCleaner.h"
#include "app/shell/HeldShortcutNotice.h"
#include "platform/Platform.h"

#include <atomic>

namespace vantrel {
namespace {

using platform::Platform;

std::atomic<VantrelAppDelegate*> currentDelegate{nullptr};

}  // namespace

const platform::WindowDescriptor& VantrelAppDelegate::mainWindowDescriptor() {
    // Resizable down to a size that fits the work area of a 1366x768 screen; every page scrolls to
    // its last control there.
    static const platform::WindowDescriptor d{
        "Vantrel", {1100, 750}, {.titled = true, .closable = true, .miniaturizable = true, .resizable = true},
        platform::WindowLevel::normal, /*titleHidden=*/true, /*minimumSize=*/{900, 600}};
    return d;
}

const platform::WindowDescriptor& VantrelAppDelegate::onboardingWindowDescriptor() {
    static const platform::WindowDescriptor d{
        "Welcome to Vantrel", {920, 640}, {.titled = true, .closable = true, .miniaturizable = false, .resizable = false},
        platform::WindowLevel::floating, /*titleHidden=*/true};
    return d;
}

VantrelAppDelegate::VantrelAppDelegate(Dependencies dependencies)
    : deps_(std::move(dependencies)), services_(deps_.services) {}

VantrelAppDelegate::~VantrelAppDelegate() {
    lifetime_.reset();
    stopFollowingDictation();
}

VantrelAppDelegate* VantrelAppDelegate::current() { return currentDelegate.load(); }
void VantrelAppDelegate::setCurrent(VantrelAppDelegate* delegate) { currentDelegate.store(delegate); }

void VantrelAppDelegate::watchClose(const platform::WindowRef& window) {
    window->setWillCloseHandler([this, weak = std::weak_ptr<platform::Window>(window)] {
        if (auto w = weak.lock()) windowWillClose(w);
    });
}

void VantrelAppDelegate::windowWillClose(const platform::WindowRef& window) {
    if (!window) return;
    if (window == onboardingWindow) {
        onboardingWindow.reset();
        if (Platform::defaults().boolForKey(SettingsKey::onboardingComplete)) showMainWindow();
        return;
    }
    // A closed main window is forgotten; the next showMainWindow builds a fresh one.
    if (window == mainWindow) mainWindow.reset();
}

void VantrelAppDelegate::showMainWindow() {
    if (!mainWindow && deps_.windows) {
        mainWindow = deps_.windows->makeMainWindow(mainWindowDescriptor());
        if (mainWindow) {
            mainWindow->center();
            watchClose(mainWindow);
        }
    }
    GhostWindowCleaner::shared()->cleanNow();
    if (mainWindow) mainWindow->makeKeyAndOrderFront();
    if (auto system = Platform::current().windowSystem) system->activateApplication(true);
}

void VantrelAppDelegate::showShortcutSettings() {
    showMainWindow();
    auto& center = Platform::notifications();
    center.post(std::string(NotificationName::navigateToSettings));
    center.post(platform::Notification{std::string(NotificationName::navigateToPreferencesSection),
                                       std::string(HeldShortcutNotice::kShortcutsSectionId), {}});
}

void VantrelAppDelegate::showOnboardingWindow() {
    if (!deps_.windows) return;
    auto window = deps_.windows->makeOnboardingWindow(onboardingWindowDescriptor());
    if (!window) return;
    window->center();
    watchClose(window);
    onboardingWindow = window;
    onboardingWindow->makeKeyAndOrderFront();
    if (auto system = Platform::current().windowSystem) system->activateApplication(true);
}

void VantrelAppDelegate::reopen() {
    Logger::info("Another launch asked for Vantrel: bringing its window to the front");
    if (onboardingWindow) {
        onboardingWindow->makeKeyAndOrderFront();
        if (auto system = Platform::current().windowSystem) system->activateApplication(true);
        return;
    }
    if (Platform::defaults().boolForKey(SettingsKey::onboardingComplete))
        showMainWindow();
    else
        showOnboardingWindow();
}

}  // namespace vantrel
