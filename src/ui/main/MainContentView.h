#pragma once

#include <QWidget>

namespace vantrel::ui {

// The main window's content: the sidebar with its sections and their pages come with the main
// window feature; until then it is an empty view.
class MainContentView : public QWidget {
public:
    explicit MainContentView(QWidget* parent = nullptr);
};

}  // namespace vantrel::ui
