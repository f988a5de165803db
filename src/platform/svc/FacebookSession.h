#pragma once

#include <memory>
#include <string>

namespace svc {

// The Facebook client library's active session, as narrow as start-up uses it.
class FacebookSession {
  public:
    virtual ~FacebookSession() = default;

    // True when the URL is the library's own (scheme "fb" + the default application id).
    virtual bool handleOpenURL(const std::string& url) = 0;
    virtual void handleDidBecomeActive() = 0;
    virtual void close() = 0;

    // The session the process uses: a recording stand-in unless one was installed.
    static std::shared_ptr<FacebookSession> activeSession();
    static void setActiveSession(
        std::shared_ptr<FacebookSession> session);  // null: a fresh stand-in
};

}  // namespace svc
