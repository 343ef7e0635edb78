#pragma once

namespace quaymark {

// What a permission means for the program now: not usable, granted but in force only after a
// restart (Full Disk Access and Screen Recording), or granted and in force.
enum class PermissionEffectiveState { missing, grantedNeedsRestart, effective };

} // namespace quaymark
