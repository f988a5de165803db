#include "social/core/QVSSecureStore.h"

#include <sys/stat.h>

#include "platform/base/AtomicFile.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Plist.h"

namespace {

base::Dictionary readAll() {
    auto bytes = base::readFile(QVSSecureStore::path());
    if (!bytes.ok()) return {};
    auto parsed = base::parsePlist(*bytes);
    if (!parsed.ok() || !parsed->isDictionary()) {
        LOG_WARNING("social: the secure store is unreadable; starting empty");
        return {};
    }
    return *parsed->getDictionary();
}

bool writeAll(const base::Dictionary& items) {
    std::string folder = base::files::deletingLastPathComponent(QVSSecureStore::path());
    if (!base::files::createDirectories(folder).ok()) return false;
    (void)::chmod(folder.c_str(), 0700);
    auto bytes = base::toBinaryPlist(base::Value(items));
    if (!bytes.ok()) return false;
    auto written = base::writeFileAtomically(QVSSecureStore::path(), *bytes, 0600);
    if (!written.ok()) {
        LOG_ERROR("social: cannot write the secure store");
        return false;
    }
    // A file made before by someone else keeps its bits on replacement: tighten them.
    (void)::chmod(QVSSecureStore::path().c_str(), 0600);
    return true;
}

}  // namespace

std::string QVSSecureStore::path() {
    return base::files::join(base::files::join(base::files::libraryPath(), "QVSocial"),
                             "secure-store.plist");
}

std::optional<base::Dictionary> QVSSecureStore::dictionaryForKey(std::string_view key) {
    auto items = readAll();
    auto found = items.find(std::string(key));
    if (found == items.end() || !found->second.isDictionary()) return std::nullopt;
    return *found->second.getDictionary();
}

bool QVSSecureStore::setDictionary(const base::Dictionary& value, std::string_view key) {
    auto items = readAll();
    items[std::string(key)] = value;
    return writeAll(items);
}

bool QVSSecureStore::removeKey(std::string_view key) {
    auto items = readAll();
    if (items.erase(std::string(key)) == 0) return true;
    return writeAll(items);
}
