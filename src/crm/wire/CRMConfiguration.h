#pragma once

#include <string>

// Where the CRM server is, with environment overrides for tests and local runs. Read on every
// call, so a test can set the environment first.
class CRMConfiguration {
  public:
    static constexpr const char* kDefaultHost = "crm.corvana.test";  // placeholder host name
    static constexpr int kDefaultTLSPort = 7778;
    static constexpr int kDefaultPlainPort = 7777;

    static std::string crmHost();  // CORVANA_CRM_HOST
    static int tlsPort();          // CORVANA_CRM_PORT
    static int plainPort();        // CORVANA_CRM_PLAIN_PORT
};
