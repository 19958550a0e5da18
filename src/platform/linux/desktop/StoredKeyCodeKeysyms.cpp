#include "platform/linux/desktop/StoredKeyCodeKeysyms.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace vantrel::platform::desktop {
namespace {

// Mac "delete" is the key left of the backslash row's end: X's BackSpace.
constexpr std::array<std::pair<std::uint16_t, KeySym>, 58> kKeys{{
    {49, XK_space}, {36, XK_Return}, {53, XK_Escape}, {51, XK_BackSpace}, {48, XK_Tab}, {114, XK_Insert},
    {126, XK_Up}, {125, XK_Down}, {123, XK_Left}, {124, XK_Right},
    {122, XK_F1}, {120, XK_F2}, {99, XK_F3}, {118, XK_F4}, {96, XK_F5}, {97, XK_F6}, {98, XK_F7},
    {100, XK_F8}, {101, XK_F9}, {109, XK_F10}, {103, XK_F11}, {111, XK_F12},
    {0, XK_a}, {11, XK_b}, {8, XK_c}, {2, XK_d}, {14, XK_e}, {3, XK_f}, {5, XK_g}, {4, XK_h},
    {34, XK_i}, {38, XK_j}, {40, XK_k}, {37, XK_l}, {46, XK_m}, {45, XK_n}, {31, XK_o}, {35, XK_p},
    {12, XK_q}, {15, XK_r}, {1, XK_s}, {17, XK_t}, {32, XK_u}, {9, XK_v}, {13, XK_w}, {7, XK_x},
    {16, XK_y}, {6, XK_z},
    {29, XK_0}, {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {23, XK_5}, {22, XK_6}, {26, XK_7},
    {28, XK_8}, {25, XK_9},
}};

}  // namespace

KeySym StoredKeyCodeKeysyms::keysymForKeyCode(std::uint16_t keyCode) {
    for (const auto& [code, sym] : kKeys)
        if (code == keyCode) return sym;
    return NoSymbol;
}

std::optional<std::uint16_t> StoredKeyCodeKeysyms::keyCodeGrabbedAt(unsigned int xKeyCode,
                                                                    const std::function<KeyCode(KeySym)>& keyCodeOf) {
    if (xKeyCode == 0) return std::nullopt;
    for (const auto& [code, sym] : kKeys)
        if (keyCodeOf(sym) == xKeyCode) return code;
    return std::nullopt;
}

}  // namespace vantrel::platform::desktop
