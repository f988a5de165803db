#include "crm/client/QVCScriptContext.h"

#include <duktape.h>

#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/Json.h"
#include "platform/base/Log.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

QVCScriptContext::Limits& currentLimits() {
    static QVCScriptContext::Limits limits;
    return limits;
}

// Every block of a heap is on one list, so that a heap the engine gave up on can be freed
// without the engine.
struct Block {
    Block* prev = nullptr;
    Block* next = nullptr;
    std::size_t size = 0;
};

// Room for the block's header, keeping the block itself suitably aligned.
constexpr std::size_t kHeader = (sizeof(Block) + alignof(std::max_align_t) - 1) /
                                alignof(std::max_align_t) * alignof(std::max_align_t);

// What the heap's allocator, time-out hook and fatal handler see.
struct Sandbox {
    std::size_t used = 0;
    std::size_t cap = 0;
    Block* blocks = nullptr;
    SteadyClock::time_point deadline;
    bool timedOut = false;
    bool outOfMemory = false;
    bool fatal = false;
    std::jmp_buf escape;

    void link(Block* block) {
        block->prev = nullptr;
        block->next = blocks;
        if (blocks) blocks->prev = block;
        blocks = block;
    }
    void unlink(Block* block) {
        if (block->prev) block->prev->next = block->next;
        if (block->next) block->next->prev = block->prev;
        if (blocks == block) blocks = block->next;
    }
    void freeAll() {
        while (blocks) {
            Block* block = blocks;
            blocks = block->next;
            std::free(block);
        }
        used = 0;
    }
    bool fits(std::size_t more) {
        if (more <= cap && used + more <= cap) return true;
        outOfMemory = true;
        return false;
    }
};

Block* blockOf(void* ptr) {
    return reinterpret_cast<Block*>(static_cast<unsigned char*>(ptr) - kHeader);
}

void* payloadOf(Block* block) {
    return reinterpret_cast<unsigned char*>(block) + kHeader;
}

void* sandboxAlloc(void* udata, duk_size_t size) {
    auto* box = static_cast<Sandbox*>(udata);
    if (size == 0 || !box->fits(size)) return nullptr;
    auto* block = static_cast<Block*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    block->size = size;
    box->link(block);
    box->used += size;
    return payloadOf(block);
}

void sandboxFree(void* udata, void* ptr) {
    if (!ptr) return;
    auto* box = static_cast<Sandbox*>(udata);
    Block* block = blockOf(ptr);
    box->unlink(block);
    box->used -= block->size;
    std::free(block);
}

void* sandboxRealloc(void* udata, void* ptr, duk_size_t size) {
    if (!ptr) return sandboxAlloc(udata, size);
    if (size == 0) {
        sandboxFree(udata, ptr);
        return nullptr;
    }
    auto* box = static_cast<Sandbox*>(udata);
    Block* block = blockOf(ptr);
    const std::size_t old = block->size;
    if (size > old && !box->fits(size - old)) return nullptr;
    box->unlink(block);
    auto* grown = static_cast<Block*>(std::realloc(block, size + kHeader));
    if (!grown) {
        box->link(block);
        return nullptr;
    }
    grown->size = size;
    box->link(grown);
    box->used = box->used - old + size;
    return payloadOf(grown);
}

// Every engine call runs inside a protected call, so this is not expected; should the engine
// still give up, the evaluation is abandoned and its heap freed block by block.
[[noreturn]] void sandboxFatal(void* udata, const char* message) {
    LOG_ERROR("crm: script engine failure: {}", message ? message : "");
    auto* box = static_cast<Sandbox*>(udata);
    box->fatal = true;
    std::longjmp(box->escape, 1);
}

// The own entry `key` (of `length` bytes) of a plain object (not an array or function), pushed;
// false with nothing pushed when there is none.
bool pushOwnEntry(duk_context* ctx, duk_idx_t object, const char* key, duk_size_t length) {
    object = duk_normalize_index(ctx, object);
    if (!duk_is_object(ctx, object) || duk_is_array(ctx, object) || duk_is_function(ctx, object))
        return false;
    duk_push_lstring(ctx, key, length);
    duk_get_prop_desc(ctx, object, 0);
    if (!duk_is_object(ctx, -1)) {
        duk_pop(ctx);
        return false;
    }
    duk_get_prop_string(ctx, -1, "value");
    duk_remove(ctx, -2);  // the descriptor
    return true;
}

