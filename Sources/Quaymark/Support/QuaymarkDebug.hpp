#pragma once

#include <QStringList>

namespace quaymark {

// Developer switches read from the command line.
namespace QuaymarkDebug {

inline constexpr const char* keepPanelsOpenArgument = "--debug-keep-panels-open";

// Whether one whole argument is exactly "--debug-keep-panels-open".
bool keepsPanelsOpen(const QStringList& arguments);
// The flag of this process, read once from its arguments: while set, the main panel and the hover
// drawers do not close on their own.
bool keepsPanelsOpen();

} // namespace QuaymarkDebug

} // namespace quaymark
