#include "ui/main/MainContentView.h"

namespace vantrel::ui {

MainContentView::MainContentView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MainContentView"));
}

}  // namespace vantrel::ui
