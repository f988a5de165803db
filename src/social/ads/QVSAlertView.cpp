/*
 * Turns a message into an alert, choosing its buttons and delegate by which of the message's
 * fields are empty.
 */
#include "social/ads/QVSAlertView.h"

#include <vector>

#include "social/ads/QVSAds.h"
#include "social/ads/QVSMessage.h"

std::shared_ptr<QVSAlertView> QVSAlertView::alertViewWithMessage(const QVSMessage& message) {
    std::vector<std::string> buttons;
    // The no title goes in first, so when both titles are set the yes button has index 1.
    if (!message.buttonNoTitle().empty()) buttons.push_back(message.buttonNoTitle());
    if (!message.buttonYesTitle().empty()) buttons.push_back(message.buttonYesTitle());
    if (buttons.empty()) buttons.push_back("OK");
    std::shared_ptr<ui::AlertViewDelegate> delegate;
    if (!message.targetUrl().empty()) delegate = QVSAds::ads();
    auto alert = std::make_shared<QVSAlertView>(message.title(), message.text(), delegate, "",
                                                std::move(buttons));
    alert->setTargetUrl(message.targetUrl());
    return alert;
}
