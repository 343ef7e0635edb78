#pragma once

#include "Platform/Platform.hpp"
#include "Platform/System/FileReveal.hpp"

#include <QString>

namespace quaymark::DesktopIdentity {

// Whether the demo desktop (or another simulated one) is the desktop the program shows: its
// workspace is the simulated one. False on the user's own desktop.
bool isDemoDesktop(const platform::Platform& platform);

// The desktop's file manager: the application that takes "show this item" (the program that
// answers for `reveal`, or that the desktop starts for it) where its entry is found, else the
// desktop entry that opens folders (inode/directory). Reads files and asks the bus: off the main
// thread.
struct FileManagerEntry {
    QString name; // the entry's Name; empty when none is known
    QString id;   // the entry's id without ".desktop"; empty when none is known
};
FileManagerEntry fileManager(platform::FileReveal* reveal);

// Makes the texts speak of the shown desktop: at once for the demo desktop; for the user's own,
// at once with a general word for its file manager and then with its name, read off the main
// thread, and the file manager's windows' folders known where it tells them (FileManager1).
void applyWords(const platform::Platform& platform);

} // namespace quaymark::DesktopIdentity