// The engine may leave these functions by a long jump (an error or exhausted memory), so they
// hold nothing that needs destroying.
duk_ret_t lookupByKey(duk_context* ctx) {
    duk_size_t length = 0;
    const char* key = duk_get_lstring(ctx, 1, &length);
    if (!key || !pushOwnEntry(ctx, 0, key, length)) return 0;
    return 1;
}

duk_ret_t lookupByKeyPath(duk_context* ctx) {
    duk_size_t length = 0;
    const char* path = duk_get_lstring(ctx, 1, &length);
    if (!path) return 0;
    const char* end = path + length;
    duk_dup(ctx, 0);
    for (const char* key = path;;) {
        const auto* dot = static_cast<const char*>(std::memchr(key, '.', std::size_t(end - key)));
        const char* keyEnd = dot ? dot : end;
        if (!pushOwnEntry(ctx, -1, key, duk_size_t(keyEnd - key))) return 0;
        duk_remove(ctx, -2);
        if (!dot) return 1;
        key = dot + 1;
    }
}

// What one evaluation runs, prepared outside the engine.
struct Program {
    std::vector<std::pair<std::string, std::string>> globals;  // name, JSON text
    const std::vector<std::string>* scripts = nullptr;
    const std::optional<std::string>* main = nullptr;
    std::optional<std::string> result;
};

void setJsonGlobals(duk_context* ctx, const Program& program) {
    for (const auto& [name, json] : program.globals) {
        duk_push_lstring(ctx, json.data(), json.size());
        duk_json_decode(ctx, -1);
        duk_put_global_lstring(ctx, name.data(), name.size());
    }
}

void run(duk_context* ctx, const std::string& source) {
    duk_eval_lstring_noresult(ctx, source.data(), source.size());
}

void installLookups(duk_context* ctx) {
    duk_push_c_function(ctx, lookupByKey, 2);
    duk_put_global_string(ctx, "valueForKey");
    duk_push_c_function(ctx, lookupByKeyPath, 2);
    duk_put_global_string(ctx, "valueForKeyPath");
    duk_push_c_function(ctx, lookupByKey, 2);
    duk_put_global_string(ctx, "objectForKey");
}

// The whole evaluation, inside one protected call: a throw, the time-out or exhausted memory
// anywhere ends it there. The global "result" as text, when defined.
duk_ret_t evaluateProtected(duk_context* ctx, void* udata) {
    auto* program = static_cast<Program*>(udata);
    setJsonGlobals(ctx, *program);
    for (const auto& script : *program->scripts) run(ctx, script);
    installLookups(ctx);
    if (*program->main) run(ctx, **program->main);
    duk_get_global_string(ctx, "result");
    if (duk_is_undefined(ctx, -1)) return 0;
    duk_size_t length = 0;
    const char* text = duk_to_lstring(ctx, -1, &length);
    program->result.emplace(text, length);
    return 0;
}

// Runs the evaluation and frees the heap; false when it failed or the engine gave up. The
// state that outlives the jump back lives in the caller's frame.
bool runProtected(duk_context* ctx, Program& program, Sandbox& box) {
    if (setjmp(box.escape) != 0) {
        box.freeAll();  // the engine gave up: its heap is not touched again
        return false;
    }
    const bool ok = duk_safe_call(ctx, evaluateProtected, &program, 0, 1) == DUK_EXEC_SUCCESS;
    duk_destroy_heap(ctx);
    box.freeAll();
    return ok;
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
    Program program;
    base::Dictionary globals = vars;
    for (const auto& [name, value] : params) globals[name] = value;
    for (const auto& [name, value] : globals)
        program.globals.emplace_back(name, base::toJson(value));
    program.scripts = &scripts;
    program.main = &main;

    Sandbox box;
    box.cap = limits.memoryBytes;
    box.deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(limits.seconds));
    duk_context* ctx =
        duk_create_heap(sandboxAlloc, sandboxRealloc, sandboxFree, &box, sandboxFatal);
    if (!ctx) {
        box.freeAll();
        return std::nullopt;
    }
    const bool ok = runProtected(ctx, program, box);
    const bool late = box.timedOut || SteadyClock::now() >= box.deadline;
    if (late) LOG_WARNING("crm: content script stopped after its time limit");
    if (box.outOfMemory) LOG_WARNING("crm: content script ran out of memory");
    if (!ok || late || box.outOfMemory || box.fatal) return std::nullopt;
    return std::move(program.result);
}
