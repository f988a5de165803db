#pragma once

#include <cstdint>
#include <optional>

#include "crm/client/QVCBaseSetting.h"

// One entry of the workout package list: the group id of a workout, or 99 / 100 for the
// more-apps and coming-soon tiles.
class DXWorkoutPackageSetting : public QVCBaseSetting {
  public:
    void updateFromDictionary(const base::Value& value) override;
    // The member "id" (number or numeric text) as a 32-bit integer; none when missing.
    const std::optional<std::int32_t>& workoutId() const { return workoutId_; }

  private:
    std::optional<std::int32_t> workoutId_;
};
