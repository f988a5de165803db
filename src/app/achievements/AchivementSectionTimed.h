/*
 * Binds the timed section to its own entity name; behaviour stays inherited.
 */
#pragma once

#include "app/achievements/AchivementSection.h"

class AchivementSectionTimed : public CrEntity<AchivementSectionTimed, AchivementSection> {
  public:
    static constexpr const char* kEntityName = "AchivementSectionTimed";
    using CrEntity::CrEntity;
};
