// The release of the suite, shown by all three programs.
#pragma once

namespace Tervalion {

inline constexpr char kVersion[] = "6.15";

}  // namespace Tervalion
