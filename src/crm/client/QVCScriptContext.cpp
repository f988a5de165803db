#include "crm/client/QVCScriptContext.h"

#include <duktape.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

QVCScriptContext::Limits& currentLimits() {
    static QVCScriptContext::Limits limits;
    return limits;
}

// What the heap's allocator and time-out hook see.
struct Sandbox {
    std::size_t used = 0;
    std::size_t cap = 0;
    SteadyClock::time_point deadline;
    bool timedOut = false;
};

// Each block carries its size in front so the cap counts what is live.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* sandboxAlloc(void* udata, duk_size_t size) {
    auto* box = static_cast<Sandbox*>(udata);
    if (size == 0) return nullptr;
    if (size > box->cap || box->used + size > box->cap) return nullptr;
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    box->used += size;
    return raw + kHeader;
}

void sandboxFree(void* udata, void* ptr) {
    if (!ptr) return;
    auto* box = static_cast<Sandbox*>(udata);
    auto* raw = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, raw, sizeof size);
    box->used -= size;
    std::free(raw);
}

void* sandboxRealloc(void* udata, void* ptr, duk_size_t size) {
    if (!ptr) return sandboxAlloc(udata, size);
    if (size == 0) {
        sandboxFree(udata, ptr);
        return nullptr;
    }
    auto* box = static_cast<Sandbox*>(udata);
    auto* raw = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, raw, sizeof old);
    if (size > old && (size > box->cap || box->used - old + size > box->cap)) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(raw, size + kHeader));
    if (!grown) return nullptr;
    std::memcpy(grown, &size, sizeof size);
    box->used = box->used - old + size;
    return grown + kHeader;
}

// Only reached for errors outside a protected call, which this file never makes.
void sandboxFatal(void*, const char* message) {
    LOG_ERROR("crm: script engine failure: {}", message ? message : "");
    std::abort();
}

// The own entry `key` of a plain object (not an array or function), or undefined.
bool pushOwnEntry(duk_context* ctx, duk_idx_t object, const char* key) {
    if (!duk_is_object(ctx, object) || duk_is_array(ctx, object) || duk_is_function(ctx, object))
        return false;
    duk_dup(ctx, object);
    duk_push_string(ctx, key);
    duk_get_prop_desc(ctx, -2, 0);
    if (!duk_is_object(ctx, -1)) {
        duk_pop_2(ctx);
        return false;
    }
    duk_get_prop_string(ctx, -1, "value");
    duk_remove(ctx, -2);  // the descriptor
    duk_remove(ctx, -2);  // the object copy
    return true;
}

duk_ret_t lookupByKey(duk_context* ctx) {
    const char* key = duk_get_string(ctx, 1);
    if (!key || !pushOwnEntry(ctx, 0, key)) return 0;
    return 1;
}

duk_ret_t lookupByKeyPath(duk_context* ctx) {
    const char* path = duk_get_string(ctx, 1);
    if (!path) return 0;
    std::string rest = path;
    duk_dup(ctx, 0);
    while (true) {
        const auto dot = rest.find('.');
        const std::string key = rest.substr(0, dot);
        if (!pushOwnEntry(ctx, -1, key.c_str())) return 0;
        duk_remove(ctx, -2);
        if (dot == std::string::npos) return 1;
        rest = rest.substr(dot + 1);
    }
}

bool setJsonGlobal(duk_context* ctx, const std::string& name, const base::Value& value) {
    const std::string json = base::toJson(value);
    duk_push_global_object(ctx);
    duk_push_string(ctx, json.c_str());
    duk_push_c_function(
        ctx,
        [](duk_context* c) -> duk_ret_t {
            duk_json_decode(c, 0);
            return 1;
        },
        1);
    duk_insert(ctx, -2);
    if (duk_pcall(ctx, 1) != DUK_EXEC_SUCCESS) {
        duk_pop_2(ctx);
        return false;
    }
    duk_put_prop_lstring(ctx, -2, name.data(), name.size());
    duk_pop(ctx);
    return true;
}

bool run(duk_context* ctx, const std::string& source) {
    const bool ok = duk_peval_lstring_noresult(ctx, source.data(), source.size()) == 0;
    return ok;
}

void installLookups(duk_context* ctx) {
    duk_push_global_object(ctx);
    duk_push_c_function(ctx, lookupByKey, 2);
    duk_put_prop_string(ctx, -2, "valueForKey");
    duk_push_c_function(ctx, lookupByKeyPath, 2);
    duk_put_prop_string(ctx, -2, "valueForKeyPath");
    duk_push_c_function(ctx, lookupByKey, 2);
    duk_put_prop_string(ctx, -2, "objectForKey");
    duk_pop(ctx);
}

// The global "result" as text; none when undefined or when converting it fails.
std::optional<std::string> readResult(duk_context* ctx) {
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "result");
    if (duk_is_undefined(ctx, -1)) {
        duk_pop_2(ctx);
        return std::nullopt;
    }
    duk_push_c_function(
        ctx,
        [](duk_context* c) -> duk_ret_t {
            duk_to_string(c, 0);
            return 1;
        },
        1);
    duk_insert(ctx, -2);
    std::optional<std::string> out;
    if (duk_pcall(ctx, 1) == DUK_EXEC_SUCCESS) {
        duk_size_t length = 0;
        const char* text = duk_get_lstring(ctx, -1, &length);
        if (text) out = std::string(text, length);
    }
    duk_pop_2(ctx);
    return out;
}

}  // namespace

extern "C" duk_bool_t corvana_duktape_timed_out(void* udata) {
    auto* box = static_cast<Sandbox*>(udata);
    if (!box) return 0;
    if (!box->timedOut && SteadyClock::now() >= box->deadline) box->timedOut = true;
    return box->timedOut ? 1 : 0;
}

QVCScriptContext::Limits QVCScriptContext::limits() {
    return currentLimits();
}

void QVCScriptContext::setLimits(Limits limits) {
    currentLimits() = limits;
}

std::optional<std::string> QVCScriptContext::evaluate(const base::Dictionary& vars,
                                                      const base::Dictionary& params,
                                                      const std::vector<std::string>& scripts,
                                                      const std::optional<std::string>& main) {
    const Limits limits = currentLimits();
    Sandbox box;
    box.cap = limits.memoryBytes;
    box.deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(limits.seconds));
    duk_context* ctx =
        duk_create_heap(sandboxAlloc, sandboxRealloc, sandboxFree, &box, sandboxFatal);
    if (!ctx) return std::nullopt;
    std::optional<std::string> result;
    bool ok = true;
    base::Dictionary globals = vars;
    for (const auto& [name, value] : params) globals[name] = value;
    for (const auto& [name, value] : globals) {
        if (!(ok = setJsonGlobal(ctx, name, value))) break;
    }
    for (std::size_t i = 0; ok && i < scripts.size(); ++i) ok = run(ctx, scripts[i]);
    if (ok) {
        installLookups(ctx);
        if (main) ok = run(ctx, *main);
    }
    if (ok && !box.timedOut) result = readResult(ctx);
    if (box.timedOut) LOG_WARNING("crm: content script stopped after its time limit");
    duk_destroy_heap(ctx);
    return box.timedOut ? std::nullopt : result;
}
