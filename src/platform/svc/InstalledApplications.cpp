/*
 * Keeps a process-wide list of installed URL schemes and a record of the documents handed to them.
 * Installing updates both that list and the application object's handlers, and uninstalling undoes
 * both, so the two stay in step only when changes go through here. The open-in queries match the
 * list against a fixed table of document types.
 */
#include "platform/svc/InstalledApplications.h"

#include <algorithm>
#include <map>

#include "platform/base/Environment.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"
#include "platform/base/Text.h"
#include "platform/ui/Application.h"

namespace svc {

namespace {

struct InstalledState {
    std::vector<std::string> schemes;
    std::vector<DocumentHandOver> handOvers;
};

InstalledState& installedState() {
    static base::SharedSlot<InstalledState> slot;
    return *slot.get();
}

// The document types the known applications open.
const std::map<std::string, std::vector<std::string>>& documentTypes() {
    // Keys are lowercase and matched exactly, so a scheme installed as "WhatsApp" finds no types.
    static const std::map<std::string, std::vector<std::string>> table = {
        {"instagram", {"com.instagram.exclusivegram", "com.instagram.photo", "public.jpeg"}},
        {"whatsapp", {"net.whatsapp.image", "public.jpeg", "public.png"}},
    };
    return table;
}

bool isSchemeName(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    // A letter must come first, then letters, digits, "+", "-" or ".": "app-2" passes, "2app" and
    // "my_app" do not. The cast matters because isalnum is undefined for negative char values.
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

void InstalledApplications::installFromEnvironment() {
    for (const auto& part :
         base::text::split(base::environmentValue("CORVANA_INSTALLED_APPS", ""), ",")) {
        // "WhatsApp, ,instagram" installs "whatsapp" and "instagram"; the blank part is skipped
        // without a warning.
        auto scheme = base::text::asciiLowercase(base::text::trim(part));
        if (!scheme.empty()) install(scheme);
    }
}

void InstalledApplications::install(const std::string& scheme) {
    if (!isSchemeName(scheme)) {
        LOG_WARNING("installed applications: '{}' is not a URL scheme", scheme);
        return;
    }
    auto& schemes = installedState().schemes;
    // A repeated install keeps the scheme's first place in the order but registers its handler
    // again.
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end())
        schemes.push_back(scheme);
    // The application object records every URL it opens; the handler only takes it.
    ui::Application::shared().registerURLScheme(scheme, [](const std::string&) { return true; });
}

void InstalledApplications::uninstall(const std::string& scheme) {
    auto& schemes = installedState().schemes;
    // An unknown scheme removes nothing here. Hand-overs already recorded stay.
    schemes.erase(std::remove(schemes.begin(), schemes.end(), scheme), schemes.end());
    ui::Application::shared().unregisterURLScheme(scheme);
}

std::vector<std::string> InstalledApplications::installed() {
    return installedState().schemes;
}

std::vector<std::string> InstalledApplications::applicationsForDocumentType(
    const std::string& typeIdentifier) {
    std::vector<std::string> out;
    for (const auto& scheme : installedState().schemes) {
        auto found = documentTypes().find(scheme);
        // A scheme outside the table can be installed, but takes no documents.
        if (found == documentTypes().end()) continue;
        const auto& types = found->second;
        if (std::find(types.begin(), types.end(), typeIdentifier) != types.end())
            out.push_back(scheme);
    }
    return out;
}

void InstalledApplications::handOver(DocumentHandOver handOver) {
    // Logged first, because the next line moves the strings away.
    LOG_INFO("handed {} to {}", handOver.fileURL, handOver.application);
    installedState().handOvers.push_back(std::move(handOver));
}

std::vector<DocumentHandOver> InstalledApplications::handOvers() {
    return installedState().handOvers;
}

}  // namespace svc
