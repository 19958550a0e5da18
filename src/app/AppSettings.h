#pragma once

#include "app/LocalModelControl.h"
#include "app/ProviderIds.h"
#include "app/SettingsEnumerations.h"
#include "platform/UserDefaults.h"
#include "snippets/JsonDecodeError.h"
#include "snippets/RewriteMode.h"
#include "snippets/Snippet.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Every user setting, persisted as one JSON object (bytes) under the user-defaults key
// "appSettings". A plain value: copies are independent. The application state owns the live copy
// and is its only writer; everybody else reads a snapshot.
//
// Decoding is forgiving per key (a missing key or null takes the fallback). A present value of the
// wrong shape fails a strict decode; a load instead gives that field (or that one saved text or mode)
// its fallback and keeps everything else.
// The retention "Forever" stores.
inline constexpr std::int64_t kRetentionKeepEverything = -1;

struct AppSettings {
    std::string transcribeShortcut = "option+space";
    std::string cancelShortcut = "escape";
    std::string selectedLanguage = "auto";
    bool postProcessEnabled = true;
    std::string postProcessProviderId = kSystemModelProviderId;
    bool safeModeEnabled = false;
    PasteMethod pasteMethod = PasteMethod::clipboard;
    ClipboardHandling clipboardHandling = ClipboardHandling::dontModify;
    bool showOverlay = true;
    OverlayPosition overlayPosition = OverlayPosition::bottom;
    bool showTrayIcon = true;
    FontSizeScale fontSizeScale = FontSizeScale::standard;
    std::string appLanguage = "en";
    // Days; -1 ("Forever"), 0 or none keep everything. A new document keeps 90 days; a stored one
    // whose value cannot be read loads as "Forever" (see decode).
    std::optional<std::int64_t> historyRetentionDays = 90;
    bool smartFieldDetection = true;
    bool smartContextEnabled = true;
    std::map<std::string, RefinementTone> toneByApp;
    std::map<std::string, std::string> providerByApp;
    std::map<std::string, std::string> rewriteModeByApp;  // bundle id -> rewrite action id
    std::map<std::string, bool> previewByApp;
    bool previewBeforePaste = false;
    bool audioFeedbackEnabled = true;
    AudioFeedbackStyle audioFeedbackStyle = AudioFeedbackStyle::classic;
    std::string rewriteShortcut = "option+shift+space";
    RefinementTone refinementTone = RefinementTone::professional;
    bool autoCorrectHesitations = true;
    Conciseness conciseness = Conciseness::standard;
    JargonHandling jargonHandling = JargonHandling::preserve;
    PunctuationMode punctuationMode = PunctuationMode::auto_;
    PolishLevel polishLevel = PolishLevel::full;
    std::string defaultPolishRewriteActionId = "fix_writing";
    std::vector<std::string> protectedWords;
    std::vector<std::string> customKeywords;
    std::map<std::string, std::string> customReplacements;
    bool polishEnableActiveVoiceRewrite = true;
    bool polishEnableEmailComposition = true;
    bool polishEnableHedgingRemoval = true;
    bool polishEnableRunOnSplitting = true;
    bool polishEnableToneVocabularySwap = true;
    bool polishEnableJargonSimplify = true;
    bool polishEnableShortenLongSentences = true;
    std::vector<Snippet> snippets;
    std::vector<RewriteMode> rewriteModes;
    std::vector<std::string> paletteHiddenRewriteActions;  // rewrite action ids
    std::string localModelTier = std::string(kProTierName);  // "lite" or "pro"
    bool localModelDownloaded = false;
    std::int64_t localModelIdleUnloadMinutes = 10;  // below 1: never unload

    // The 47 keys in the order the document writes them.
    static const std::array<std::string_view, 47>& encodingOrder();

    nlohmann::ordered_json toJson() const;
    // Compact UTF-8 JSON, the bytes `save` stores. Never throws: text that is not valid UTF-8 is
    // written with U+FFFD in place of the bad bytes rather than losing the whole document.
    std::string encode() const;
    // What a new document holds on a machine with or without a system language model: without one
    // the provider is the built-in polishing, the one that always runs there; naming the system
    // model would announce a fallback at every dictation.
    static AppSettings firstRun(bool systemLanguageModelAvailable);

    // Throws JsonDecodeError (naming the key, never the value) when the bytes are not JSON, nest
    // deeper than any stored value does, or the top level is not an object; and when any present
    // value has the wrong shape, unless `rejected` is given: then such a field keeps its fallback (a
    // bad saved text or mode is left out alone) and its error is added there. A field whose key is
    // missing or null takes its value in `fallbacks` (pass this machine's firstRun). Collecting, a
    // retention that is missing, null or unreadable reads as "Forever": history is never deleted on
    // a value the user did not choose.
    static AppSettings decode(std::string_view bytes, std::vector<std::string>* rejected, const AppSettings& fallbacks);
    // The same over the defaults of the type.
    static AppSettings decode(std::string_view bytes, std::vector<std::string>* rejected = nullptr);
    // Whether the document in `bytes` holds a value (not null) under `key`; false when it cannot
    // be read.
    static bool holdsValue(std::string_view bytes, std::string_view key);

    // The stored document, or `fallbacks` when there is none or it cannot be read at all; a value
    // that cannot be read takes its own fallback. An unreadable document, or one with such values, is
    // first kept aside (see UnreadableSettingsArchive) so the user loses nothing; so is
    // one holding values beyond SettingsLimits, which then loads within the limits.
    static AppSettings load(const AppSettings& fallbacks);
    static AppSettings load();
    // The same, saying whether a stored document was read (false: these are the fallbacks of a new
    // document, including one that replaces an unreadable document kept aside).
    static AppSettings load(bool& readFromStore, const AppSettings& fallbacks);
    // Replaces the stored document with this value.
    void save() const;
};

}  // namespace vantrel
