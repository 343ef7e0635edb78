#pragma once

#include "Platform/Workspace/ApplicationBundles.hpp"

#include <QString>

namespace quaymark {

// The stored default player path as the Dock page shows it.
namespace DefaultPlayerBinding {

// The path with white space and line breaks removed from both ends.
QString trimmedPath(const QString& storedPath);

// "Not Selected" for an empty path; the application's name (else "Player Selected") for an
// installed application; "The app is unavailable. Choose it again." for anything else.
QString statusText(const QString& storedPath, const QString& home, const platform::ApplicationBundles* bundles);

// The path with a leading "~" expanded, the chooser's first selection; empty for an empty path.
QString expandedPath(const QString& storedPath, const QString& home);

} // namespace DefaultPlayerBinding

} // namespace quaymark
