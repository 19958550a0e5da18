#pragma once

#include "app/SettingsEnumerations.h"
#include "ui/main/model/MainWindowModel.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace vantrel {
class AppState;
}

namespace vantrel::ui {

class TopMessageView;

// What a page is built from: the application state and, for the settings home, the page it
// opens on.
struct MainPageContext {
    AppState& state;
    PreferencesSection settingsSection = PreferencesSection::general;
};
using MainPageFactory = std::function<QWidget*(const MainPageContext&)>;

// The page of each section. A section without a factory shows a placeholder that says so; the
// features that own Saved Text, Rewrite Modes and the settings home plug theirs in here.
struct MainWindowPages {
    std::map<MainSection, MainPageFactory> factories;
};

// The main window's content: the sidebar with the five sections, the page of the selected one
// (built anew on every selection), the fallback banner and the migration toast over the top of
// the page, and the in-app alerts, which it presents for as long as it exists (an alert raised
// before stays waiting and shows when the window does).
class MainContentView : public QWidget {
public:
    MainContentView(AppState& state, MainWindowPages pages, QWidget* parent = nullptr);
    ~MainContentView() override;

    MainWindowModel& model() { return model_; }
    QListWidget* sidebar() const { return sidebar_; }
    QWidget* currentPage() const { return page_; }
    // The banner and toast views (hidden while there is nothing to show).
    TopMessageView* bannerView() const { return banner_; }
    TopMessageView* toastView() const { return toast_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void buildPage();
    void placeMessages();

    AppState& state_;
    MainWindowPages pages_;
    MainWindowModel model_;
    QListWidget* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QWidget* page_ = nullptr;
    int builtGeneration_ = -1;
    TopMessageView* banner_ = nullptr;
    TopMessageView* toast_ = nullptr;
    std::uint64_t stateToken_ = 0;
};

// One banner or toast: a warning-coloured symbol, the message (14 pt, following the text-size
// setting, two lines at most) and a close button, on a rounded background with a warning rim.
// A click anywhere but on the close button runs `onTap`.
class TopMessageView : public QWidget {
public:
    explicit TopMessageView(QWidget* parent = nullptr);
    void show(const TopMessage& message, FontSizeScale scale);
    QString message() const;
    std::function<void()> onTap;
    std::function<void()> onDismiss;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* text_;
    QPushButton* close_;
    std::string icon_;
};

}  // namespace vantrel::ui
