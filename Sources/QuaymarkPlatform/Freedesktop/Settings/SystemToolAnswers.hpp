#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::platform {

// What `gsettings get` prints for one key, as text of a GVariant value.
namespace GsettingsAnswers {
inline constexpr qsizetype maximumBytes = 4096;

// "true" or "false", blanks around allowed.
std::optional<bool> parseBoolean(const QByteArray& output);
// A string value in single or double quotes with backslash escapes ('prefer-dark').
std::optional<QString> parseString(const QByteArray& output);
// The tool's complaint that this desktop has no such schema or key.
bool isMissingKey(const QByteArray& errorOutput);
// The string value of one line of `gsettings monitor SCHEMA KEY` ("color-scheme: 'default'") when
// the line is of that key.
std::optional<QString> parseMonitoredString(const QByteArray& line, const QByteArray& key);
} // namespace GsettingsAnswers

// What `pactl` prints for a device's mute and volume.
namespace PactlAnswers {
inline constexpr qsizetype maximumBytes = 16 * 1024;

// "Mute: yes" or "Mute: no".
std::optional<bool> parseMute(const QByteArray& output);
// The first channel's percentage of "Volume: front-left: 32768 /  50% / -18.06 dB, ...".
std::optional<int> parseVolumePercent(const QByteArray& output);
} // namespace PactlAnswers

// What `xfconf-query` prints for one property.
namespace XfconfAnswers {
inline constexpr qsizetype maximumBytes = 16 * 1024;
// Array elements read at most.
inline constexpr int maximumElements = 64;

// A whole number on its own line (blanks around allowed).
std::optional<int> parseInteger(const QByteArray& output);
// "Value is an array with N items:" then one whole number per line; none when a line is no number.
std::optional<QList<int>> parseIntegerArray(const QByteArray& output);
// The tool's complaint that the channel or property does not exist.
bool isMissingProperty(const QByteArray& errorOutput);
// A theme's name on its own line: 1 to 255 bytes of UTF-8, no "/", no control character, not "."
// or ".." (it names a folder of themes).
std::optional<QString> parseThemeName(const QByteArray& output);
} // namespace XfconfAnswers

// What /proc/<pid>/environ holds: "NAME=value" entries, each ended by a NUL.
namespace ProcessEnvironmentAnswers {
struct DisplayNames {
    QByteArray display;        // DISPLAY; empty when unset
    QByteArray waylandDisplay; // WAYLAND_DISPLAY; empty when unset
};
// The display names of an environment; a later entry of a name wins.
DisplayNames displayNames(QByteArrayView environment);
} // namespace ProcessEnvironmentAnswers

} // namespace quaymark::platform
