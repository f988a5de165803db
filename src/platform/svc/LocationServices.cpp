/*
 * Keeps the location switches, the device position and the live managers as shared state, which a
 * host or test sets and managers and geocoder requests read. Setting a device position calls the
 * running managers directly, while a manager started later picks the stored position up in a task
 * posted to the main loop. Both ways end in `deliver`, which drops positions for a stopped
 * manager. Geocoder requests never look a place up: they are recorded and answered from the
 * scripted state.
 */
#include "platform/svc/LocationServices.h"

#include <algorithm>

#include "platform/base/Environment.h"
#include "platform/base/Json.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

base::SharedValue<bool> gEnabled{false};
base::SharedValue<LocationServices::Authorization> gAuthorization{
    LocationServices::Authorization::NotDetermined};

// The place a run names in $CORVANA_GEOCODER_PLACE: {"name", "administrativeArea", "country",
// "inlandWater"}, each optional.
std::vector<Placemark> placesOfEnvironment() {
    auto text = base::environmentValue(Geocoder::kPlaceVariable);
    if (!text) return {};
    auto parsed = base::parseJson(*text);
    if (!parsed || !parsed->isDictionary()) return {};
    // A missing or non-string field becomes an empty string, so {"name": "Pier"} gives one place
    // with three empty fields, and {} still gives one place, not none.
    auto field = [&](const char* key) {
        const auto* value = parsed->find(key);
        return value && value->getString() ? *value->getString() : std::string();
    };
    // The order must follow Placemark's members: all are strings, so a swap would still compile.
    return {{field("inlandWater"), field("name"), field("administrativeArea"), field("country")}};
}

// The managers alive, for the device position to reach them.
struct Managers {
    std::vector<LocationManager*> alive;
    std::optional<Location> position;
};

base::SharedSlot<Managers>& managersSlot() {
    // Never destroyed: a manager held by another shared object (the social client's) may end
    // during the exit's static destruction, after a slot of this file would have gone.
    static auto* slot = new base::SharedSlot<Managers>;
    return *slot;
}

Managers& managers() {
    return *managersSlot().get();
}

constexpr double kDeviceAccuracy = 10;

struct GeocoderState {
    std::vector<Placemark> places = placesOfEnvironment();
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

// The switches and the position are set before the loop so that a handler calling `location()` or
// `devicePosition()` already sees the new state.
void LocationServices::setDevicePosition(const Location& location) {
    setLocationServicesEnabled(true);
    setAuthorizationStatus(Authorization::Authorized);
    managers().position = location;
    for (auto* manager : managers().alive)
        if (manager->isUpdatingLocation()) manager->deliver(location, kDeviceAccuracy);
}

void LocationServices::denyAccess() {
    setAuthorizationStatus(Authorization::Denied);
    managers().position.reset();
}

std::optional<Location> LocationServices::devicePosition() {
    return managers().position;
}

// The weak link lets the destructor find out whether the list still exists without keeping it
// alive.
LocationManager::LocationManager() : registry_(managersSlot().get()) {
    managers().alive.push_back(this);
}

LocationManager::~LocationManager() {
    // The list may be gone first when the process ends.
    auto registry = std::static_pointer_cast<Managers>(registry_.lock());
    if (!registry) return;
    auto& alive = registry->alive;
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

void LocationManager::startUpdatingLocation() {
    updating_ = true;
    if (!LocationServices::devicePosition()) return;
    // Told on the main loop, as a receiver would; a manager gone by then hears nothing.
    base::postToMain([this] {
        // The task holds a bare pointer, so the list is searched by address before any member is
        // read.
        auto& alive = managers().alive;
        if (std::find(alive.begin(), alive.end(), this) == alive.end()) return;
        // Position and flag are read again here: a denial or stop since the post delivers nothing,
        // and a newer position replaces the older.
        if (auto position = LocationServices::devicePosition(); position && updating_)
            deliver(*position, kDeviceAccuracy);
    });
}

std::optional<Location> LocationManager::location() const {
    return LocationServices::locationServicesEnabled() ? last_ : std::nullopt;
}

void LocationManager::deliver(const Location& location, double horizontalAccuracy) {
    if (!updating_) return;
    // Stored before the handler runs, so `location()` called inside it returns this position.
    last_ = location;
    if (handler_) handler_(location, horizontalAccuracy);
}

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    GeocoderState& state = geocoder();
    state.requested.push_back(location);
    // The answer is copied at the request, so a later `setScriptedAnswer` leaves pending requests
    // unchanged. An error wins over places.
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
