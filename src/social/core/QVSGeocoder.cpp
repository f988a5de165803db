/*
 * Turns a position into place names by a reverse lookup and hands the caller four optional texts
 * and the error. The lookup's callback owns the handler and does not use the geocoder object.
 */
#include "social/core/QVSGeocoder.h"

#include "platform/base/SharedSlot.h"

namespace {

// An empty field becomes none, so the handler has one way to see a missing name.
std::optional<std::string> given(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

std::shared_ptr<QVSGeocoder> QVSGeocoder::geocoder() {
    static base::SharedSlot<QVSGeocoder> slot;
    return slot.get();
}

void QVSGeocoder::requestGeocodeWithLocation(const svc::Location& location,
                                             Handler completionHandler) {
    svc::Geocoder::reverseGeocodeLocation(location, [handler = std::move(completionHandler)](
                                                        const std::vector<svc::Placemark>& places,
                                                        const std::optional<base::Error>& error) {
        if (!handler) return;
        if (places.empty()) {
            // The error is passed on here, and is none when the lookup succeeded without finding a
            // place.
            handler(std::nullopt, std::nullopt, std::nullopt, std::nullopt, error);
            return;
        }
        const svc::Placemark& first = places.front();
        handler(given(first.inlandWater), given(first.name), given(first.administrativeArea),
                given(first.country), error);
    });
}
