#pragma once

#include <QString>

namespace quaymark::QuaymarkDesktopWords {

// Which desktop the program sees and why, in plain words (the About page); empty until the
// desktop is loaded. Read from any thread.
void setDesktopNote(const QString& note);
QString desktopNote();
// What the running-apps list says when it is empty because the desktop offers no other windows
// (GNOME on Wayland); empty: nothing is said.
void setWindowListNote(const QString& note);
QString windowListNote();
// Where the trackpad gestures come from on this desktop, or why none come; empty: not said.
void setTrackpadNote(const QString& note);
QString trackpadNote();
// The application (its desktop entry's id, without ".desktop") whose windows' folders the file
// manager tells (its FileManager1 lists them); empty: no window's folder is known.
void setFolderWindowsApplication(const QString& identifier);
QString folderWindowsApplication();

} // namespace quaymark::QuaymarkDesktopWords
