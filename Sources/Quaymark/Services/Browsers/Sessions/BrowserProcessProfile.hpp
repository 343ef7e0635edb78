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
    // Read from a title whose arguments were joined with spaces and not quoted: the value may run
    // on into the arguments after it (spacedCandidates tells where it may end).
    bool spaced = false;
    bool operator==(const OwnProfile&) const = default;
};

inline constexpr int maximumSpacedCandidates = 64;

// From a command line as /proc gives it: NUL-ended arguments, the program first (at most
// maximumArguments read), or the one title a browser rewrote it to (Chromium's browser process:
// its arguments joined with spaces, NULs after), where a value runs to the next switch, or
// between quotes where it starts with one. None when it names no profile; an OwnProfile with an
// empty value when it names one that cannot be told (a relative folder, a switch without its
// value, an unclosed quote).
inline std::optional<OwnProfile> ownProfile(QByteArrayView commandLine, bool gecko)
{
    QByteArrayView text = commandLine;
    while (!text.isEmpty() && text.back() == '\0')
        text.chop(1);
    // One title: no NUL left inside, and spaces between its words.
    const bool title = !text.contains('\0') && text.contains(' ');
    const char separator = title ? ' ' : '\0';
    QList<QByteArrayView> arguments;
    for (qsizetype start = 0; start < text.size() && arguments.size() < maximumArguments;) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0)
            end = text.size();
        // A title's runs of spaces part no arguments.
        if (!title || end > start)
            arguments.append(text.sliced(start, end - start));
        start = end + 1;
    }
    std::optional<OwnProfile> found;
    const auto folder = [](QByteArrayView value) {
        // Only an absolute plain path: a relative one is the process's working folder's.
        return value.startsWith('/') && !value.contains('\0') ? value.toByteArray() : QByteArray();
    };
    // A switch's value from its first piece on; in a title the words after it up to the next
    // switch, or to the closing quote. `i` is left on the value's last word.
    struct Value {
        QByteArray text;
        bool spaced = false;
        bool told = false;
    };
    const auto valueFrom = [&](QByteArrayView first, qsizetype& i) -> Value {
        if (!title)
            return {first.toByteArray(), false, true};
        // The title's own text from the first piece to the end of the last word taken, its
        // spaces as they stand.
        const qsizetype from = first.data() - text.data();
        const auto upTo = [&](qsizetype last) { return text.sliced(from, arguments[last].data() + arguments[last].size() - first.data()); };
        if (first.startsWith('"') || first.startsWith('\'')) {
            const char quote = first.front();
            QByteArrayView value = first;
            while (!(value.size() > 1 && value.endsWith(quote)) && i + 1 < arguments.size())
                value = upTo(++i);
            if (value.size() < 2 || !value.endsWith(quote))
                return {{}, false, false};
            return {value.sliced(1, value.size() - 2).toByteArray(), false, true};
        }
        bool spaced = false;
        while (i + 1 < arguments.size() && !arguments[i + 1].startsWith('-')) {
            ++i;
            spaced = true;
        }
        return {upTo(i).toByteArray(), spaced, true};
    };
    // The first argument is the program; a later switch wins, as the browsers read them.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArrayView argument = arguments[i];
        if (!gecko) {
            static constexpr QByteArrayView prefix("--user-data-dir=");
            std::optional<Value> value;
            if (argument.startsWith(prefix)) {
                value = valueFrom(argument.sliced(prefix.size()), i);
            } else if (argument == QByteArrayView("--user-data-dir")) {
                if (++i < arguments.size())
                    value = valueFrom(arguments[i], i);
                else
                    value = Value{};
            }
            if (value)
                found = OwnProfile{OwnProfile::Kind::chromiumDataFolder, value->told ? folder(value->text) : QByteArray(),
                                   value->told && value->spaced};
            continue;
        }
        // Gecko's switches take one or two dashes and any letter case.
        QByteArray name = argument.toByteArray().toLower();
        if (name.startsWith("--"))
            name.remove(0, 1);
        if (name != "-profile" && name != "-p")
            continue;
        // A switch without its value (the last argument, or another switch next): not told.
        const QByteArrayView next = i + 1 < arguments.size() ? arguments[i + 1] : QByteArrayView();
        const bool hasValue = !next.isEmpty() && !next.startsWith('-');
        Value value;
        if (hasValue)
            value = valueFrom(next, ++i);
        const QByteArray told = hasValue && value.told ? value.text : QByteArray();
        found = OwnProfile{name == "-profile" ? OwnProfile::Kind::geckoFolder : OwnProfile::Kind::geckoName,
                           name == "-profile" ? folder(told) : told, !told.isEmpty() && value.spaced};
    }
    if (found && found->value.isEmpty())
        found->spaced = false;
    return found;
}

// Where a profile's value may end: the whole value, then (for a spaced one) shorter at each space
// from the end, longest first; at most maximumSpacedCandidates, none empty.
inline QList<QByteArray> spacedCandidates(const OwnProfile& profile)
{
    QList<QByteArray> candidates;
    if (profile.value.isEmpty())
        return candidates;
    candidates.append(profile.value);
    if (!profile.spaced)
        return candidates;
    for (qsizetype end = profile.value.lastIndexOf(' '); end > 0 && candidates.size() < maximumSpacedCandidates;
         end = profile.value.lastIndexOf(' ', end - 1))
        candidates.append(profile.value.first(end));
    return candidates;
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
