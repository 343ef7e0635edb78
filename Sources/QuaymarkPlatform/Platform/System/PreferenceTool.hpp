#pragma once

#include "Platform/System/FilePreferenceDomains.hpp"

#include <QString>
#include <QStringList>

namespace quaymark::platform {

// The "quaymark-defaults" tool, for child processes and scripts that change the preference files
// (in place of the system's own preference tool): where it is and the environment it needs.
namespace PreferenceTool {

inline constexpr const char* programName = "quaymark-defaults";
// Names the tool where it is not beside the program (a test, an unusual install).
inline constexpr const char* environmentVariable = "QUAYMARK_DEFAULTS_TOOL";

// The tool in `programFolder`, else the executable $QUAYMARK_DEFAULTS_TOOL names; empty: none.
QString locate(const QString& programFolder);
// This process's environment with the domains' root for the tool ("NAME=value" entries).
QStringList environmentFor(const FilePreferenceDomains& domains);

} // namespace PreferenceTool

} // namespace quaymark::platform
