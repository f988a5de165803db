#pragma once

#include <string>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

// The host's tracker of what social users do. Every operation does nothing here; the host's
// subclass forwards the events to its own analytics.
class QVSTracker {
  public:
    virtual ~QVSTracker() = default;

    virtual void trackLike() {}
    virtual void trackComment() {}
    virtual void trackPhoto() {}
    virtual void trackPageWithTitle(const std::string& /*title*/) {}
    // `error` is null on success.
    virtual void track(const std::string& /*event*/, const base::Value& /*properties*/,
                       const base::Error* /*error*/) {}
    virtual void trackStartRegistrationWithType(const std::string& /*type*/,
                                                const std::string& /*pageTitle*/) {}
    virtual void trackCompleteRegistrationWithType(const std::string& /*type*/, int /*duration*/,
                                                   const std::string& /*pageTitle*/) {}
};
