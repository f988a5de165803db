/*
 * Checks how a comma-separated list of host:port:address entries becomes overrides, and how
 * overrides added in code sit on top of those read from the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/net/NetworkSettings.h"

using namespace net;

namespace {

TEST(NetworkSettingsTest, ParsesResolveLists) {
    // Two of the nine entries survive. The others fall out one by one, without spoiling the list:
    // empty, no colons, empty port, port above 65535, no address, a port with a letter, a slash in
    // the host.
    auto list = NetworkSettings::parseResolveList(
        "api.corvana.test:443:127.0.0.1,,crm.corvana.test:7778:[::1],bad,nohost::1.2.3.4,x:99999:1."
        "1.1.1,"
        "y:80:,z:8x:1.1.1.1,inj/ect:80:1.1.1.1");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (ResolveOverride{"api.corvana.test", 443, "127.0.0.1"}));
    EXPECT_EQ(list[1], (ResolveOverride{"crm.corvana.test", 7778, "::1"}));
}

TEST(NetworkSettingsTest, ReadsTheEnvironmentAndCodeOverrides) {
    setenv("CORVANA_CA_FILE", "/tmp/ca.pem", 1);
    setenv("CORVANA_RESOLVE", "content.corvana.test:8080:127.0.0.1", 1);
    NetworkSettings::reloadFromEnvironment();
    EXPECT_EQ(NetworkSettings::caFile(), "/tmp/ca.pem");
    EXPECT_EQ(NetworkSettings::resolvedAddress("content.corvana.test", 8080), "127.0.0.1");
    EXPECT_EQ(NetworkSettings::resolvedAddress("content.corvana.test", 80), "");

    // Same host and port as the environment's entry, so it replaces that one and the size stays 1.
    NetworkSettings::addResolveOverride({"content.corvana.test", 8080, "127.0.0.2"});
    EXPECT_EQ(NetworkSettings::resolvedAddress("content.corvana.test", 8080), "127.0.0.2");
    EXPECT_EQ(NetworkSettings::resolveOverrides().size(), 1u);
    NetworkSettings::clearResolveOverrides();
    EXPECT_TRUE(NetworkSettings::resolveOverrides().empty());
}

}  // namespace
