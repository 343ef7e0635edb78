#pragma once

#include "Foundation/ProcessRunner.hpp"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// Searching a software centre for what the drawer did not find: GNOME Software or KDE's Discover
// where its desktop entry is installed (the query is one argument of its command, never a shell's
// text), the store address on the simulated desktop.
namespace ApplicationStoreSearch {

// The desktop entry id (bundle identifier) and the program of GNOME Software.
inline const QString softwareCentreIdentifier = QStringLiteral("org.gnome.Software");
inline const QString softwareCentreProgram = QStringLiteral("gnome-software");
// A software centre by its desktop entry id, its program and the name the drawer says.
struct SoftwareCentre {
    QString identifier;
    QString program;
    QString name;
};
// GNOME Software, then Discover.
const QList<SoftwareCentre>& softwareCentres();
// The first software centre whose entry is installed and whose program is on PATH: its program's
// path and its name; none when there is none.
struct FoundSoftwareCentre {
    QString program;
    QString name;
};
std::optional<FoundSoftwareCentre> findSoftwareCentre(const std::function<bool(const QString& identifier)>& entryInstalled);

// The store's search host, between "macappstore:" and the path.
inline const QString storeSearchHost = QStringLiteral("search.store.example");

// "macappstore:" + host + "/WebObjects/MZSearch.woa/wa/search?q=" + the query percent-encoded
// (query characters but "&", "+", "=" and "?" stay); none when it does not parse.
std::optional<QUrl> appStoreSearchURL(const QString& query);

// GNOME Software's search for `query`: the program with "--search" and the query.
ProcessRequest softwareCentreRequest(const QString& program, const QString& query);
// Starts the software centre's search; it outlives the drawer, so it is not waited for. False
// when it could not start.
bool startSoftwareCentreSearch(const QString& program, const QString& query);

} // namespace ApplicationStoreSearch

} // namespace quaymark
