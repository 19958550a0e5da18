#include "rewrite/RewriteClipboard.h"

#include "dictation/ClipboardService.h"

namespace vantrel {

namespace {

class ServiceClipboard final : public RewriteClipboard {
public:
    explicit ServiceClipboard(std::shared_ptr<ClipboardService> service) : service_(std::move(service)) {}
    void replaceSelection(const std::string& text, const std::string& selected, Window window, ReplaceCompletion done,
                          NotKept notKept) override {
        service_->replaceSelection(text, selected, window, std::move(done), std::move(notKept));
    }
    void paste(const std::string& text, ClipboardHandling handling, Window window, Completion done,
               NotKept notKept) override {
        PasteOptions options;
        options.targetWindow = window;
        options.clipboardNotKept = std::move(notKept);
        service_->paste(text, handling, std::move(done), std::move(options));
    }
    void copyForManualPaste(const std::string& text, Completion done) override {
        service_->copyForManualPaste(text, std::move(done));
    }

private:
    std::shared_ptr<ClipboardService> service_;
};

}  // namespace

std::shared_ptr<RewriteClipboard> makeRewriteClipboard(std::shared_ptr<ClipboardService> service) {
    return std::make_shared<ServiceClipboard>(std::move(service));
}

}  // namespace vantrel
