#pragma once

#include "app/SettingsEnumerations.h"
#include "snippets/Snippet.h"
#include "ui/library/model/SavedTextPageModel.h"
#include "ui/library/model/SnippetEditModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vantrel {
class AppState;
}

namespace vantrel::ui {
class SpringAnimation;
class StatusPill;
}

namespace vantrel::ui::library {

class ChipButton;
class Card;
class SnippetEditSheet;
class SavedTextRowList;
class SymbolButton;

// The main window's "Saved Text" page: search, category filter, order, the list of saved texts
// (or a get-started card when there is none), and the edit sheet. Draws what its model says and
// hands every action to it.
class SavedTextPage : public QWidget {
public:
    struct Options {
        std::function<FontSizeScale()> fontSizeScale;  // none: standard
        std::function<std::string()> dictationShortcut;  // the stored one; none: the default
        // The edit sheet's behaviour for a saved text (none: a new one).
        std::function<std::unique_ptr<vantrel::library::SnippetEditModel>(std::optional<Snippet>)> makeEditModel;
    };

    SavedTextPage(std::unique_ptr<vantrel::library::SavedTextPageModel> model, Options options, QWidget* parent = nullptr);
    ~SavedTextPage() override;

    vantrel::library::SavedTextPageModel& model() { return *model_; }
    // Presents the edit sheet, window-modal; saving adds or updates through the model.
    SnippetEditSheet* openEditor(std::optional<Snippet> snippet);
    // Whether the copy toast has finished moving in or out.
    bool toastSettled() const;
    bool toastVisible() const;
    // The list of rows, as drawn now (a long list fills in over a few turns of the event loop).
    const SavedTextRowList& rowList() const { return *rowList_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void rebuildForScale();
    void refresh();
    void rebuildRows();
    void placeToast();
    void makeToast(bool succeeded);
    QWidget* makeRow(const vantrel::library::SnippetRowData& row);
    FontSizeScale scale() const;

    std::unique_ptr<vantrel::library::SavedTextPageModel> model_;
    Options options_;
    FontSizeScale builtScale_ = FontSizeScale::standard;
    QWidget* scroll_ = nullptr;
    QLineEdit* search_ = nullptr;
    SymbolButton* clearSearch_ = nullptr;
    std::vector<ChipButton*> categoryChips_;
    std::vector<ChipButton*> sortChips_;
    QLabel* listHeader_ = nullptr;
    Card* listCard_ = nullptr;
    SavedTextRowList* rowList_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QLabel* getStartedHeader_ = nullptr;
    Card* getStartedCard_ = nullptr;
    StatusPill* toast_ = nullptr;
    SpringAnimation* toastMotion_ = nullptr;
    bool toastShown_ = false;
    bool toastSucceeded_ = true;
};

// The page as the application shows it, for the main window's "Saved Text" section: over the
// shared snippet service, the state's settings, the pasteboard and the shared alert presenter.
QWidget* makeSavedTextPage(AppState& state, QWidget* parent = nullptr);

}  // namespace vantrel::ui::library
