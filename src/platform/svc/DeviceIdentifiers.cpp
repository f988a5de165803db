/*
 * Answers identity questions from one in-memory state that fills on demand: the two identifiers
 * from an archive on disk, the model from uname. Either identifier getter loads both, and new ones
 * are written back together in a single archive. Loading fills only empty slots, so a value given
 * to set() wins over the stored one until reset() empties the state.
 */
#include "platform/svc/DeviceIdentifiers.h"

#include <sys/utsname.h>

#include <cstdio>
#include <random>

#include "platform/base/Files.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace svc {

namespace {

constexpr const char* kVendorKey = "vendor_id";
constexpr const char* kSharedKey = "shared_id";

struct IdentifiersState {
    std::optional<std::string> vendor;
    std::optional<std::string> shared;
    std::optional<std::string> model;
};

IdentifiersState& identifiersState() {
    static base::SharedSlot<IdentifiersState> slot;
    return *slot.get();
}

std::string storePath() {
    return base::files::join(base::files::libraryPath(), ".device-identifiers");
}

// Reads both identifiers, making and storing those that are missing.
void loadIdentifiers() {
    IdentifiersState& s = identifiersState();
    // Both must be present to skip the disk: after set() with a vendor alone, the shared
    // identifier still has to be loaded.
    if (s.vendor && s.shared) return;
    base::Dictionary stored;
    // When the read fails, as with no archive on a first launch, the dictionary stays empty and
    // both identifiers count as missing.
    if (auto read = base::readArchive(storePath())) stored = read.value();
    base::ArchiveReader reader(stored);
    bool changed = false;
    auto fill = [&](std::optional<std::string>& slot, const char* key) {
        // A slot filled by set() is left as it is, and its value does not reach the archive.
        if (slot) return;
        auto value = reader.string(key);
        if (!value || value->empty()) {
            value = DeviceIdentifiers::makeUUID();
            stored[key] = *value;
            changed = true;
        }
        slot = *value;
    };
    fill(s.vendor, kVendorKey);
    fill(s.shared, kSharedKey);
    // Both slots are filled by now, so the getters can dereference them even if the storing below
    // fails.
    if (!changed) return;
    if (auto status = base::files::createDirectories(base::files::libraryPath()); !status) return;
    if (auto status = base::writeArchive(storePath(), stored); !status)
        LOG_ERROR("cannot store the device identifiers: {}", status.error().description());
}

}  // namespace

std::string DeviceIdentifiers::vendorIdentifier() {
    loadIdentifiers();
    return *identifiersState().vendor;
}

std::string DeviceIdentifiers::sharedDeviceIdentifier() {
    loadIdentifiers();
    return *identifiersState().shared;
}

std::string DeviceIdentifiers::model() {
    IdentifiersState& s = identifiersState();
    if (!s.model) {
        utsname name{};
        s.model = uname(&name) == 0 ? std::string(name.machine) : std::string("unknown");
    }
    return *s.model;
}

void DeviceIdentifiers::set(std::optional<std::string> vendor, std::optional<std::string> shared,
                            std::optional<std::string> model) {
    IdentifiersState& s = identifiersState();
    if (vendor) s.vendor = std::move(vendor);
    if (shared) s.shared = std::move(shared);
    if (model) s.model = std::move(model);
}

void DeviceIdentifiers::reset() {
    identifiersState() = IdentifiersState{};
}

std::string DeviceIdentifiers::makeUUID() {
    std::random_device device;
    std::mt19937_64 engine((std::uint64_t(device()) << 32) ^ device());
    std::uint64_t high = engine();
    std::uint64_t low = engine();
    // The version is the top digit of the third group: 0xABCD there becomes 0x4BCD. The variant
    // sets the top two bits of the low half to 10, so the fourth group starts with 8, 9, A or B.
    high = (high & ~0xF000ull) | 0x4000ull;                       // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // RFC 4122 variant
    // 32 hex digits, four hyphens and the terminating null make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                  (unsigned long long)(low & 0xFFFFFFFFFFFFull));
    return text;
}

}  // namespace svc
