#pragma once

#include "Views/Volumes/VolumeCardEnvironment.hpp"

#include <functional>

class QUrl;

namespace quaymark {

class AppState;

// The volume cards' environment over the central state: the marks and the panel's card width
// read from it, mount, eject (a failure shown by the eject alert) and eject-and-delete run by it,
// reveal by the file manager (`reveal`, else the program's reveal service).
VolumeCardEnvironment volumeCardEnvironment(AppState& state, std::function<void(const QUrl&)> reveal = {});

} // namespace quaymark
