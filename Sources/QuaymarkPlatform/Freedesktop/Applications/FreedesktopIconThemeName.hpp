#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark::platform {

// The icon theme the desktop uses: GNOME's org.gnome.desktop.interface icon-theme (gsettings), else
// gtk-icon-theme-name of GTK's settings.ini (gtk-4.0, then gtk-3.0), else GTK's default "Adwaita"
// where it is installed in the icon folders, else "hicolor". Runs a tool and reads files: never
// on the main thread.
namespace FreedesktopIconThemeName {

constexpr Duration kToolTimeout = seconds(2);
constexpr qsizetype kMaximumSettingsBytes = 64 * 1024;
// The theme GTK uses when nothing names one.
constexpr const char* kGtkDefaultTheme = "Adwaita";

// Runs gsettings and gives its standard output; none when it failed or is missing.
using SettingReader = std::function<std::optional<QByteArray>()>;

// The real gsettings, with the time-out.
std::optional<QByteArray> readWithGsettings();
// gsettings' answer "'Adwaita'\n" -> "Adwaita"; none for anything but one plain quoted name.
std::optional<QString> parseSetting(const QByteArray& output);
// gtk-icon-theme-name of the [Settings] group; none when absent or no plain name.
std::optional<QString> parseGtkSettings(const QByteArray& contents);

QString current(const QProcessEnvironment& environment, const SettingReader& reader);

} // namespace FreedesktopIconThemeName

} // namespace quaymark::platform
