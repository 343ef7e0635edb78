#pragma once

#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Platform/Platform.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// On the simulated desktop the browsers are simulated too, so their page icons cannot come from
// a real browser profile: the program writes a browser data folder of its own, with one profile
// whose "Favicons" database holds a drawn icon for every tab address of the desktop's Chromium
// browsers, and points the favicon reader at it.
namespace DemoBrowserProfile {

// The tab addresses of the simulated desktop's Chromium browsers; none when the scripts are not
// answered by a simulated desktop.
std::optional<QStringList> simulatedTabURLs(const platform::Platform& platform);

// A small PNG standing for an address: its host's first letter on a colour taken from the host.
QByteArray iconFor(const QString& url);

// Replaces `dataFolder` with a fresh one holding "Default/Favicons" for the addresses. The
// database is written under another name and renamed when complete.
bool write(const QString& dataFolder, const QStringList& urls);

// A simulated browser other than Safari (which keeps no profile to read), with the pages of its
// ordinary windows, most recently visited first.
struct Browser {
    QString name;
    QString bundleIdentifier;
    QList<GenericTabHistoryRecord> pages;
};
std::optional<QList<Browser>> simulatedProfileBrowsers(const platform::Platform& platform);

// The folder a Linux browser of that name keeps its data in: lower case, spaces as hyphens.
QString dataFolderName(const QString& browserName);

// Replaces `home` with a fresh home folder holding a profile of each browser as the browsers keep
// theirs on Linux: Firefox's "places.sqlite" and "favicons.sqlite" in
// ".mozilla/firefox/demo.default-release", every other browser's "History" and "Favicons" in
// ".config/<data folder>/Default". Written under another name and renamed when complete.
bool writeHome(const QString& home, const QList<Browser>& browsers);

} // namespace DemoBrowserProfile
} // namespace quaymark
