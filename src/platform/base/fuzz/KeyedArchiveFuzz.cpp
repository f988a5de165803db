// libFuzzer target: keyed archives, as stored by the run counter and the CRM client's state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/KeyedArchive.h"
#include "platform/base/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    const base::Data bytes(data, data + size);
    auto record = base::decodeArchive(bytes);
    if (record) (void)base::encodeArchive(*record);
    // A few fields read whole, the rest in outline: readable exactly when the whole is.
    static constexpr std::string_view kFields[] = {"seqs", "generation"};
    auto fields = base::decodeArchiveFields(bytes, kFields);
    if (static_cast<bool>(record) != static_cast<bool>(fields)) __builtin_trap();
    auto skipped = base::decodeArchiveFields(bytes, kFields, base::OtherFields::Skipped);
    if (record && !skipped) __builtin_trap();
    return 0;
}
