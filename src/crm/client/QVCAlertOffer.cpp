/*
 * Builds an alert from an offer's container and content and acts on the button tapped. Content
 * arrives through a callback and the finished alert goes to the completion; willPresentAlertView
 * then makes the offer hold it until a tap, a newer alert or destruction. Being the alert's
 * delegate, the offer detaches itself whenever it lets a held alert go.
 */
#include "crm/client/QVCAlertOffer.h"

#include "platform/base/ThreadCheck.h"

QVCAlertOffer::~QVCAlertOffer() {
    if (currentAlertView_) currentAlertView_->setDelegate(nullptr);
}

void QVCAlertOffer::updateFromDictionary(const base::Value& value) {
    QVCContentOffer::updateFromDictionary(value);
    if (!value.isDictionary()) return;
    const base::Value* url = value.find("url");
    // A dictionary without a text "url" clears the old one; a non-dictionary leaves it.
    url_ = url && url->getString() ? std::optional(*url->getString()) : std::nullopt;
}

void QVCAlertOffer::getAlertOfferWithCompletion(AlertCompletion completion) {
    BASE_DCHECK_MAIN_THREAD();
    auto alertContainer = std::dynamic_pointer_cast<QVCAlertContainer>(container());
    if (!alertContainer) {
        if (completion) completion(nullptr);
        return;
    }
    // Captured by the callback to keep the offer alive until the content arrives.
    auto self = std::dynamic_pointer_cast<QVCAlertOffer>(shared_from_this());
    getContentWithContainer(alertContainer, [self, alertContainer, completion](
                                                const std::optional<std::string>& content) {
        auto alert = std::make_shared<ui::AlertView>(
            alertContainer->title().value_or(std::string()), content.value_or(std::string()), self,
            std::string(), std::vector<std::string>{});
        const std::string cancel = alertContainer->cancelTitle().value_or(std::string());
        const std::string ok = alertContainer->okTitle().value_or(std::string());
        // Cancel goes first because clickedButtonAtIndex treats index 0 as the refusal.
        if (!cancel.empty()) (void)alert->addButtonWithTitle(cancel);
        if (!ok.empty()) (void)alert->addButtonWithTitle(ok);
        if (cancel.empty() && ok.empty()) (void)alert->addButtonWithTitle("OK");
        if (completion) completion(alert);
    });
}

bool QVCAlertOffer::canBeShown() const {
    return std::dynamic_pointer_cast<QVCAlertContainer>(container()) != nullptr;
}

void QVCAlertOffer::willPresentAlertView(const std::shared_ptr<ui::AlertView>& alert) {
    // Announced again, the same alert must keep its delegate, which the next line would clear.
    if (alert == currentAlertView_) return;
    if (currentAlertView_) currentAlertView_->setDelegate(nullptr);
    currentAlertView_ = alert;
}

void QVCAlertOffer::clickedButtonAtIndex(ui::AlertView&, int index) {
    // Keeps the offer while it handles the tap: the alert held it weakly.
    auto keep = shared_from_this();
    if (currentAlertView_) currentAlertView_->setDelegate(nullptr);
    currentAlertView_.reset();
    if (index != 0 && url_) handleUrl(url_);
}
