#pragma once

// Every key Vantrel stores in the user defaults, and the field names of the settings document
// stored under `document`. Documents already on users' disks carry these spellings, so a key never
// changes, even where the field it fills has another name in the code (the local model's keys keep
// an older product name). Character arrays, so each converts to a string, a string view or a JSON key.
namespace vantrel::SettingsKey {

// The user-defaults key of the whole settings document.
inline constexpr char document[] = "appSettings";
// The index of the unreadable settings documents kept aside.
inline constexpr char unreadableCopies[] = "appSettingsUnreadableCopies";
inline constexpr char onboardingComplete[] = "isOnboardingComplete";
inline constexpr char dismissedSystemModelBanner[] = "dismissedAppleIntelligenceBanner";
inline constexpr char dismissedOSUpgradeBanner[] = "dismissedOSUpgradeBanner";
inline constexpr char dismissedVantrelAIBanner[] = "dismissedVantrelAIBanner";
// The notices of settings or history kept aside that no one has seen yet (KeptAsideNotice).
inline constexpr char unseenNotices[] = "unseenKeptAsideNotices";
// What the local-model setup prompt saw when the user answered "Later" (AISetupPrompt::situation).
inline constexpr char setupPromptLaterSituation[] = "vantrelAISetupLaterSituation";

// The settings document's fields, in the order the document is written.
inline constexpr char transcribeShortcut[] = "transcribeShortcut";
inline constexpr char cancelShortcut[] = "cancelShortcut";
inline constexpr char selectedLanguage[] = "selectedLanguage";
inline constexpr char postProcessEnabled[] = "postProcessEnabled";
inline constexpr char postProcessProviderId[] = "postProcessProviderId";
inline constexpr char safeModeEnabled[] = "safeModeEnabled";
inline constexpr char pasteMethod[] = "pasteMethod";
inline constexpr char clipboardHandling[] = "clipboardHandling";
inline constexpr char showOverlay[] = "showOverlay";
inline constexpr char overlayPosition[] = "overlayPosition";
inline constexpr char showTrayIcon[] = "showTrayIcon";
inline constexpr char fontSizeScale[] = "fontSizeScale";
inline constexpr char appLanguage[] = "appLanguage";
inline constexpr char smartFieldDetection[] = "smartFieldDetection";
inline constexpr char smartContextEnabled[] = "smartContextEnabled";
inline constexpr char toneByApp[] = "toneByApp";
inline constexpr char providerByApp[] = "providerByApp";
inline constexpr char rewriteModeByApp[] = "rewriteModeByApp";
inline constexpr char previewByApp[] = "previewByApp";
inline constexpr char previewBeforePaste[] = "previewBeforePaste";
inline constexpr char audioFeedbackEnabled[] = "audioFeedbackEnabled";
inline constexpr char audioFeedbackStyle[] = "audioFeedbackStyle";
inline constexpr char rewriteShortcut[] = "rewriteShortcut";
inline constexpr char refinementTone[] = "refinementTone";
inline constexpr char autoCorrectHesitations[] = "autoCorrectHesitations";
inline constexpr char conciseness[] = "conciseness";
inline constexpr char jargonHandling[] = "jargonHandling";
inline constexpr char punctuationMode[] = "punctuationMode";
inline constexpr char polishLevel[] = "polishLevel";
inline constexpr char defaultPolishRewriteActionId[] = "defaultPolishRewriteActionId";
inline constexpr char protectedWords[] = "protectedWords";
inline constexpr char customKeywords[] = "customKeywords";
inline constexpr char customReplacements[] = "customReplacements";
inline constexpr char snippets[] = "snippets";
inline constexpr char rewriteModes[] = "rewriteModes";
inline constexpr char paletteHiddenRewriteActions[] = "paletteHiddenRewriteActions";
inline constexpr char localModelTier[] = "mlTamrinModelSize";
inline constexpr char localModelDownloaded[] = "mlTamrinDownloaded";
inline constexpr char localModelIdleUnloadMinutes[] = "mlTamrinIdleUnloadMinutes";
inline constexpr char historyRetentionDays[] = "historyRetentionDays";
inline constexpr char polishEnableActiveVoiceRewrite[] = "polishEnableActiveVoiceRewrite";
inline constexpr char polishEnableEmailComposition[] = "polishEnableEmailComposition";
inline constexpr char polishEnableHedgingRemoval[] = "polishEnableHedgingRemoval";
inline constexpr char polishEnableRunOnSplitting[] = "polishEnableRunOnSplitting";
inline constexpr char polishEnableToneVocabularySwap[] = "polishEnableToneVocabularySwap";
inline constexpr char polishEnableJargonSimplify[] = "polishEnableJargonSimplify";
inline constexpr char polishEnableShortenLongSentences[] = "polishEnableShortenLongSentences";

// Older field names, read when the current one is absent and never written.
inline constexpr char legacyStyleByApp[] = "styleByApp";
inline constexpr char legacyCustomStyles[] = "customStyles";

}  // namespace vantrel::SettingsKey
