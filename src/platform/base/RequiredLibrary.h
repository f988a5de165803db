#pragma once

// Libraries loaded on first use instead of at start-up, for the ones a launch rarely needs.
// A library the process cannot run without ends it with a message when missing, as the dynamic
// linker would have at start-up.
//
//     #define FOO_FUNCTIONS(X) X(foo_open) X(foo_close)
//     struct LibFoo {
//         FOO_FUNCTIONS(BASE_LIBRARY_ENTRY)
//     };
//     const LibFoo& foo() {
//         static const LibFoo lib = base::loadRequiredLibrary<LibFoo>(
//             "libfoo.so.1", [](void* handle, LibFoo& l) { FOO_FUNCTIONS(BASE_LIBRARY_RESOLVE) });
//         return lib;
//     }

namespace base {

// The library, loaded for the rest of the process (its symbols kept local to it).
void* openRequiredLibrary(const char* soname);
void* requiredSymbolAddress(void* library, const char* name);

template <class Function>
Function requiredSymbol(void* library, const char* name) {
    return reinterpret_cast<Function>(requiredSymbolAddress(library, name));
}

// A table of entry points: the library's handle is given to `resolve`, which fills the table.
template <class Table, class Resolve>
Table loadRequiredLibrary(const char* soname, Resolve resolve) {
    Table table;
    resolve(openRequiredLibrary(soname), table);
    return table;
}

// One member per entry point, named and typed after it (in a table's X-macro list).
#define BASE_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
// Fills that member from `handle` into the table `l` (inside loadRequiredLibrary's resolver).
#define BASE_LIBRARY_RESOLVE(name) \
    l.name = ::base::requiredSymbol<decltype(&::name)>(handle, #name);

}  // namespace base
