/*
 * Sets up the CRM client and its manager against a fake server, so that a test can script the
 * settings answer, run the exchange and read back what the client sent. Answers wait in a queue
 * for their action and go out while settle() runs the loop, so a reply has to be scripted before
 * its request is answered. The helpers that read results decode the server's log, which set-up
 * leaves empty.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CrmFakeServer.h"
#include "crm/client/QVCBaseManager.h"
#include "crm/client/QVCRM.h"

namespace crmtest {

constexpr std::uint32_t kOffersAction = 1000013;
constexpr std::uint32_t kUpdateProfileAction = 1000012;
constexpr std::uint32_t kTrackEventAction = 2000001;
constexpr std::uint32_t kTrackEventsBulkAction = 2000002;

struct OfferRecord {
    OfferRecord(std::string i, std::string j, std::string t = "default", std::string p = {})
        : id(std::move(i)), json(std::move(j)), type(std::move(t)), trackParam(std::move(p)) {}
    std::string id;
    std::string json;
    std::string type = "default";
    std::string trackParam;
};

// The id doubles as the name, and an empty trackParam becomes 0. Other text goes through
// std::stoi, so "12" gives 12, while "abc" throws.
inline std::string offersPayload(const std::vector<OfferRecord>& records) {
    api::GetUserOffersResponse response;
    for (const auto& r : records) {
        auto* s = response.add_settings();
        s->set_setting_id(r.id);
        s->set_name(r.id);
        s->set_settings(r.json);
        s->set_type(r.type);
        s->set_param(r.trackParam.empty() ? 0 : std::stoi(r.trackParam));
    }
    return response.SerializeAsString();
}

// A manager set up against the fake CRM server with an authorized device.
class CrmOfferFixture : public ::testing::Test {
  protected:
    // The fake dispatcher has to be in place before authorizing, so that the exchange runs over
    // this test's wire. settle() lets it finish, and clearing the log keeps it out of what the
    // test reads later.
    void SetUp() override {
        crm = QVCRM::sharedInstance();
        crm->setDispatcher(server.wire.dispatcher);
        manager = QVCBaseManager::defaultManager();
        manager->setupWithAppId("0123456789abcdef01234567");
        bool signUp = false;
        crm->authorizeWithDeviceId("dev-1", &signUp);
        server.settle();
        server.received.clear();
    }
    // Work left on the main loop would otherwise run during a later test, after this server is
    // gone.
    void TearDown() override { server.settle(); }

    // The next settings request is answered with the records.
    void answerSettings(const std::vector<OfferRecord>& records) {
        server.script(kOffersAction, ScriptedReply::answer(200, offersPayload(records)));
    }
    // Queues the answer first, because the server takes it from the queue when settle() meets the
    // request. If no request goes out, the answer stays queued for a later one.
    void sync(const std::vector<OfferRecord>& records) {
        answerSettings(records);
        manager->updateSettingsWithCompletion();
        server.settle();
    }
    // Names (and texts or integers) of the attribute operations sent since the last clear.
    std::vector<std::string> sentAttributes() const {
        std::vector<std::string> out;
        for (const auto& m : server.received) {
            if (m.action() != kUpdateProfileAction) continue;
            auto update = FakeCrmServer::payloadOf<api::UpdateProfileRequest>(m);
            for (const auto& op : update.operations()) {
                const auto& a = op.attribute();
                // A text value gives "name=text", an integer 5 gives "name=5", and an operation
                // with neither gives the bare name.
                std::string text = a.name();
                if (a.value().has_string_value()) text += "=" + a.value().string_value();
                if (a.value().has_long_value())
                    text += "=" + std::to_string(a.value().long_value());
                out.push_back(text);
            }
        }
        return out;
    }
    // The events the server received since the last clear, then those still unsent.
    std::vector<QVCBaseManager::TrackedEvent> events() const {
        std::vector<QVCBaseManager::TrackedEvent> out;
        auto add = [&out](const click::TrackEventRequest& e) {
            QVCBaseManager::TrackedEvent event;
            event.eventId = e.event_id();
            if (e.has_setting_id()) event.settingId = e.setting_id();
            for (const auto& p : e.params()) event.params[p.name()] = p.value();
            if (e.has_token()) event.token = e.token();
            out.push_back(std::move(event));
        };
        // Single and bulk requests are unpacked in the order they arrived, so positions in the
        // result follow the sending order.
        for (const auto& m : server.received) {
            if (m.action() == kTrackEventAction)
                add(FakeCrmServer::payloadOf<click::TrackEventRequest>(m));
            if (m.action() == kTrackEventsBulkAction) {
                const auto bulk = FakeCrmServer::payloadOf<click::TrackEventsBulkRequest>(m);
                for (const auto& e : bulk.events()) add(e);
            }
        }
        for (auto& e : manager->trackedEvents()) out.push_back(std::move(e));
        return out;
    }
    std::vector<unsigned> eventIds() const {
        std::vector<unsigned> out;
        for (const auto& e : events()) out.push_back(e.eventId);
        return out;
    }

    FakeCrmServer server;
    std::shared_ptr<QVCRM> crm;
    std::shared_ptr<QVCBaseManager> manager;
};

}  // namespace crmtest
