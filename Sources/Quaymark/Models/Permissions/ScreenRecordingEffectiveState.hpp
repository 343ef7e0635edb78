#pragma once

namespace quaymark {

// Whether window pictures and page previews can be captured now: only `effective` means they can;
// `needsRestart` is a permission granted that takes hold after the program restarts.
enum class ScreenRecordingEffectiveState { unavailable, needsRestart, effective };

} // namespace quaymark
