#pragma once

#include <QString>

namespace vantrel::platform {

// Qt reads the text of a button, a menu item, a tab or a message box's button as a label: "&"
// makes the next character its mnemonic (underlined, and Alt with that key presses it from anywhere
// in the window) and only "&&" shows an ampersand. Vantrel has no mnemonics and its texts are plain:
// "AI & Model" on a chip showed "AI Model" and made Alt+Space open that page. Every text goes
// through widgetLabel() on its way to such a widget; a widget that paints its own label shows
// labelText() of its text().
inline QString widgetLabel(QString text) { return text.replace(u'&', QStringLiteral("&&")); }
inline QString labelText(QString label) { return label.replace(QStringLiteral("&&"), QStringLiteral("&")); }

}  // namespace vantrel::platform
