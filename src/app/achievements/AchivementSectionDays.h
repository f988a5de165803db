/*
 * Binds the days section to its own entity name; behaviour stays inherited.
 */
#pragma once

#include "app/achievements/AchivementSection.h"

class AchivementSectionDays : public CrEntity<AchivementSectionDays, AchivementSection> {
  public:
    static constexpr const char* kEntityName = "AchivementSectionDays";
    using CrEntity::CrEntity;
};
