#pragma once

#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace net {
class HttpTask;
}

// Holds one HTTP operation of a server request.
class BaseRequest {
  public:
    virtual ~BaseRequest() = default;

    // A reply whose "success" is false gives false and keeps its "message".
    bool parseForErrors(const base::Value& reply);
    const std::string& message() const { return message_; }
    // Cancels and drops the operation.
    void cancelRequest();

  protected:
    std::shared_ptr<net::HttpTask> request_;
    std::string message_;
};
