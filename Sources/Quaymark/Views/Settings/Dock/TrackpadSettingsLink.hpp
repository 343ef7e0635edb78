#pragma once

#include "Platform/System/SettingsPanes.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace quaymark {

// The pinch-gesture row's help text and its one link, which opens the desktop's touchpad page.
namespace TrackpadSettingsLink {

inline const QString scheme = QStringLiteral("quaymark-trackpad-settings");
inline const QString address = QStringLiteral("quaymark-trackpad-settings://open");

// The touchpad page's addresses, first choice first.
QStringList paneAddresses();
// The settings ids of the addresses that form a URL, in order.
QStringList paneCandidates();
// Opens the first candidate; a failure is silent.
void openTrackpadSettings(const std::shared_ptr<platform::SettingsPanes>& panes);

// The help sentence followed by the "Open Settings" link, as rich text for a label.
QString helpText();

// A link of the help text: the page's own scheme runs `openTrackpad` and is handled; any other
// link (or one without a scheme) goes to `openOther`. Returns whether the link was the page's.
bool handle(const QUrl& link, const std::function<void()>& openTrackpad,
            const std::function<void(const QUrl&)>& openOther);

} // namespace TrackpadSettingsLink

} // namespace quaymark
