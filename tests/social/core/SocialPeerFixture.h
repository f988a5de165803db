#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"
#include "platform/net/NetworkSettings.h"
#include "social/core/QVSHTTPClient.h"
#include "social/core/QVSOperation.h"
#include "toolkit/HttpPeer.h"
#include "toolkit/TestCertificates.h"

// The three servers on one loopback HTTPS peer, told apart by the Host header.
class SocialServersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base::RunLoop::main();
        static auto ca = peers::TestCertificateAuthority::create("Social Test CA");
        net::NetworkSettings::setCAFile(ca->caFile());
        peer = peers::HttpPeer::startHttps(
            ca->issue({"sso.halvio.test", "social.halvio.test", "ads.halvio.test"}));
        ASSERT_TRUE(peer);
        for (const char* host : {"sso.halvio.test", "social.halvio.test"}) {
            std::string name = std::string(host) + ":" + std::to_string(peer->port());
            net::NetworkSettings::addResolveOverride({host, peer->port(), "127.0.0.1"});
            setenv(host[1] == 's' ? "CORVANA_SSO_HOST" : "CORVANA_SOCIAL_HOST", name.c_str(), 1);
        }
        client = std::make_shared<QVSHTTPClient>();
    }

    struct Outcome {
        int calls = 0;
        base::Value reply;
        std::optional<base::Error> error;
    };

    Outcome run(const char* method, const char* path, const base::Value& params = {}) {
        auto outcome = std::make_shared<Outcome>();
        QVSOperation::socialOperationWithMethod(
            client, method, path, params,
            [outcome](const base::Value& reply) {
                ++outcome->calls;
                outcome->reply = reply;
            },
            [outcome](const base::Error& error) {
                ++outcome->calls;
                outcome->error = error;
            });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return outcome->calls > 0; }, 20));
        return *outcome;
    }

    std::unique_ptr<peers::HttpPeer> peer;
    std::shared_ptr<QVSHTTPClient> client;
};
