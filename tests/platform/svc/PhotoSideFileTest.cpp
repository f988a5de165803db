#include <gtest/gtest.h>

#include "platform/svc/PhotoLibrary.h"
#include "support/HostileNumbers.h"

namespace {

// A number of any kind in a picture's side file: it reads to its value, or the side file means
// nothing.
TEST(PhotoSideFile, AnyNumberReadsToItsValueOrTheFileIsRefused) {
    for (const auto& number : testing_support::hostileNumbers()) {
        SCOPED_TRACE(number.text.substr(0, 60));
        int orientation = 5;
        base::Value metadata;
        svc::PhotoLibrary::readSideFile(
            R"({"orientation": 6, "metadata": {"ExposureTime": )" + number.text + "}}", orientation,
            metadata);
        if (!number.value) {
            EXPECT_EQ(orientation, 0);
            EXPECT_TRUE(metadata.isNull());
            continue;
        }
        EXPECT_EQ(orientation, 6);
        const base::Value* read = metadata.find("ExposureTime");
        ASSERT_TRUE(read && read->getDouble()) << metadata.description();
        EXPECT_EQ(*read->getDouble(), *number.value);
    }
}

}  // namespace
