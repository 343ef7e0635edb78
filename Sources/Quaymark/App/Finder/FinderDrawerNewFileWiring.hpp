#pragma once

namespace quaymark {

class FinderDrawerView;

// What the drawer's "New" menus and Sort menus act through: new items made by the file-creation
// service off the main thread (the folder refreshed, the file opened when the switch says so,
// a beep on failure) and the Dock's stacks from the platform.
namespace FinderDrawerNewFileWiring {
void install(FinderDrawerView& view);
}

} // namespace quaymark
