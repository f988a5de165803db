#include "platform/svc/LocationServices.h"

#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

base::SharedValue<bool> gEnabled{false};
base::SharedValue<LocationServices::Authorization> gAuthorization{
    LocationServices::Authorization::NotDetermined};

struct GeocoderState {
    std::vector<Placemark> places;
    std::optional<base::Error> error;
    std::vector<Location> requested;
};

GeocoderState& geocoder() {
    static base::SharedSlot<GeocoderState> slot;
    return *slot.get();
}

}  // namespace

bool LocationServices::locationServicesEnabled() {
    return gEnabled.load();
}

void LocationServices::setLocationServicesEnabled(bool enabled) {
    gEnabled.store(enabled);
}

LocationServices::Authorization LocationServices::authorizationStatus() {
    return gAuthorization.load();
}

void LocationServices::setAuthorizationStatus(Authorization status) {
    gAuthorization.store(status);
}

std::optional<Location> LocationManager::location() const {
    return LocationServices::locationServicesEnabled() ? last_ : std::nullopt;
}

void LocationManager::deliver(const Location& location, double horizontalAccuracy) {
    if (!updating_) return;
    last_ = location;
    if (handler_) handler_(location, horizontalAccuracy);
}

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    GeocoderState& state = geocoder();
    state.requested.push_back(location);
    base::postToMain(
        [places = state.places, error = state.error, completion = std::move(completion)] {
            if (completion) completion(error ? std::vector<Placemark>() : places, error);
        });
}

void Geocoder::setScriptedAnswer(std::vector<Placemark> places, std::optional<base::Error> error) {
    geocoder().places = std::move(places);
    geocoder().error = std::move(error);
}

std::vector<Location> Geocoder::requestedLocations() {
    return geocoder().requested;
}

}  // namespace svc
