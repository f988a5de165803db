#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace svc {

// A position as the location service reports it: degrees and metres above sea level.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    bool operator==(const Location&) const = default;
};

// Whether the user allows location services. The stand-in says no until told otherwise (a
// settings switch, or a test). Thread-safe.
class LocationServices {
  public:
    enum class Authorization { NotDetermined, Denied, Authorized };

    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
    // What the user answered for this application; not asked yet until told otherwise.
    static Authorization authorizationStatus();
    static void setAuthorizationStatus(Authorization status);

    // Where the device is, as the person at the terminal says: services on and allowed, and
    // every location manager that runs (now or later) gets the position on the main loop.
    // `denyAccess` is the user's "no": not allowed, no position.
    static void setDevicePosition(const Location& location);
    static void denyAccess();
    static std::optional<Location> devicePosition();
};

// The device's location manager. The stand-in has no receiver: it records whether updates run
// and hands positions given to `deliver` (a test, or a host that knows one) to its handler while
// they run. Main thread.
class LocationManager {
  public:
    // A position and its horizontal accuracy in metres.
    using UpdateHandler = std::function<void(const Location&, double horizontalAccuracy)>;

    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    void setUpdateHandler(UpdateHandler handler) { handler_ = std::move(handler); }
    // A known device position arrives soon after.
    void startUpdatingLocation();
    void stopUpdatingLocation() { updating_ = false; }
    bool isUpdatingLocation() const { return updating_; }
    // The last position delivered, while location services are enabled.
    std::optional<Location> location() const;

    void deliver(const Location& location, double horizontalAccuracy);

  private:
    UpdateHandler handler_;
    bool updating_ = false;
    std::optional<Location> last_;
    std::weak_ptr<void> registry_;  // the list of live managers this one is on
};

// One place found for a position.
struct Placemark {
    std::string inlandWater;
    std::string name;
    std::string administrativeArea;
    std::string country;
};

// Reverse geocoding. No place database exists here: the stand-in answers with the places a test
// (or host) scripted, by default the one of $CORVANA_GEOCODER_PLACE (a JSON dictionary with
// "name", "administrativeArea", "country", "inlandWater") or none, on the main loop. Main thread.
class Geocoder {
  public:
    static constexpr const char* kPlaceVariable = "CORVANA_GEOCODER_PLACE";

    using Completion =
        std::function<void(const std::vector<Placemark>&, const std::optional<base::Error>&)>;

    static void reverseGeocodeLocation(const Location& location, Completion completion);
    // Every later request answers these places, or this error.
    static void setScriptedAnswer(std::vector<Placemark> places,
                                  std::optional<base::Error> error = std::nullopt);
    static std::vector<Location> requestedLocations();
};

}  // namespace svc
