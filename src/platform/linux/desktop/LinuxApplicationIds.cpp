#include "platform/linux/desktop/LinuxApplicationIds.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vantrel::platform::desktop {
namespace {

// Linux ids (lowercase) of applications the tone table knows under their Mac identifiers. Mail
// clients count as Mail, note applications as Notes, word processors as Word.
constexpr std::array<std::pair<std::string_view, KnownApplication>, 52> kApplications{{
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
    {"org.gnome.notes", {"com.apple.Notes", "Notes"}},
    {"joplin", {"com.apple.Notes", "Joplin"}},
    {"libreoffice-writer", {"com.microsoft.Word", "LibreOffice Writer"}},
    {"gimp", {"com.adobe.photoshop", "GIMP"}},
}};

struct TerminalName {
    std::string_view id;  // lowercase
    std::string_view name;
    bool pastesSelection = false;
};

// Terminal emulators by the names their windows carry, as each sets them on X11 (WM_CLASS instance
// and class; the GTK application id where there is one). Each counts as Terminal. Instances that
// say nothing alone are left out: Terminology's windows are ("main", "terminology"), and its class
// is enough. foot speaks only Wayland: its application ids are here for an XWayland-free session
// that reports them.
constexpr std::array<TerminalName, 45> kTerminals{{
    {"gnome-terminal-server", "Terminal"},  // ("gnome-terminal-server", "Gnome-terminal")
    {"gnome-terminal", "Terminal"},
    {"org.gnome.terminal", "Terminal"},  // its GTK application id
    {"org.gnome.console", "Console"},
    {"kgx", "Console"},
    {"konsole", "Konsole"},  // ("konsole", "konsole")
    {"org.kde.konsole", "Konsole"},
    {"yakuake", "Yakuake"},                 // ("yakuake", "yakuake")
    {"xfce4-terminal", "Terminal"},         // ("xfce4-terminal", "Xfce4-terminal")
    {"mate-terminal", "MATE Terminal"},     // ("mate-terminal", "Mate-terminal")
    {"lxterminal", "LXTerminal"},           // ("lxterminal", "Lxterminal")
    {"qterminal", "QTerminal"},             // ("qterminal", "qterminal")
    {"tilix", "Tilix"},                     // ("tilix", "Tilix")
    {"com.gexperts.tilix", "Tilix"},        // its GTK application id
    {"terminator", "Terminator"},           // ("terminator", "Terminator")
    {"guake", "Guake"},                     // ("guake", "Guake")
    {"tilda", "Tilda"},                     // ("tilda", "Tilda")
    {"sakura", "Sakura"},                   // ("sakura", "Sakura")
    {"terminology", "Terminology"},         // ("main", "terminology")
    {"kitty", "kitty"},                     // ("kitty", "kitty")
    {"alacritty", "Alacritty"},             // ("Alacritty", "Alacritty")
    {"org.wezfurlong.wezterm", "WezTerm"},  // both halves of its WM_CLASS
    {"wezterm", "WezTerm"},
    {"foot", "foot"},
    {"footclient", "foot"},
    {"st-256color", "st"},  // ("st-256color", "st-256color"): st names its windows after its TERM
    {"st", "st"},
    {"stterm", "st"},
    {"cool-retro-term", "cool-retro-term"},  // ("cool-retro-term", "cool-retro-term")
    {"io.elementary.terminal", "Terminal"},
    {"deepin-terminal", "Deepin Terminal"},
    {"roxterm", "ROXTerm"},
    {"termite", "Termite"},
    {"pterm", "PuTTY Terminal"},
    {"hyper", "Hyper"},
    {"warp", "Warp"},
    {"dev.warp.warp", "Warp"},
    {"tabby", "Tabby"},
    // The xterm family: Shift+Insert pastes PRIMARY; Ctrl+Shift+V is no paste there.
    {"xterm", "XTerm", true},    // ("xterm", "XTerm")
    {"uxterm", "UXTerm", true},  // ("xterm", "UXTerm")
    {"urxvt", "URxvt", true},    // ("urxvt", "URxvt"), also for urxvtc
    {"rxvt", "rxvt", true},
    {"rxvt-unicode", "URxvt", true},
    {"aterm", "aterm", true},
    {"eterm", "Eterm", true},
}};

}  // namespace

std::optional<KnownApplication> LinuxApplicationIds::lookup(std::string_view linuxId) {
    const std::string id = asciiLowercased(linuxId);
    for (const auto& [key, app] : kApplications)
        if (key == id) return app;
    for (const auto& terminal : kTerminals)
        if (terminal.id == id)
            return KnownApplication{"com.apple.Terminal", terminal.name, true, terminal.pastesSelection};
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
