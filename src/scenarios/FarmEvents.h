#pragma once
// The broadcast names of the farm harvest: clip starts and ends, door markers, a sheaf landing on the
// trailer (with the sheaf's transform) and the scenario's end.

namespace farm {

inline constexpr const char* kStartedConnecting = "ON_STARTED_CONNECTING";
inline constexpr const char* kFinishedConnecting = "ON_FINISHED_CONNECTING";
inline constexpr const char* kStartedParking = "ON_STARTED_PARKING";
inline constexpr const char* kFinishedParking = "ON_FINISHED_PARKING";
inline constexpr const char* kStartedDriveAway = "ON_STARTED_DRIVEAWAY";
inline constexpr const char* kFinishedDriveAway = "ON_FINISHED_DRIVEAWAY";
inline constexpr const char* kStartedTransport = "ON_STARTED_TRANSPORT";
inline constexpr const char* kFinishedTransport = "ON_FINISHED_TRANSPORT";
inline constexpr const char* kOpenLeftDoor = "ON_OPEN_LEFT_DOOR";
inline constexpr const char* kCloseLeftDoor = "ON_CLOSE_LEFT_DOOR";
inline constexpr const char* kParentWheatOnTractor = "ON_PARENT_WHEAT_ON_TRACTOR";
inline constexpr const char* kScenarioFinished = "ON_TRAKTOR_SCENARIO_FINISHED";

}  // namespace farm
