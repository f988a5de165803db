#pragma once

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
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
};

}  // namespace svc
