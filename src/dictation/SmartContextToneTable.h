#pragma once

#include "app/SettingsEnumerations.h"

#include <array>
#include <string_view>
#include <utility>

namespace vantrel {

// The tone each known application gets, by bundle identifier. Order matters for the prefix match:
// the first entry that matches wins, so the answer is the same on every run.
inline constexpr std::array<std::pair<std::string_view, RefinementTone>, 55> kSmartContextToneTable{{
    {"com.apple.mail", RefinementTone::email},
    {"com.microsoft.outlook", RefinementTone::email},
    {"com.google.android.gm", RefinementTone::email},
    {"com.tinyspeck.slackmacgap", RefinementTone::casual},
    {"com.microsoft.teams2", RefinementTone::casual},
    {"com.microsoft.teams", RefinementTone::casual},
    {"com.apple.MobileSMS", RefinementTone::casual},
    {"com.hnc.discord", RefinementTone::casual},
    {"com.telegram.desktop", RefinementTone::casual},
    {"net.whatsapp.WhatsApp", RefinementTone::casual},
    {"com.facebook.messenger", RefinementTone::casual},
    {"com.apple.dt.Xcode", RefinementTone::professional},
    {"com.microsoft.VSCode", RefinementTone::professional},
    {"com.jetbrains.intellij.ce", RefinementTone::professional},
    {"com.sublimetext.4", RefinementTone::professional},
    {"com.github.atom", RefinementTone::professional},
    {"com.github.GitHubClient", RefinementTone::professional},
    {"com.apple.Terminal", RefinementTone::professional},
    {"com.googlecode.iterm2", RefinementTone::professional},
    {"dev.warp.Warp-Stable", RefinementTone::professional},
    {"co.zeit.hyper", RefinementTone::professional},
    {"com.apple.Notes", RefinementTone::professional},
    {"com.bearmaestro.bear", RefinementTone::professional},
    {"com.microsoft.Word", RefinementTone::professional},
    {"com.google.Chrome.app.default-aapocclcgogkmnckhogdngdgbdmdick", RefinementTone::professional},
    {"com.google.drivefs", RefinementTone::professional},
    {"md.obsidian", RefinementTone::professional},
    {"com.zotero.zotero", RefinementTone::professional},
    {"com.readdle.smartnotes.macos", RefinementTone::professional},
    {"com.apple.iWork.Pages", RefinementTone::professional},
    {"com.culturedcode.ThingsMac", RefinementTone::professional},
    {"com.todoist.mac.Todoist", RefinementTone::professional},
    {"com.omnigroup.OmniFocus3", RefinementTone::professional},
    {"com.asana.Desktop", RefinementTone::professional},
    {"com.atlassian.trello", RefinementTone::professional},
    {"com.notion.id", RefinementTone::professional},
    {"com.microsoft.ToDo", RefinementTone::professional},
    {"com.apple.reminders", RefinementTone::professional},
    {"com.apple.Safari", RefinementTone::professional},
    {"com.google.Chrome", RefinementTone::professional},
    {"com.apple.SafariTechnologyPreview", RefinementTone::professional},
    {"org.mozilla.firefox", RefinementTone::professional},
    {"com.operasoftware.Opera", RefinementTone::professional},
    {"com.microsoft.edgemac", RefinementTone::professional},
    {"com.brave.Browser", RefinementTone::professional},
    {"com.vivaldi.Vivaldi", RefinementTone::professional},
    {"com.adobe.illustrator", RefinementTone::professional},
    {"com.adobe.photoshop", RefinementTone::professional},
    {"com.adobe.xd", RefinementTone::professional},
    {"com.adobe.lightroomCC", RefinementTone::professional},
    {"com.figma.Desktop", RefinementTone::professional},
    {"com.skitch.skitch", RefinementTone::professional},
    {"com.twitter.twitter-mac", RefinementTone::casual},
    {"com.linkedin.LinkedIn", RefinementTone::professional},
    {"com.apple.iChat", RefinementTone::casual},
}};

}  // namespace vantrel
