#pragma once

namespace quaymark {

class FinderDrawerController;
class FinderDrawerViewWidget;

// The drawer's file lists get their context menu and inline rename over the drawer's file
// actions, the desktop's application entries (Open With, launched by the workspace) and the
// clipboard's file forms.
namespace FinderDrawerFileListMenuWiring {
void install(FinderDrawerViewWidget& view, FinderDrawerController& controller);
}

} // namespace quaymark
