#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

namespace ui {

class Button;
class Label;
class StoreProductViewController;

class StoreProductViewControllerDelegate {
  public:
    virtual ~StoreProductViewControllerDelegate() = default;
    // The user closed the page ("Done").
    virtual void productViewControllerDidFinish(
        const std::shared_ptr<StoreProductViewController>& controller) = 0;
};

// The store's product page shown inside the application: a stand-in that records the item id
// it was asked to load and shows it, with a "Done" button that tells the delegate.
class StoreProductViewController : public ViewController {
  public:
    static constexpr const char* kItemIdentifierKey = "id";

    static constexpr const char* kDoneTitle = "Done";
    // The page's line for the item, a format with its identifier.
    static constexpr const char* kItemFormat = "Store item %@";

    std::string className() const override { return "StoreProductViewController"; }

    void setDelegate(std::weak_ptr<StoreProductViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // Records the item; the completion runs on the next loop turn with true.
    void loadProductWithParameters(const std::string& itemIdentifier,
                                   std::function<void(bool loaded)> completion = {});
    const std::optional<std::string>& productIdentifier() const { return productIdentifier_; }
    // The "Done" button.
    void done();

    void loadView() override;

  private:
    void updateLabel();

    std::weak_ptr<StoreProductViewControllerDelegate> delegate_;
    std::optional<std::string> productIdentifier_;
    std::shared_ptr<Label> label_;
};

}  // namespace ui
