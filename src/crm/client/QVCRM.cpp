#include "crm/client/QVCRM.h"

#include "crm/client/QVCRequest.h"
#include "crm/wire/CRMError.h"
#include "crm/wire/RXLog.h"
#include "crm/wire/RXMessageDispatcher.h"
#include "crm/wire/RXResponse.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"

std::shared_ptr<QVCRM> QVCRM::create() {
    return std::make_shared<QVCRM>();
}

std::shared_ptr<RXMessageDispatcher> QVCRM::dispatcher() const {
    return dispatcher_ ? dispatcher_ : RXMessageDispatcher::defaultDispatcher();
}

base::Task<std::shared_ptr<RXResponse>> QVCRM::requestTask(
    const std::shared_ptr<QVCRequest>& request) {
    if (sessionId_) request->setSessionId(*sessionId_);
    auto task = request->task();
    queueRequest(request);
    return task;
}

void QVCRM::queueRequest(const std::shared_ptr<RXRequest>& request) {
    if (!request) return;
    auto queue = base::bindWeak(this, [request](QVCRM& self) {
        request->setCallback(&QVCRM::processResponse, base::sharedFrom(&self));
        self.dispatcher()->queueMessage(request);
    });
    if (base::isMainThread()) {
        queue();
    } else {
        base::postToMain(queue);
    }
}

void QVCRM::processResponse(const std::shared_ptr<RXResponse>& response) {
    if (!response) return;
    auto request = std::dynamic_pointer_cast<QVCRequest>(response->request());
    if (response->status() == 200) {
        if (request) request->completeTask(response);
        return;
    }
    auto sid = response->sessionId();
    if (!sid && response->request()) sid = response->request()->sessionId();
    // The session id itself never reaches a log line.
    RX_LOG("[{}] [cid: {} sid: {}] error: {} ({})", response->actionName().value_or("(null)"),
           response->correlationId(), CRMError::sessionTag(sid.value_or("")), response->status(),
           response->errorString().value_or("(null)"));
    if (response->status() == 401) sessionId_.reset();
    if (request) {
        base::Dictionary info;
        if (auto text = response->statusString()) info[base::kLocalizedDescriptionKey] = *text;
        request->failTask(
            CRMError::errorWithCode(response->status(), base::Value(std::move(info))));
    }
}
