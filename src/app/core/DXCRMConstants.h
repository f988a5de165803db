#pragma once

#include <cstdint>

// The application's CRM event ids and counter names.
inline constexpr std::uint64_t DXCRMPageViewEventId = 100;  // params {"title": page}
inline constexpr std::uint64_t DXCRMSideMenuEventId = 303;
inline constexpr std::uint64_t DXCRMSendMailEventId = 306;
inline constexpr std::uint64_t DXCRMShareSucceedEventId = 312;  // params {"social": destination}
inline constexpr std::uint64_t DXCRMShareFailedEventId = 313;
inline constexpr std::uint64_t DXCRMShareInitiatedEventId = 314;
inline constexpr const char* DXCRMCounterExercisesViewed = "viewed_exercises_count";
