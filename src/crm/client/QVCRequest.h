#pragma once

#include <memory>
#include <optional>

#include "crm/wire/RXRequest.h"
#include "platform/base/Task.h"

// The common base of the CRM client's requests: each asks for a reply, and its task completes
// with the response (status 200) or fails with the CRM error of the status.
class QVCRequest : public RXRequest {
  public:
    QVCRequest();

    // The request's task. The request lets go of it once completed: the response keeps the
    // request alive, so holding the completed task here would keep both for ever.
    base::Task<std::shared_ptr<RXResponse>> task();
    void completeTask(const std::shared_ptr<RXResponse>& response);
    void failTask(const base::Error& error);

    // What a debug log shows of the request; the base shows nothing. Never a secret in the clear.
    virtual base::Value logObject() const { return {}; }

  protected:
    void generateData() override { RXRequest::generateData(); }

  private:
    std::optional<base::TaskCompletionSource<std::shared_ptr<RXResponse>>> taskSource_;
};
