#pragma once

#include <memory>
#include <optional>
#include <string>

// The device's hardware address, read once: six bytes as lower-case hexadecimal pairs joined by
// ":" ("00:1a:2b:3c:4d:5e"). The interface comes from QVConfiguration. It identifies the
// device: never log it.
class QVEthernetInfo {
  public:
    QVEthernetInfo();  // reads the address
    static std::shared_ptr<QVEthernetInfo> ethernetInfo();

    // None when the interface is missing or has no six-byte address.
    static std::optional<std::string> getMacAddress();
    static std::optional<std::string> getMacAddress(const std::string& interfaceName);
    const std::optional<std::string>& mac() const { return mac_; }

  private:
    std::optional<std::string> mac_;
};
