#include "platform/linux/desktop/LinuxApplicationIds.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vantrel::platform::desktop {
namespace {

// Linux ids (lowercase) of applications the tone table knows under their Mac identifiers. Mail
// clients count as Mail, terminals as Terminal, note applications as Notes, word processors as Word.
constexpr std::array<std::pair<std::string_view, KnownApplication>, 68> kApplications{{
    {"slack", {"com.tinyspeck.slackmacgap", "Slack"}},
    {"com.slack.slack", {"com.tinyspeck.slackmacgap", "Slack"}},
    {"microsoft teams - preview", {"com.microsoft.teams2", "Microsoft Teams"}},
    {"microsoft teams", {"com.microsoft.teams2", "Microsoft Teams"}},
    {"teams-for-linux", {"com.microsoft.teams2", "Microsoft Teams"}},
    {"discord", {"com.hnc.discord", "Discord"}},
    {"com.discordapp.discord", {"com.hnc.discord", "Discord"}},
    {"telegramdesktop", {"com.telegram.desktop", "Telegram"}},
    {"telegram-desktop", {"com.telegram.desktop", "Telegram"}},
    {"org.telegram.desktop", {"com.telegram.desktop", "Telegram"}},
    {"whatsapp-for-linux", {"net.whatsapp.WhatsApp", "WhatsApp"}},
    {"whatsapp", {"net.whatsapp.WhatsApp", "WhatsApp"}},
    {"caprine", {"com.facebook.messenger", "Messenger"}},
    {"code", {"com.microsoft.VSCode", "Visual Studio Code"}},
    {"code - oss", {"com.microsoft.VSCode", "Visual Studio Code"}},
    {"code-oss", {"com.microsoft.VSCode", "Visual Studio Code"}},
    {"vscodium", {"com.microsoft.VSCode", "VSCodium"}},
    {"jetbrains-idea-ce", {"com.jetbrains.intellij.ce", "IntelliJ IDEA"}},
    {"jetbrains-idea", {"com.jetbrains.intellij.ce", "IntelliJ IDEA"}},
    {"sublime_text", {"com.sublimetext.4", "Sublime Text"}},
    {"github desktop", {"com.github.GitHubClient", "GitHub Desktop"}},
    {"obsidian", {"md.obsidian", "Obsidian"}},
    {"zotero", {"com.zotero.zotero", "Zotero"}},
    {"notion-app", {"com.notion.id", "Notion"}},
    {"notion", {"com.notion.id", "Notion"}},
    {"todoist", {"com.todoist.mac.Todoist", "Todoist"}},
    {"figma-linux", {"com.figma.Desktop", "Figma"}},
    {"google-chrome", {"com.google.Chrome", "Google Chrome"}},
    {"chromium", {"com.google.Chrome", "Chromium"}},
    {"chromium-browser", {"com.google.Chrome", "Chromium"}},
    {"firefox", {"org.mozilla.firefox", "Firefox"}},
    {"firefox-esr", {"org.mozilla.firefox", "Firefox"}},
    {"navigator", {"org.mozilla.firefox", "Firefox"}},
    {"org.mozilla.firefox", {"org.mozilla.firefox", "Firefox"}},
    {"opera", {"com.operasoftware.Opera", "Opera"}},
    {"microsoft-edge", {"com.microsoft.edgemac", "Microsoft Edge"}},
    {"brave-browser", {"com.brave.Browser", "Brave"}},
    {"vivaldi-stable", {"com.vivaldi.Vivaldi", "Vivaldi"}},
    {"thunderbird", {"com.apple.mail", "Thunderbird"}},
    {"org.mozilla.thunderbird", {"com.apple.mail", "Thunderbird"}},
    {"evolution", {"com.apple.mail", "Evolution"}},
    {"org.gnome.evolution", {"com.apple.mail", "Evolution"}},
    {"geary", {"com.apple.mail", "Geary"}},
    {"org.gnome.geary", {"com.apple.mail", "Geary"}},
    {"kmail", {"com.apple.mail", "KMail"}},
    {"org.kde.kmail2", {"com.apple.mail", "KMail"}},
    {"mailspring", {"com.apple.mail", "Mailspring"}},
    {"claws-mail", {"com.apple.mail", "Claws Mail"}},
    {"warp", {"dev.warp.Warp-Stable", "Warp", true}},
    {"dev.warp.warp", {"dev.warp.Warp-Stable", "Warp", true}},
    {"hyper", {"co.zeit.hyper", "Hyper", true}},
    {"gnome-terminal-server", {"com.apple.Terminal", "Terminal", true}},
    {"org.gnome.terminal", {"com.apple.Terminal", "Terminal", true}},
    {"org.gnome.console", {"com.apple.Terminal", "Console", true}},
    {"konsole", {"com.apple.Terminal", "Konsole", true}},
    {"xfce4-terminal", {"com.apple.Terminal", "Terminal", true}},
    {"xterm", {"com.apple.Terminal", "XTerm", true, true}},
    {"uxterm", {"com.apple.Terminal", "UXTerm", true, true}},
    {"urxvt", {"com.apple.Terminal", "URxvt", true, true}},
    {"rxvt", {"com.apple.Terminal", "URxvt", true, true}},
    {"alacritty", {"com.apple.Terminal", "Alacritty", true}},
    {"kitty", {"com.apple.Terminal", "kitty", true}},
    {"terminator", {"com.apple.Terminal", "Terminator", true}},
    {"tilix", {"com.apple.Terminal", "Tilix", true}},
    {"org.gnome.notes", {"com.apple.Notes", "Notes"}},
    {"joplin", {"com.apple.Notes", "Joplin"}},
    {"libreoffice-writer", {"com.microsoft.Word", "LibreOffice Writer"}},
    {"gimp", {"com.adobe.photoshop", "GIMP"}},
}};

}  // namespace

std::optional<KnownApplication> LinuxApplicationIds::lookup(std::string_view linuxId) {
    const std::string id = asciiLowercased(linuxId);
    for (const auto& [key, app] : kApplications)
        if (key == id) return app;
    return std::nullopt;
}

PasteKeys LinuxApplicationIds::pasteKeys(const KnownApplication& app) {
    if (app.pastesSelection) return PasteKeys::shiftInsert;
    return app.terminal ? PasteKeys::controlShiftV : PasteKeys::controlV;
}

bool LinuxApplicationIds::isTerminal(std::string_view linuxId) {
    const auto app = lookup(linuxId);
    return app && app->terminal;
}

}  // namespace vantrel::platform::desktop
