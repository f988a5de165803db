#pragma once

#include <string>
#include <vector>

#include "platform/base/Value.h"

namespace svc {

// A document handed to another application through the open-in menu.
struct DocumentHandOver {
    std::string application;
    std::string fileURL;
    std::string typeIdentifier;
    base::Value annotation;
};

// The other applications installed on the device, by URL scheme ("whatsapp", "instagram"). Each
// is a recording handler of its scheme on the application object, so `canOpenURL` and `openURL`
// answer as they would on a device. Known applications also take documents of their types
// through the open-in menu. Main thread.
class InstalledApplications {
  public:
    // The schemes listed in CORVANA_INSTALLED_APPS (comma-separated).
    static void installFromEnvironment();
    static void install(const std::string& scheme);
    static void uninstall(const std::string& scheme);
    static std::vector<std::string> installed();

    // The installed applications that open documents of that type identifier, in install order.
    static std::vector<std::string> applicationsForDocumentType(const std::string& typeIdentifier);
    static void handOver(DocumentHandOver handOver);
    static std::vector<DocumentHandOver> handOvers();
};

}  // namespace svc
