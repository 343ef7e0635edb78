#pragma once

#include "Foundation/Clock.hpp"
#include "Models/NowPlaying/MediaCommand.hpp"

#include <QString>

#include <optional>

namespace quaymark {

namespace platform {
class Permissions;
}
class ChromeTabsService;

// Player commands and seeks sent into a tab of a scriptable Chromium-family browser: the page
// script finds the tab's media element (or its page controls) and acts on it.
namespace ChromeTabPlayerControl {

inline constexpr Duration commandTimeout = seconds(4.0);
inline constexpr Duration seekTimeout = seconds(1.5);

// The word the page script knows a command by; none for the mode cycle, which never reaches a tab.
std::optional<QString> commandName(MediaCommand command);

// The full script texts. Every value spliced in is a JavaScript string literal of the shared
// encoder; the seconds are a plain number, at least 0.
QString commandScript(const QString& browserName, const QString& windowID, const QString& tabID, const QString& commandName);
QString seekScript(const QString& browserName, const QString& windowID, const QString& tabID, double seconds);

// Whether the browser may be scripted without the system asking the user first: its bundle
// identifier is known and Automation of it is already allowed.
bool canScriptWithoutPrompt(const platform::Permissions& permissions, const QString& browserName);

// Blocking, for worker threads only. True when the page answered "1".
bool sendCommand(const ChromeTabsService& service, const platform::Permissions& permissions, const QString& browserName,
                 const QString& windowID, const QString& tabID, MediaCommand command);
bool seek(const ChromeTabsService& service, const platform::Permissions& permissions, const QString& browserName,
          const QString& windowID, const QString& tabID, double seconds);

} // namespace ChromeTabPlayerControl
} // namespace quaymark
