#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Task.h"

class QVCRequest;
class RXMessageDispatcher;
class RXRequest;
class RXResponse;

// The CRM client's way of sending requests: it stamps the session id, queues each request on
// the dispatcher from the main thread and turns every response into the request's task result.
class QVCRM : public std::enable_shared_from_this<QVCRM> {
  public:
    static std::shared_ptr<QVCRM> create();

    const std::optional<std::string>& sessionId() const { return sessionId_; }
    void setSessionId(std::optional<std::string> sessionId) { sessionId_ = std::move(sessionId); }

    // The shared dispatcher unless one was set (tests point it at a loopback peer).
    std::shared_ptr<RXMessageDispatcher> dispatcher() const;
    void setDispatcher(std::shared_ptr<RXMessageDispatcher> dispatcher) {
        dispatcher_ = std::move(dispatcher);
    }

    // Sets the session id when the client holds one, queues the request, and gives its task.
    base::Task<std::shared_ptr<RXResponse>> requestTask(const std::shared_ptr<QVCRequest>& request);
    // On the main thread: the callback becomes processResponse, and the request goes to the
    // dispatcher.
    void queueRequest(const std::shared_ptr<RXRequest>& request);
    // Status 200 completes the request's task; any other status fails it with a CRM error
    // whose code is the status. 401 also forgets the session id.
    void processResponse(const std::shared_ptr<RXResponse>& response);

  private:
    std::optional<std::string> sessionId_;
    std::shared_ptr<RXMessageDispatcher> dispatcher_;
};
