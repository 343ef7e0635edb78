#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>

#include <optional>
#include <utility>

// Header only: the decoders are small, and the fuzz target takes them as they are.
namespace quaymark::BrowserProcessProfile {

inline constexpr qint64 maximumCommandLineBytes = 128 * 1024;
inline constexpr int maximumArguments = 4096;
inline constexpr qint64 maximumProfileListBytes = 64 * 1024;

// The profile a browser's command line names for it: Chromium's user data folder ("--user-data-dir"),
// a Gecko profile's folder ("-profile") or its name in "profiles.ini" ("-P").
struct OwnProfile {
    enum class Kind { chromiumDataFolder, geckoFolder, geckoName };
    Kind kind = Kind::chromiumDataFolder;
    QByteArray value; // a folder is an absolute path; a name is as written
    bool operator==(const OwnProfile&) const = default;
};

// From a command line as /proc gives it (NUL-ended arguments, the program first; at most
// maximumArguments read). None when it names no profile; an OwnProfile with an empty value when it
// names one that cannot be told (a relative folder, a switch without its value).
inline std::optional<OwnProfile> ownProfile(QByteArrayView commandLine, bool gecko)
{
    QList<QByteArrayView> arguments;
    for (qsizetype start = 0; start < commandLine.size() && arguments.size() < maximumArguments;) {
        qsizetype end = commandLine.indexOf('\0', start);
        if (end < 0)
            end = commandLine.size();
        arguments.append(commandLine.sliced(start, end - start));
        start = end + 1;
    }
    std::optional<OwnProfile> found;
    const auto folder = [](QByteArrayView value) {
        // Only an absolute plain path: a relative one is the process's working folder's.
        return value.startsWith('/') && !value.contains('\0') ? value.toByteArray() : QByteArray();
    };
    // The first argument is the program; a later switch wins, as the browsers read them.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArrayView argument = arguments[i];
        const auto next = [&]() -> QByteArrayView { return i + 1 < arguments.size() ? arguments[i + 1] : QByteArrayView(); };
        if (!gecko) {
            static constexpr QByteArrayView prefix("--user-data-dir=");
            if (argument.startsWith(prefix)) {
                found = OwnProfile{OwnProfile::Kind::chromiumDataFolder, folder(argument.sliced(prefix.size()))};
            } else if (argument == QByteArrayView("--user-data-dir")) {
                found = OwnProfile{OwnProfile::Kind::chromiumDataFolder, folder(next())};
                ++i;
            }
            continue;
        }
        // Gecko's switches take one or two dashes and any letter case.
        QByteArray name = argument.toByteArray().toLower();
        if (name.startsWith("--"))
            name.remove(0, 1);
        if (name != "-profile" && name != "-p")
            continue;
        // A switch without its value (the last argument, or another switch next): not told.
        const QByteArrayView value = next();
        const bool hasValue = !value.isEmpty() && !value.startsWith('-');
        if (name == "-profile")
            found = OwnProfile{OwnProfile::Kind::geckoFolder, hasValue ? folder(value) : QByteArray()};
        else
            found = OwnProfile{OwnProfile::Kind::geckoName, hasValue ? value.toByteArray() : QByteArray()};
        if (hasValue)
            ++i;
    }
    return found;
}
// Each profile section of a "profiles.ini" whose folder is relative and plain (no absolute path,
// no "..", no NUL), in order: `visit(name, path)`; a false answer stops the walk.
template <typename Visit>
void forEachRelativeProfile(QByteArrayView profileList, Visit visit)
{
    QByteArray sectionName;
    QByteArray path;
    bool relative = false;
    bool inProfile = false;
    bool going = true;
    const auto finish = [&] {
        const QList<QByteArray> parts = path.split('/');
        const bool plain = !path.isEmpty() && !path.startsWith('/') && !path.contains('\0')
            && std::none_of(parts.cbegin(), parts.cend(), [](const QByteArray& part) { return part == ".."; });
        if (going && inProfile && relative && plain)
            going = visit(std::as_const(sectionName), std::as_const(path));
        sectionName.clear();
        path.clear();
        relative = false;
    };
    for (const QByteArray& text : profileList.toByteArray().split('\n')) {
        const QByteArrayView line = QByteArrayView(text).trimmed();
        if (line.startsWith('[')) {
            finish();
            inProfile = line.startsWith("[Profile");
        } else if (line.startsWith("Name=")) {
            sectionName = line.sliced(5).toByteArray();
        } else if (line.startsWith("Path=")) {
            path = line.sliced(5).toByteArray();
        } else if (line.startsWith("IsRelative=")) {
            relative = line.sliced(11) == QByteArrayView("1");
        }
    }
    finish();
}

// The relative folder of the profile of that name in a "profiles.ini" (plain paths inside only);
// none when it is not listed or the list is longer than maximumProfileListBytes.
inline std::optional<QByteArray> namedProfile(QByteArrayView profileList, QByteArrayView name)
{
    if (profileList.size() > maximumProfileListBytes || name.isEmpty())
        return std::nullopt;
    std::optional<QByteArray> found;
    forEachRelativeProfile(profileList, [&](const QByteArray& sectionName, const QByteArray& path) {
        if (sectionName == name)
            found = path;
        return !found;
    });
    return found;
}

} // namespace quaymark::BrowserProcessProfile
