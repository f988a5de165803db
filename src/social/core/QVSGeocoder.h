#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/svc/LocationServices.h"

// Place names for a position, for the registration form.
class QVSGeocoder {
  public:
    // Inland water, name, administrative area and country of the first place found (each none
    // when no place was found, also after an error), and the error.
    using Handler = std::function<void(
        const std::optional<std::string>& inlandWater, const std::optional<std::string>& name,
        const std::optional<std::string>& administrativeArea,
        const std::optional<std::string>& country, const std::optional<base::Error>& error)>;

    static std::shared_ptr<QVSGeocoder> geocoder();
    void requestGeocodeWithLocation(const svc::Location& location, Handler completionHandler);
};
