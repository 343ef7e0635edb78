#pragma once

namespace quaymark {

class FinderDrawerController;
class FinderDrawerViewWidget;

// The folder headers' menus over the drawer: reveal in the file manager (the drawer lowered for
// it), the folder chooser, copying paths and the undo history's state.
namespace FinderDrawerFolderHeaderWiring {
void install(FinderDrawerViewWidget& view, FinderDrawerController& controller);
}

} // namespace quaymark
