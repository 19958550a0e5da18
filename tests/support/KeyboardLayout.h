#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantrel::testing {

// Another keyboard layout on this process's display (setxkbmap arguments, "-layout us,ru -option
// grp:alt_shift_toggle") for as long as it lives, then the layouts, variants and options the
// display had before: the test desktops are shared by every test of a run.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const std::string& arguments) {
        FILE* query = ::popen("setxkbmap -query", "r");
        char line[256];
        while (query && std::fgets(line, sizeof line, query)) {
            const std::string text(line);
            const auto colon = text.find(':');
            const auto start = text.find_first_not_of(' ', colon + 1);
            if (colon == std::string::npos || start == std::string::npos) continue;
            const std::string value = text.substr(start, text.find('\n') - start);
            const std::string key = text.substr(0, colon);
            if (key == "layout") layout_ = value;
            if (key == "variant") variant_ = value;
            if (key == "options") options_ = value;
        }
        if (query) ::pclose(query);
        set_ = set("-option '' " + arguments);
    }
    ~KeyboardLayout() {
        set("-option '' -layout '" + layout_ + "' -variant '" + variant_ + "'" +
            (options_.empty() ? "" : " -option '" + options_ + "'"));
    }
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // Whether setxkbmap took it.
    bool isSet() const { return set_; }
    // Sets other arguments, kept until the end as well.
    static bool set(const std::string& arguments) { return std::system(("setxkbmap " + arguments).c_str()) == 0; }

private:
    std::string layout_ = "us";
    std::string variant_;
    std::string options_;
    bool set_ = false;
};

}  // namespace vantrel::testing
