#pragma once

namespace quaymark {

class FinderDrawerController;
class FinderDrawerDefaultAppService;
class FinderDrawerMetadataService;
class FinderDrawerViewWidget;
class Scheduler;

// The drawer's inspector: its metadata from the drawer's service, its actions through the drawer's
// file actions and default-app editor, open-with from the desktop entries.
namespace FinderDrawerPreviewWiring {
// The services every inspector of the drawer uses (they outlive the drawer's content).
void install(FinderDrawerController& controller, FinderDrawerMetadataService& metadata, FinderDrawerDefaultAppService& defaultApps,
             Scheduler* scheduler);
// The default applications changed: no inspector shows a file's old one.
void defaultApplicationsChanged();
// Puts an inspector beside the view's focused list.
void addPreviewPane(FinderDrawerViewWidget* view, FinderDrawerController& controller);
} // namespace FinderDrawerPreviewWiring

} // namespace quaymark
