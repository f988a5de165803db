/*
 * Derives the network status from routing and interface tables, then checks how a Reachability
 * object reports it. The first test writes small fake tables and measures them through explicit
 * paths, so its results do not depend on the machine. The observer test steers the status with
 * overrides instead, and the last one compares monitoring with a direct measurement of the real
 * system.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Files.h"
#include "platform/net/Reachability.h"

using namespace net;

namespace {

class ReachabilityTest : public ::testing::Test {
  protected:
    // A fake /proc/net and /sys/class/net with one default route over `iface` (none when empty).
    void writeTables(const std::string& iface, bool wireless) {
        root_ = base::files::tmpPath() + "/net";
        std::filesystem::create_directories(root_ + "/proc");
        std::filesystem::create_directories(root_ + "/sys/lo");
        // The stream closes when the function returns, so the table is complete on disk before
        // measure() reads it.
        std::ofstream route(root_ + "/proc/route");
        route << "Iface\tDestination\tGateway "
                 "\tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        route << "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";
        if (!iface.empty()) {
            // Destination and mask of zero make this the default route; the gateway 0101A8C0 reads
            // as 192.168.1.1.
            route << iface << "\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
            std::filesystem::create_directories(root_ + "/sys/" + iface);
            if (wireless)
                std::filesystem::create_directories(root_ + "/sys/" + iface + "/wireless");
        }
    }
    Reachability::Status measure() {
        return Reachability::measure(root_ + "/proc", root_ + "/sys");
    }
    std::string root_;
};

// A wired interface counts as WiFi. On disk enp3s0, wwan0 and ppp0 look alike, so only the name
// sets the last two apart, while radio0 is known by its wireless directory.
TEST_F(ReachabilityTest, StatusFollowsTheDefaultRoute) {
    struct Case {
        const char* iface;
        bool wireless;
        Reachability::Status status;
    } cases[] = {
        {"", false, Reachability::kNotReachable},
        {"wlp2s0", true, Reachability::kReachableViaWiFi},
        {"radio0", true, Reachability::kReachableViaWiFi},
        {"enp3s0", false, Reachability::kReachableViaWiFi},
        {"wwan0", false, Reachability::kReachableViaWWAN},
        {"ppp0", false, Reachability::kReachableViaWWAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iface);
        // Interface directories left by the previous case would otherwise stay beside the new
        // ones.
        std::filesystem::remove_all(base::files::tmpPath() + "/net");
        writeTables(c.iface, c.wireless);
        EXPECT_EQ(measure(), c.status);
    }
    EXPECT_EQ(Reachability::measure("/no/such/proc", "/no/such/sys"), Reachability::kUnknown);
}

TEST_F(ReachabilityTest, ObserversHearChangesOnly) {
    Reachability reachability;
    EXPECT_EQ(reachability.networkReachabilityStatus(), Reachability::kUnknown);
    EXPECT_FALSE(reachability.isReachable());
    std::vector<int> heard;
    auto subscription =
        reachability.addObserver([&](Reachability::Status s) { heard.push_back(s); });
    reachability.setStatusOverride(Reachability::kReachableViaWWAN);
    reachability.setStatusOverride(Reachability::kReachableViaWWAN);
    reachability.refresh();  // an override wins over the measurement
    reachability.setStatusOverride(Reachability::kNotReachable);
    subscription.reset();
    reachability.setStatusOverride(Reachability::kReachableViaWiFi);
    // The repeated WWAN override is heard once as 1, then not reachable as 0. The WiFi override
    // comes after the subscription ended, so it changes the status unheard.
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
    EXPECT_TRUE(reachability.isReachable());
}

TEST_F(ReachabilityTest, MonitoringMeasuresTheSystem) {
    Reachability reachability;
    reachability.startMonitoring();
    // The machine's own network decides the value, so the expectation is a second measurement and
    // not a constant.
    EXPECT_EQ(reachability.networkReachabilityStatus(), Reachability::measure());
    reachability.stopMonitoring();
}

}  // namespace
