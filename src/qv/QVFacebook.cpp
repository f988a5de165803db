#include "qv/QVFacebook.h"

#include "platform/base/SharedSlot.h"

namespace {

base::SharedSlot<QVFacebook>& sharedSlot() {
    static base::SharedSlot<QVFacebook> slot;
    return slot;
}

QVFacebook::PermissionsProvider& providerSlot() {
    static base::SharedSlot<QVFacebook::PermissionsProvider> provider;
    return *provider.get();
}

bool isPublish(const std::string& permission) {
    return permission.find("publish") != std::string::npos;
}

}  // namespace

std::shared_ptr<QVFacebook> QVFacebook::defaultFacebook() {
    return sharedSlot().get();
}

void QVFacebook::resetForTesting() {
    sharedSlot().reset();
    providerSlot() = nullptr;
}

void QVFacebook::prepareWithPermissions(const std::vector<std::string>& permissions,
                                        const std::string& ogObjectURL) {
    permissions_ = permissions;
    ogObjectURL_ = ogObjectURL;
}

std::vector<std::string> QVFacebook::appPermissions() const {
    if (const auto& provider = providerSlot()) return provider();
    return permissions_;
}

void QVFacebook::setAppPermissionsProvider(PermissionsProvider provider) {
    providerSlot() = std::move(provider);
}

std::vector<std::string> QVFacebook::readPermissions() const {
    std::vector<std::string> out;
    for (const auto& p : appPermissions())
        if (!isPublish(p)) out.push_back(p);
    return out;
}

std::vector<std::string> QVFacebook::publishPermissions() const {
    std::vector<std::string> out;
    for (const auto& p : appPermissions())
        if (isPublish(p)) out.push_back(p);
    return out;
}
