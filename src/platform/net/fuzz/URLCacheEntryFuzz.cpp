// libFuzzer target: the web cache's entries on disk. Each input replaces the file of a known
// entry, and a fresh cache reads it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/fuzz/FuzzQuiet.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"
#include "platform/net/URLCache.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCapacity = 1 << 20;

struct Entry {
    fs::path folder;
    fs::path file;
    net::HttpRequest request;
};

// A cache folder holding one stored entry, made once.
const Entry& entry() {
    static const Entry made = [] {
        Entry e;
        char pattern[] = "/tmp/corvana-cache-fuzz-XXXXXX";
        e.folder = ::mkdtemp(pattern);
        e.request = net::HttpRequest("https://fuzz.test/video.mp4");
        net::HttpResponse response;
        response.url = e.request.url();
        response.statusCode = 200;
        response.body = "seed";
        net::URLCache(kCapacity, kCapacity, e.folder.string())
            .storeCachedResponse(response, e.request);
        for (const auto& file : fs::directory_iterator(e.folder))
            if (file.is_regular_file()) e.file = file.path();
        if (e.file.empty()) std::abort();
        static const fs::path folder = e.folder;  // outlives the exit handler below
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        return e;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietFuzzLog();
    const Entry& e = entry();
    std::ofstream(e.file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    net::URLCache cache(kCapacity, kCapacity, e.folder.string());
    (void)cache.cachedResponseForRequest(e.request);
    return 0;
}
