#pragma once

#include "crm/client/QVCOffer.h"

// A HealthKit offer: there is no health store here, so it shows nothing; it records a click
// (event 102 with an empty "param", "clicked_offers", event 7) when asked.
class QVCHealthKitOffer : public QVCOffer {
  public:
    void trackClick();
    bool canBeShown() const override { return false; }
};

class QVCHealthKitCheckpointOffer : public QVCCheckpointOfferOf<QVCHealthKitOffer> {};
class QVCHealthKitPushOffer : public QVCPushOfferOf<QVCHealthKitOffer> {};
