#pragma once

#include "platform/qt/WidgetLabel.h"

#include <QString>

#include <string_view>

namespace vantrel::ui {

// The one conversion from the model's UTF-8 strings to what a widget shows.
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

using platform::labelText;
using platform::widgetLabel;

}  // namespace vantrel::ui
