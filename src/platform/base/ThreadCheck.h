#pragma once

// Debug checks that code runs on the thread it belongs to, as the screens, the stores, the
// HTTP client, the socket streams and the run loop's sources expect. Active when NDEBUG is not
// defined (Debug and sanitizer builds); compiled out otherwise. A failed check logs the file,
// line and function and aborts, so the wrong caller shows in the crash.
//
//     void Context::save() {
//         BASE_DCHECK_MAIN_THREAD();
//         ...

namespace base {

// True on the main run loop's thread. The main loop belongs to the thread that first asks for
// it, so the first check binds it when nothing has yet.
bool onMainThread();

[[noreturn]] void failThreadCheck(const char* file, int line, const char* function,
                                  const char* expected);

}  // namespace base

#ifndef NDEBUG
// Aborts when `onThread` is false; `expected` names the thread in the log line.
#define BASE_DCHECK_THREAD(onThread, expected)                                            \
    do {                                                                                  \
        if (!(onThread)) ::base::failThreadCheck(__FILE__, __LINE__, __func__, expected); \
    } while (0)
#else
#define BASE_DCHECK_THREAD(onThread, expected) \
    do {                                       \
    } while (0)
#endif

#define BASE_DCHECK_MAIN_THREAD() BASE_DCHECK_THREAD(::base::onMainThread(), "the main thread")
