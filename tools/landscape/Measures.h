#pragma once
// The measures the landscape's parts share: the land's cell, a road lane's width, pi.

namespace landscape {

inline constexpr float kPi = 3.14159265f;
inline constexpr float kCell = 64.0f;     // the land's cells
inline constexpr float kLaneWidth = 4.0f; // a road lane, as the level writer lays them

} // namespace landscape
