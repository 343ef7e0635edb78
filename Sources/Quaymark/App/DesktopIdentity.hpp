#pragma once

#include "Platform/Platform.hpp"

#include <QString>

namespace quaymark::DesktopIdentity {

// Whether the demo desktop (or another simulated one) is the desktop the program shows: its
// workspace is the simulated one. False on the user's own desktop.
bool isDemoDesktop(const platform::Platform& platform);

// The name of the desktop's file manager: the Name of the desktop entry that opens folders
// (inode/directory); empty when none is set. Reads files: off the main thread.
QString fileManagerName();

// The desktop entry's id (without ".desktop") of the application that opens folders; empty when
// none is set. Reads files: off the main thread.
QString fileManagerIdentifier();

// Makes the texts speak of the shown desktop: at once for the demo desktop; for the user's own,
// at once with a general word for its file manager and then with its name, read off the main
// thread, and the file manager's windows' folders known where it tells them (FileManager1).
void applyWords(const platform::Platform& platform);

} // namespace quaymark::DesktopIdentity
