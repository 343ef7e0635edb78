#pragma once

#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/Scheduler.hpp"

#include <QProcessEnvironment>

#include <memory>

namespace quaymark {

class ApplicationLibraryIcons;
class ApplicationLibraryService;

namespace ApplicationLibraryIconsWiring {

// This process's environment with the program's home, data and config folders, so that the icon
// theme of the user the program serves (and of a test's folders) is the one looked up.
// The data folders of the catalogue's `applicationRoots` (each root's parent) go first, so that
// icons shipped beside entries outside the XDG folders (the demo desktop's) are found too.
QProcessEnvironment iconEnvironment(const QuaymarkFolders& folders, const QStringList& applicationRoots = {});
// The application library's icons over the desktop's icon theme, their disk cache in the
// program's cache folder.
std::unique_ptr<ApplicationLibraryIcons> make(const QuaymarkFolders& folders, Scheduler& scheduler,
                                              const QStringList& applicationRoots = {});
// The library hands its lists to the icons and takes the icons they load.
void join(ApplicationLibraryService& library, ApplicationLibraryIcons& icons);

} // namespace ApplicationLibraryIconsWiring

} // namespace quaymark
