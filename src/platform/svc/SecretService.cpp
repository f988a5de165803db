#include "platform/svc/SecretService.h"

#include <dlfcn.h>
#include <libsecret/secret.h>

#include "platform/base/Environment.h"
#include "platform/base/Log.h"

namespace svc {

namespace {

// Entry points of libsecret and the one of GLib it needs, resolved on first use.
struct LibSecret {
    decltype(&::secret_password_lookup_sync) lookup = nullptr;
    decltype(&::secret_password_store_sync) store = nullptr;
    decltype(&::secret_password_free) free = nullptr;
    decltype(&::g_error_free) errorFree = nullptr;
    bool loaded() const { return lookup && store && free && errorFree; }
};

const LibSecret& libsecret() {
    static const LibSecret lib = [] {
        LibSecret l;
        void* secret = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        void* glib = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!secret || !glib) return l;
        l.lookup =
            reinterpret_cast<decltype(l.lookup)>(::dlsym(secret, "secret_password_lookup_sync"));
        l.store =
            reinterpret_cast<decltype(l.store)>(::dlsym(secret, "secret_password_store_sync"));
        l.free = reinterpret_cast<decltype(l.free)>(::dlsym(secret, "secret_password_free"));
        l.errorFree = reinterpret_cast<decltype(l.errorFree)>(::dlsym(glib, "g_error_free"));
        return l;
    }();
    return lib;
}

const SecretSchema* keychainSchema() {
    static const SecretSchema schema = {
        "org.corvana.Keychain",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

void dropError(GError* error, const char* what) {
    if (!error) return;
    LOG_WARNING("keychain: the secret service did not {}", what);  // its message may name items
    libsecret().errorFree(error);
}

}  // namespace

bool SecretService::isAvailable() {
    if (base::environmentValue("DBUS_SESSION_BUS_ADDRESS", "").empty()) return false;
    return libsecret().loaded();
}

std::optional<std::string> SecretService::lookup(const std::string& account) {
    if (!isAvailable()) return std::nullopt;
    GError* error = nullptr;
    gchar* found =
        libsecret().lookup(keychainSchema(), nullptr, &error, "account", account.c_str(), nullptr);
    dropError(error, "answer");
    if (!found) return std::nullopt;
    std::string secret(found);
    libsecret().free(found);
    return secret;
}

bool SecretService::store(const std::string& account, const std::string& label,
                          const std::string& secret) {
    if (!isAvailable()) return false;
    GError* error = nullptr;
    gboolean stored =
        libsecret().store(keychainSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                          secret.c_str(), nullptr, &error, "account", account.c_str(), nullptr);
    bool ok = stored && !error;
    dropError(error, "store the key");
    return ok;
}

}  // namespace svc
