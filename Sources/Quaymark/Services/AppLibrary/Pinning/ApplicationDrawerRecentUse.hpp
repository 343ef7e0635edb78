#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include "Platform/Workspace/RunningApplication.hpp"

#include <QDateTime>
#include <QList>

#include <optional>

namespace quaymark {

class ApplicationLibraryService;
class QuaymarkRuntimeStore;

// An application that launches or quits counts as used: its library entry gets the time in the
// launch history and as its last use. Main thread only.
namespace ApplicationDrawerRecentUse {

// The first library application the process stands for: the same standardised bundle path, or
// (a regular application only) the same non-empty bundle identifier.
std::optional<LaunchpadAppInfo> matchedApp(const QList<LaunchpadAppInfo>& apps, const platform::RunningApplication& running);

// Records the use of the matched application; false when the process matches none.
bool record(ApplicationLibraryService& library, QuaymarkRuntimeStore* history, const platform::RunningApplication& running,
            const QDateTime& now);

} // namespace ApplicationDrawerRecentUse

} // namespace quaymark
