#pragma once

#include <algorithm>
#include <cstddef>

namespace vantrel::ui {

// How long a message that goes by itself stays: long enough to read it at a slow pace (about
// 14 characters a second after a second and a half to notice it), never less than four seconds
// and never so long that it lingers over the user's work.
constexpr int readingMilliseconds(std::size_t characters) {
    constexpr int kNotice = 1500, kPerCharacter = 70, kLeast = 4000, kMost = 15000;
    return std::clamp(kNotice + static_cast<int>(std::min<std::size_t>(characters, 1000)) * kPerCharacter, kLeast,
                      kMost);
}

}  // namespace vantrel::ui
