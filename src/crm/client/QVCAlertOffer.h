#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "crm/client/QVCOffer.h"
#include "platform/ui/AlertView.h"

// An offer shown as an alert: the title of its "alert" container, the content as the message,
// then the cancel title and the OK title (one "OK" when there are neither). A button other
// than the first follows the offer's "url".
class QVCAlertOffer : public QVCContentOffer, public ui::AlertViewDelegate {
  public:
    using AlertCompletion = std::function<void(const std::shared_ptr<ui::AlertView>& alert)>;

    ~QVCAlertOffer() override;
    void updateFromDictionary(const base::Value& value) override;

    // The alert, not yet shown; none when the container is not an alert container.
    void getAlertOfferWithCompletion(AlertCompletion completion);
    // The alert is about to show: it becomes the current one.
    void willPresentAlertView(const std::shared_ptr<ui::AlertView>& alert);
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // Only with an alert container.
    bool canBeShown() const override;

    const std::optional<std::string>& url() const { return url_; }
    const std::shared_ptr<ui::AlertView>& currentAlertView() const { return currentAlertView_; }

  private:
    std::optional<std::string> url_;
    std::shared_ptr<ui::AlertView> currentAlertView_;
};

class QVCAlertCheckpointOffer : public QVCCheckpointOfferOf<QVCAlertOffer> {};
class QVCAlertPushOffer : public QVCPushOfferOf<QVCAlertOffer> {};
