/*
 * Builds the dictionary of device facts that a request carries, one group of keys for each bit set
 * in the mask. Facts come from the system at the time of the call, except the push token and the
 * Facebook user id, which the caller hands in. A fact that can't be read leaves its key out
 * instead of failing the call.
 */
#include "social/core/QVSDeviceParams.h"

#include <sys/utsname.h>

#include "platform/base/Bundle.h"
#include "platform/base/Locale.h"
#include "platform/base/Text.h"
#include "platform/base/TimeZone.h"
#include "platform/svc/AdvertisingIdentifier.h"
#include "platform/svc/DeviceIdentifiers.h"
#include "platform/ui/Device.h"
#include "qv/QVLocalization.h"

namespace {

// Keeps empty strings out of the dictionary. The push token bypasses this helper: a token that is
// present but has no bytes still writes its key, while an absent one doesn't.
void putIfAny(base::Dictionary& out, const char* key, std::string value) {
    if (!value.empty()) out[key] = std::move(value);
}

}  // namespace

base::Dictionary QVSDeviceParams::paramsWithTypes(unsigned mask, const ManagerValues& values) {
    base::Dictionary out;
    auto bundle = base::Bundle::main();
    if ((mask & AppBundleId) && bundle) putIfAny(out, "app_bundle_id", bundle->bundleIdentifier());
    if ((mask & AppVersion) && bundle)
        putIfAny(out, "app_version",
                 bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue());
    if (mask & IFV) putIfAny(out, "ifv", svc::DeviceIdentifiers::vendorIdentifier());
    if (mask & IFA) putIfAny(out, "ifa", deviceIFA());
    if (mask & OpenUDID)
        putIfAny(out, "open_udid", svc::DeviceIdentifiers::sharedDeviceIdentifier());
    if (mask & OS) {
        const std::string& version = ui::Device::current().systemVersion();
        // Name and version go in together or not at all.
        if (!version.empty()) {
            out["os_name"] = "iOS";
            out["os_version"] = version;
        }
    }
    if (mask & DeviceModel) putIfAny(out, "device_model", platform());
    if (mask & Language) putIfAny(out, "lang", QVLocalization::applicationLanguage());
    if (mask & Country) putIfAny(out, "country", base::Locale::current().countryCode());
    if (mask & TimeZone) putIfAny(out, "timezone", base::TimeZone::local().identifier());
    // No cellular carrier: "cc", "mcc" and "mnc" stay out.
    if ((mask & ApnsToken) && values.apnsToken) out["apns_token"] = apnsToken(*values.apnsToken);
    if (mask & FacebookAppUserId) putIfAny(out, "fb_app_user_id", values.facebookAppUserId);
    return out;
}

std::string QVSDeviceParams::deviceIFA() {
    // Checked on each call, so turning tracking off takes effect with the next dictionary built.
    if (!svc::AdvertisingIdentifier::isAdvertisingTrackingEnabled()) return {};
    return svc::AdvertisingIdentifier::advertisingIdentifier();
}

std::string QVSDeviceParams::platform() {
    struct utsname name {};
    // A failed call gives an empty string, which drops "device_model" from the parameters.
    if (uname(&name) != 0) return {};
    return name.machine;
}

std::string QVSDeviceParams::apnsToken(const base::Data& token) {
    return base::text::hexEncode(token, false);
}
