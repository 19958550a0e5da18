#pragma once

#include <string_view>

// Names of the notifications the parts of Vantrel use to talk to each other on the default
// notification center. The raw string is the identity: a poster and an observer that use the same
// string meet.
namespace vantrel::NotificationName {

inline constexpr std::string_view navigateToHistory = "navigateToHistory";
inline constexpr std::string_view navigateToSettings = "navigateToSettings";
inline constexpr std::string_view recordingStarted = "recordingStarted";
inline constexpr std::string_view recordingStopped = "recordingStopped";
// Posted after every saved change of the settings document.
inline constexpr std::string_view appSettingsChanged = "appSettingsChanged";
// Posted on the main loop after every change of the dictation status (no object).
inline constexpr std::string_view appStatusChanged = "appStatusChanged";
inline constexpr std::string_view recordingOverlayWillShow = "recordingOverlayWillShow";
// Object: the availability as a bool.
inline constexpr std::string_view systemModelAvailabilityChanged = "appleIntelligenceAvailabilityChanged";
// User info "requestedProviderId", "usedProviderId", "reason".
inline constexpr std::string_view aiProviderFallback = "aiProviderFallback";
// User info "newProviderId".
inline constexpr std::string_view polishProviderAutoMigrated = "polishProviderAutoMigrated";

// Defined by other features; the application delegate posts or observes them.
inline constexpr std::string_view showRewritePalette = "showRewritePalette";
inline constexpr std::string_view checkForUpdatesRequested = "checkForUpdatesRequested";
// Object: the preferences section to open, a PreferencesSection value (app/PreferencesSection.h).
inline constexpr std::string_view navigateToPreferencesSection = "navigateToPreferencesSection";
inline constexpr std::string_view previewPopupEditRequested = "previewPopupEditRequested";

}  // namespace vantrel::NotificationName
