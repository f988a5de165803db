#include "platform/svc/SecretService.h"

#include <dlfcn.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>
#include <utility>

#include "platform/base/Environment.h"
#include "platform/base/Log.h"

namespace svc {

namespace {

// Entry points of libsecret and of the GLib libraries it brings, resolved on first use.
struct LibSecret {
#define CORVANA_SECRET_ENTRY(name) decltype(&::name) name = nullptr;
// clang-format off
#define CORVANA_SECRET_ENTRIES(X) \
    X(secret_service_get_type) \
    X(secret_service_open) \
    X(secret_service_open_finish) \
    X(secret_service_search) \
    X(secret_service_search_finish) \
    X(secret_service_store) \
    X(secret_service_store_finish) \
    X(secret_item_get_locked) \
    X(secret_item_get_secret) \
    X(secret_value_new) \
    X(secret_value_get_text) \
    X(secret_value_unref) \
    X(secret_attributes_build) \
    X(g_main_context_new) \
    X(g_main_context_unref) \
    X(g_main_context_push_thread_default) \
    X(g_main_context_pop_thread_default) \
    X(g_main_context_iteration) \
    X(g_timeout_source_new) \
    X(g_source_set_callback) \
    X(g_source_attach) \
    X(g_source_destroy) \
    X(g_source_unref) \
    X(g_cancellable_new) \
    X(g_cancellable_cancel) \
    X(g_object_ref) \
    X(g_object_unref) \
    X(g_hash_table_unref) \
    X(g_list_free_full) \
    X(g_error_free) \
    X(g_dbus_error_quark) \
    X(g_io_error_quark) \
    X(g_bus_get) \
    X(g_bus_get_finish) \
    X(g_dbus_connection_call) \
    X(g_dbus_connection_call_finish) \
    X(g_variant_new) \
    X(g_variant_get) \
    X(g_variant_unref) \
    X(g_strfreev)
    // clang-format on
    CORVANA_SECRET_ENTRIES(CORVANA_SECRET_ENTRY)
#undef CORVANA_SECRET_ENTRY
    bool loaded = false;
};

const LibSecret& libsecret() {
    static const LibSecret lib = [] {
        LibSecret l;
        // libsecret's handle also finds the entry points of the GLib libraries it depends on.
        void* secret = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!secret) return l;
        l.loaded = true;
#define CORVANA_SECRET_RESOLVE(name)                                     \
    l.name = reinterpret_cast<decltype(l.name)>(::dlsym(secret, #name)); \
    l.loaded = l.loaded && l.name;
        CORVANA_SECRET_ENTRIES(CORVANA_SECRET_RESOLVE)
#undef CORVANA_SECRET_RESOLVE
        return l;
    }();
    return lib;
}

#undef CORVANA_SECRET_ENTRIES

// Items are stored with the schema's name among their attributes and looked up by the account
// alone: a keyring loaded locked finds its items by the account but not by the schema's name.
const SecretSchema* keychainSchema(bool matchName) {
    static const auto make = [](SecretSchemaFlags flags) {
        return SecretSchema{
            "org.corvana.Keychain",
            flags,
            {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
            0,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
    };
    static const SecretSchema stored = make(SECRET_SCHEMA_NONE);
    static const SecretSchema searched = make(SECRET_SCHEMA_DONT_MATCH_NAME);
    return matchName ? &stored : &searched;
}

// Set once the process quits: the exchange in flight is cancelled, and any later one at once.
struct GivingUp {
    std::mutex mutex;
    std::atomic<bool> quitting{false};
    GCancellable* current = nullptr;  // the exchange in flight, if any
};

GivingUp& givingUp() {
    static GivingUp* state = new GivingUp;  // outlives the statics that quit with it
    return *state;
}

// One exchange with the service on a main context of its own, given up (cancelled) once
// `seconds` have passed, so a service that hangs holds nobody up for long; at once when the
// process quits.
class Exchange {
  public:
    explicit Exchange(double seconds = SecretService::kAnswerSeconds)
        : seconds_(seconds),
          context_(lib().g_main_context_new()),
          cancellable_(lib().g_cancellable_new()),
          timer_(lib().g_timeout_source_new(guint(seconds * 1000))) {
        lib().g_main_context_push_thread_default(context_);
        lib().g_source_set_callback(timer_, &Exchange::timeIsUp, this, nullptr);
        lib().g_source_attach(timer_, context_);
        auto& quit = givingUp();
        std::lock_guard lock(quit.mutex);
        quit.current = cancellable_;
        if (quit.quitting) lib().g_cancellable_cancel(cancellable_);
    }
    ~Exchange() {
        {
            auto& quit = givingUp();
            std::lock_guard lock(quit.mutex);
            if (quit.current == cancellable_) quit.current = nullptr;
        }
        lib().g_source_destroy(timer_);
        lib().g_source_unref(timer_);
        // GDBus frees what a closed proxy held in idle callbacks on this context: run them.
        for (int turn = 0; turn < 100 && lib().g_main_context_iteration(context_, FALSE); ++turn) {
        }
        lib().g_object_unref(cancellable_);
        lib().g_main_context_pop_thread_default(context_);
        lib().g_main_context_unref(context_);
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    static void answered(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<Exchange*>(self)->result_ =
            static_cast<GAsyncResult*>((lib().g_object_ref)(result));  // not GLib's macro
    }
    // The answer to the question just asked (with `answered` as its callback); the caller
    // gives it to the question's finish function, then to `release`.
    GAsyncResult* answer() {
        while (!result_) lib().g_main_context_iteration(context_, TRUE);
        return std::exchange(result_, nullptr);
    }
    static void release(GAsyncResult* result) { lib().g_object_unref(result); }
    bool timedOut() const { return timedOut_; }
    double seconds() const { return seconds_; }

  private:
    static const LibSecret& lib() { return libsecret(); }
    static gboolean timeIsUp(gpointer self) {
        auto* exchange = static_cast<Exchange*>(self);
        exchange->timedOut_ = true;
        lib().g_cancellable_cancel(exchange->cancellable_);
        return FALSE;
    }

    double seconds_;
    GMainContext* context_;
    GCancellable* cancellable_;
    GSource* timer_;
    GAsyncResult* result_ = nullptr;
    bool timedOut_ = false;
};

// No service on the bus, or no bus where one was announced.
bool meansNoService(const GError& error) {
    const auto& lib = libsecret();
    if (error.domain == lib.g_dbus_error_quark())
        return error.code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
               error.code == G_DBUS_ERROR_NAME_HAS_NO_OWNER;
    return error.domain == lib.g_io_error_quark() &&
           (error.code == G_IO_ERROR_NOT_FOUND || error.code == G_IO_ERROR_CONNECTION_REFUSED);
}

// Set while a look-up that logs nothing runs on this thread.
thread_local bool quietLookup = false;

// Logs what went wrong (never the error's message: it may name items) and drops the error.
SecretService::Lookup::Outcome dropError(GError* error, const Exchange& exchange,
                                         const char* what) {
    using Outcome = SecretService::Lookup::Outcome;
    Outcome outcome = Outcome::Failed;
    if (givingUp().quitting) {
        // The process quits: nothing to say.
    } else if (exchange.timedOut()) {
        if (!quietLookup)
            LOG_WARNING("keychain: the secret service did not {} within {} s", what,
                        exchange.seconds());
    } else if (error && meansNoService(*error)) {
        outcome = Outcome::NoService;
    } else if (!quietLookup) {
        LOG_WARNING("keychain: the secret service did not {} (error {})", what,
                    error ? error->code : 0);
    }
    if (error) libsecret().g_error_free(error);
    return outcome;
}

// The keyring's daemon as the bus sees it. Starting: D-Bus starts it at the first question, or
// it began a moment ago and may still be loading; either may take a while on a busy machine.
enum class Daemon { Running, Starting, Stopped, Absent };

constexpr const char* kServiceName = "org.freedesktop.secrets";

GVariant* askBus(Exchange& exchange, GDBusConnection* bus, const char* method, GVariant* args,
                 GError** error) {
    const auto& lib = libsecret();
    lib.g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", method, args, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, exchange.cancellable(),
                               &Exchange::answered, &exchange);
    GAsyncResult* result = exchange.answer();
    GVariant* reply = lib.g_dbus_connection_call_finish(bus, result, error);
    Exchange::release(result);
    return reply;
}

// From /proc: a process stopped (SIGSTOP, a debugger) answers nobody; one younger than
// `kStartSeconds` may still be starting. A process out of sight counts as running.
Daemon daemonOfProcess(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return Daemon::Running;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state, skipped;
    fields >> state;
    if (state == "T" || state == "t") return Daemon::Stopped;
    for (int field = 4; field < 22; ++field) fields >> skipped;
    unsigned long long startTicks = 0;
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!(fields >> startTicks) || ticks <= 0 || uptime <= 0) return Daemon::Running;
    const double age = uptime - double(startTicks) / double(ticks);
    return age < SecretService::kStartSeconds ? Daemon::Starting : Daemon::Running;
}

// Asks the bus (which answers even when the keyring does not) who owns the service's name.
Daemon probeDaemon(Exchange& exchange, GDBusConnection* bus) {
    const auto& lib = libsecret();
    GError* error = nullptr;
    GVariant* pid = askBus(exchange, bus, "GetConnectionUnixProcessID",
                           lib.g_variant_new("(s)", kServiceName), &error);
    if (pid) {
        guint32 id = 0;
        lib.g_variant_get(pid, "(u)", &id);
        lib.g_variant_unref(pid);
        return daemonOfProcess(id);
    }
    const bool unowned = error && error->domain == lib.g_dbus_error_quark() &&
                         error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER;
    if (error) lib.g_error_free(error);
    if (!unowned) return Daemon::Running;
    error = nullptr;
    GVariant* names = askBus(exchange, bus, "ListActivatableNames", nullptr, &error);
    if (error) lib.g_error_free(error);
    if (!names) return Daemon::Absent;
    gchar** list = nullptr;
    lib.g_variant_get(names, "(^as)", &list);
    bool activatable = false;
    for (gchar** name = list; name && *name; ++name)
        activatable = activatable || std::string_view(*name) == kServiceName;
    lib.g_strfreev(list);
    lib.g_variant_unref(names);
    return activatable ? Daemon::Starting : Daemon::Absent;
}

// How long the service may take: a daemon that is starting is waited for, a stopped one not at
// all, and one that runs answers at once or has hung.
struct Reach {
    SecretService::Lookup::Outcome outcome = SecretService::Lookup::Outcome::Found;  // or why not
    double seconds = SecretService::kAnswerSeconds;
};

Reach reachDaemon() {
    using Outcome = SecretService::Lookup::Outcome;
    const auto& lib = libsecret();
    Exchange exchange;
    GError* error = nullptr;
    lib.g_bus_get(G_BUS_TYPE_SESSION, exchange.cancellable(), &Exchange::answered, &exchange);
    GAsyncResult* result = exchange.answer();
    GDBusConnection* bus = lib.g_bus_get_finish(result, &error);
    Exchange::release(result);
    if (!bus) return {dropError(error, exchange, "answer"), 0};
    const Daemon daemon = probeDaemon(exchange, bus);
    lib.g_object_unref(bus);
    if (exchange.timedOut()) return {dropError(nullptr, exchange, "answer"), 0};
    switch (daemon) {
        case Daemon::Absent:
            return {Outcome::NoService, 0};
        case Daemon::Stopped:
            if (!quietLookup)
                LOG_WARNING("keychain: the keyring's daemon is stopped, so it cannot answer");
            return {Outcome::Failed, 0};
        case Daemon::Starting:
            return {Outcome::Found, SecretService::kStartSeconds};
        case Daemon::Running:
            break;
    }
    return {};
}

::SecretService* openService(Exchange& exchange, GError** error) {
    const auto& lib = libsecret();
    lib.secret_service_open(lib.secret_service_get_type(), nullptr, SECRET_SERVICE_NONE,
                            exchange.cancellable(), &Exchange::answered, &exchange);
    GAsyncResult* result = exchange.answer();
    ::SecretService* service = lib.secret_service_open_finish(result, error);
    Exchange::release(result);
    return service;
}

}  // namespace

bool SecretService::isAvailable() {
    if (base::environmentValue("DBUS_SESSION_BUS_ADDRESS", "").empty()) return false;
    return libsecret().loaded;
}

void SecretService::giveUp() {
    auto& quit = givingUp();
    std::lock_guard lock(quit.mutex);
    quit.quitting = true;
    if (quit.current) libsecret().g_cancellable_cancel(quit.current);
}

void SecretService::resumeForTesting() {
    givingUp().quitting = false;
}

SecretService::Lookup SecretService::lookup(const std::string& account, bool quiet) {
    if (!isAvailable()) return {};
    quietLookup = quiet;
    struct Loud {
        ~Loud() { quietLookup = false; }
    } loudAfter;
    const auto& lib = libsecret();
    const Reach reach = reachDaemon();
    if (reach.outcome != Lookup::Outcome::Found) return {reach.outcome, {}};
    Exchange exchange(reach.seconds);
    GError* error = nullptr;
    ::SecretService* service = openService(exchange, &error);
    if (!service) return {dropError(error, exchange, "answer"), {}};
    GHashTable* attributes =
        lib.secret_attributes_build(keychainSchema(false), "account", account.c_str(), nullptr);
    lib.secret_service_search(service, keychainSchema(false), attributes,
                              SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                              exchange.cancellable(), &Exchange::answered, &exchange);
    GAsyncResult* result = exchange.answer();
    GList* items = lib.secret_service_search_finish(service, result, &error);
    Exchange::release(result);
    lib.g_hash_table_unref(attributes);
    lib.g_object_unref(service);
    if (error) return {dropError(error, exchange, "answer"), {}};

    Lookup found{Lookup::Outcome::NotStored, {}};
    for (GList* at = items; at && found.outcome != Lookup::Outcome::Found; at = at->next) {
        auto* item = static_cast<SecretItem*>(at->data);
        SecretValue* value = lib.secret_item_get_secret(item);
        if (lib.secret_item_get_locked(item) || !value) {
            found.outcome = Lookup::Outcome::Failed;
        } else {
            const gchar* text = lib.secret_value_get_text(value);
            found =
                text ? Lookup{Lookup::Outcome::Found, text} : Lookup{Lookup::Outcome::Failed, {}};
        }
        if (value) lib.secret_value_unref(value);
    }
    lib.g_list_free_full(items, lib.g_object_unref);
    if (found.outcome == Lookup::Outcome::Failed && !quiet)
        LOG_WARNING("keychain: the secret service holds the key in a locked keyring");
    return found;
}

bool SecretService::store(const std::string& account, const std::string& label,
                          const std::string& secret) {
    if (!isAvailable()) return false;
    const auto& lib = libsecret();
    const Reach reach = reachDaemon();
    if (reach.outcome != Lookup::Outcome::Found) return false;
    // A key is stored at a first save, not at a launch, and the keyring writes its file then: on
    // a busy machine that takes longer than an answer.
    Exchange exchange(kStartSeconds);
    GError* error = nullptr;
    ::SecretService* service = openService(exchange, &error);
    if (!service) {
        (void)dropError(error, exchange, "store the key");
        return false;
    }
    GHashTable* attributes =
        lib.secret_attributes_build(keychainSchema(true), "account", account.c_str(), nullptr);
    SecretValue* value = lib.secret_value_new(secret.c_str(), -1, "text/plain");
    lib.secret_service_store(service, keychainSchema(true), attributes, SECRET_COLLECTION_DEFAULT,
                             label.c_str(), value, exchange.cancellable(), &Exchange::answered,
                             &exchange);
    GAsyncResult* result = exchange.answer();
    bool stored = lib.secret_service_store_finish(service, result, &error) && !error;
    Exchange::release(result);
    lib.secret_value_unref(value);
    lib.g_hash_table_unref(attributes);
    lib.g_object_unref(service);
    if (!stored) (void)dropError(error, exchange, "store the key");
    return stored;
}

}  // namespace svc
