#pragma once

namespace svc {

// The terminal's commands for device services: "location <lat> <lng>" puts the device at a
// position (location services on and allowed), "location denied" is the user refusing access.
void registerTerminalCommands();

}  // namespace svc
