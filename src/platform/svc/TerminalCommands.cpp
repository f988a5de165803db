/*
 * Registers a terminal command whose handler parses its words and either refuses location access
 * or sets the device's position, answering malformed input with the usage line as an error.
 */
#include "platform/svc/TerminalCommands.h"

#include <cmath>
#include <sstream>
#include <string>

#include "platform/svc/LocationServices.h"
#include "platform/ui/TerminalFrontEnd.h"

namespace svc {

namespace {

constexpr const char* kLocationUsage = "usage: location <latitude> <longitude>|denied";

base::Status location(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string first, second, extra;
    in >> first >> second >> extra;
    if (first == "denied" && second.empty()) {
        LocationServices::denyAccess();
        return {};
    }
    // Takes a word only if stod reads all of it: "12abc" stops after 2 of 5 characters and is
    // refused, and an empty word throws. NaN has to be refused here, since it would pass the range
    // test below, where comparing it yields false.
    auto number = [](const std::string& text) -> std::optional<double> {
        try {
            std::size_t used = 0;
            double value = std::stod(text, &used);
            if (used != text.size() || !std::isfinite(value)) return std::nullopt;
            return value;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    auto lat = number(first), lng = number(second);
    if (!lat || !lng || !extra.empty() || std::abs(*lat) > 90 || std::abs(*lng) > 180)
        return base::Error::withDescription("terminal", 1, kLocationUsage);
    LocationServices::setDevicePosition({*lat, *lng, 0});
    return {};
}

}  // namespace

void registerTerminalCommands() {
    ui::TerminalFrontEnd::registerServiceCommand(
        "location",
        "location <lat> <lng>|denied                 put the device there / refuse location "
        "access",
        location);
}

}  // namespace svc
