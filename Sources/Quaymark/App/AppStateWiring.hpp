#pragma once

#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Platform.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"
#include "Stores/AppState/AppState.hpp"

#include <memory>
#include <optional>

namespace quaymark {

class BrowserTabPreviewCacheSeam;
class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class PanelView;
class PanelPresenceSeam;
class QuaymarkConfigurationStore;

// The seams of the central state that the program fills today, in the program's start-up.
// Installed: the panel (with the views' scroll and drag reports), the background reads (volumes,
// Trash, VPN, Full Disk Access), the settings repairs (Trash shortcut, shortcut icons), the tab
// history (recent activity and closed tabs), the tab-preview cache with its captures and the permission flow of the browser actions.
// Left empty until their subsystems exist: browser tabs, auto-quit actions,
// conversations, the player and the system Dock.
namespace AppStateWiring {

// The media probe the player seam reads the system players through (the program sets it before
// start-up; without it the desktop's media sessions are read directly). Main thread.
void setMediaProbe(std::optional<NowPlayingProbeRoutes::Options> options);
// The probe of the program installed as executableDirectory: the library in ../lib and the tool
// beside it, reading the sessions of desktopFile when the probe finds no player on the bus.
std::optional<NowPlayingProbeRoutes::Options> installedMediaProbe(const QString& executableDirectory, const QString& desktopFile);

// Before the state is created: creating it already repairs the stored settings. The state's Full
// Disk Access samples go through the program's gate and land in its store.
void installSeams(AppState::Environment& environment, const platform::Platform& platform,
                  QuaymarkConfigurationStore& configuration, const QuaymarkFolders& folders,
                  FullDiskAccessGate& fullDiskAccessGate,
                  FullDiskAccessSnapshotStore& fullDiskAccessStore);

// The tab-preview recorder of the cache seam with its capture service: window pictures cropped to
// the page, video pages' covers fetched while `networkAllowed` says yes, stored through the seam
// (part of installSeams, once the browser services exist).
void installTabPreviewCapture(const std::shared_ptr<BrowserTabPreviewCacheSeam>& previews, const platform::Platform& platform,
                              const AppState::Environment& environment, std::function<bool()> networkAllowed = {});

// Once the state exists: the seams that look things up in it.
void connectSeams(AppState& state);

// Once the panel and its content exist: the panel's presence, with what its views report.
void installPanelSeams(AppState& state, std::shared_ptr<PanelPresenceSeam> panel, PanelView& view);

} // namespace AppStateWiring
} // namespace quaymark
