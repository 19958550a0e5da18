#pragma once

#include "app/AppSettings.h"

#include <string>
#include <vector>

namespace vantrel {

// What a settings document that replaces another leaves out of what the user built up: saved
// texts and rewrite modes (by id: the same record edited is not dropped), and the vocabulary the
// polish and the recogniser learned to keep (protected words, custom keywords, replacements). An
// import names them, so a document that silently lacks them is not taken for a complete one.
struct SettingsDrops {
    std::vector<std::string> snippets;      // titles
    std::vector<std::string> rewriteModes;  // names
    std::vector<std::string> protectedWords;
    std::vector<std::string> customKeywords;
    std::vector<std::string> replacements;  // the spoken side

    static SettingsDrops between(const AppSettings& before, const AppSettings& after);
    bool empty() const;
    // One line per kind that lost anything: "2 saved texts: \"Signature\", \"Standup Update\"".
    std::vector<std::string> lines() const;
};

}  // namespace vantrel
