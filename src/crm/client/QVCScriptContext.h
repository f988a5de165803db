#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Value.h"

// One evaluation of an offer's content scripts in a fresh Duktape heap of its own. Globals are
// plain JSON values only (the container's variables, then the offer's parameters over them);
// the script files run in order, then "valueForKey", "valueForKeyPath" and "objectForKey"
// (own entries of plain JSON objects only) are installed and the main script runs. Every
// evaluation has a memory cap and a time limit, checked in the bytecode loop and in the
// regular-expression matcher. Every engine call runs inside one protected call, and an engine
// that gives up abandons only its own heap. The content is the global "result" as text; a script
// that fails to compile, throws (also from a getter or a conversion), runs out of time or
// memory, or leaves "result" undefined gives none.
class QVCScriptContext {
  public:
    struct Limits {
        std::size_t memoryBytes = 16u << 20;
        double seconds = 0.5;
    };

    static std::optional<std::string> evaluate(const base::Dictionary& vars,
                                               const base::Dictionary& params,
                                               const std::vector<std::string>& scripts,
                                               const std::optional<std::string>& main);

    static Limits limits();
    static void setLimits(Limits limits);
};
