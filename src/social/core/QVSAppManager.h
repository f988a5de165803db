#pragma once

#include <memory>

#include "social/core/QVSHTTPClient.h"

// The one social client engine. Least form: it hands out its HTTP client.
class QVSAppManager {
  public:
    static std::shared_ptr<QVSAppManager> manager();
    // Forgets the shared engine; for tests.
    static void resetManager();

    std::shared_ptr<QVSHTTPClient> httpClient() const { return httpClient_; }

  private:
    std::shared_ptr<QVSHTTPClient> httpClient_ = std::make_shared<QVSHTTPClient>();
};
