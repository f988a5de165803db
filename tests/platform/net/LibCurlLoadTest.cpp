#include <link.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/net/URLParts.h"

namespace net {
namespace {

std::vector<std::string> loadedLibcurls() {
    std::vector<std::string> found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string path = info->dlpi_name ? info->dlpi_name : "";
            if (std::filesystem::path(path).filename().string().rfind("libcurl", 0) == 0)
                static_cast<std::vector<std::string>*>(data)->push_back(path);
            return 0;
        },
        &found);
    return found;
}

// One libcurl in the process (a second, brought in by some other library, would take part of its
// calls), and it is the file the build names when it names one.
TEST(LibCurlLoad, LoadsOneLibcurlTheConfiguredOne) {
    ASSERT_TRUE(URLParts::parse("https://example.test/x"));
    const std::vector<std::string> loaded = loadedLibcurls();
    ASSERT_EQ(loaded.size(), 1u) << testing::PrintToString(loaded);
#ifdef TEST_LIBCURL_PATH
    EXPECT_TRUE(std::filesystem::equivalent(loaded[0], TEST_LIBCURL_PATH))
        << loaded[0] << " is not " << TEST_LIBCURL_PATH;
#else
    EXPECT_EQ(std::filesystem::path(loaded[0]).filename(), "libcurl.so.4") << loaded[0];
#endif
}

}  // namespace
}  // namespace net
