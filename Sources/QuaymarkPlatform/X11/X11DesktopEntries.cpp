#include "X11/X11DesktopEntries.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <type_traits>
#include <vector>

namespace quaymark::platform {

namespace {

QString unescapeDesktopValue(const QString& value)
{
    if (!value.contains(u'\\'))
        return value;
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result.append(u' '); break;
        case 'n': result.append(u'\n'); break;
        case 't': result.append(u'\t'); break;
        case 'r': result.append(u'\r'); break;
        case '\\': result.append(u'\\'); break;
        default:
            result.append(u'\\');
            result.append(next);
        }
    }
    return result;
}

bool desktopEntryIsTrue(const QString& value)
{
    return value.trimmed() == QLatin1String("true");
}

QString desktopEntryStem(const QString& id)
{
    return id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
}

// The file name of a command or path: what follows its last '/'.
QStringView desktopEntryProgramNameView(QStringView commandOrPath)
{
    return commandOrPath.sliced(commandOrPath.lastIndexOf(u'/') + 1);
}

QString desktopEntryProgramName(const QString& commandOrPath)
{
    const QStringView name = desktopEntryProgramNameView(commandOrPath);
    return name.size() == commandOrPath.size() ? commandOrPath : name.toString();
}

// The program an Exec line runs, past a leading "env NAME=value ...".
QString desktopEntryExecProgram(const QString& exec)
{
    if (exec.contains(u'"')) {
        const QStringList command = x11_desktop_entries::execCommand(exec);
        return command.isEmpty() ? QString() : desktopEntryProgramName(command.first());
    }
    // Without quotes the arguments are the runs of other characters between spaces and tabs,
    // taken in place.
    bool first = true;
    bool inEnvironment = false;
    for (qsizetype at = 0; at < exec.size();) {
        if (exec.at(at) == u' ' || exec.at(at) == u'\t') {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < exec.size() && exec.at(end) != u' ' && exec.at(end) != u'\t')
            ++end;
        const QStringView argument = QStringView(exec).sliced(at, end - at);
        at = end;
        if (first) {
            first = false;
            if (desktopEntryProgramNameView(argument) == u"env") {
                inEnvironment = true;
                continue;
            }
        } else if (inEnvironment && argument.contains(u'=')) {
            continue;
        }
        return desktopEntryProgramNameView(argument).toString();
    }
    return {};
}

struct ExecArgument {
    QString text;
    bool quoted = false;       // some of it stood in quotes
    QList<bool> quotedAt = {}; // per character of text
};
std::optional<QList<ExecArgument>> splitExecArguments(const QString& exec);

QString desktopEntryLocalPath(const QString& fileOrUrl)
{
    // A file URL's path is its percent-encoded bytes.
    const QUrl url(fileOrUrl);
    return url.isLocalFile() ? NativePath::fileUrlFromExternal(url).toLocalFile() : fileOrUrl;
}

} // namespace

namespace x11_desktop_entries {

QStringList localeCandidates(const QString& localeName)
{
    QString name = localeName;
    QString modifier;
    if (const qsizetype at = name.indexOf(u'@'); at >= 0) {
        modifier = name.mid(at + 1);
        name.truncate(at);
    }
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    const QString language = name.section(u'_', 0, 0);
    const QString country = name.contains(u'_') ? name.section(u'_', 1) : QString();
    QStringList result;
    if (!country.isEmpty() && !modifier.isEmpty())
        result << language + u'_' + country + u'@' + modifier;
    if (!country.isEmpty())
        result << language + u'_' + country;
    if (!modifier.isEmpty())
        result << language + u'@' + modifier;
    if (!language.isEmpty() && language != QLatin1String("C") && language != QLatin1String("POSIX"))
        result << language;
    return result;
}

std::optional<X11DesktopEntry> parse(const QString& id, const QString& path, const QByteArray& contents,
                                     const QStringList& locales)
{
    QHash<QString, QString> values;
    bool inMainGroup = false;
    const QByteArrayView all(contents);
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf('\n', from);
        if (end < 0)
            end = all.size();
        const QString line = QString::fromUtf8(all.sliced(from, end - from)).trimmed();
        from = end + 1;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!values.contains(key))
            values.insert(key, unescapeDesktopValue(line.mid(equals + 1).trimmed()));
    }
    if (values.value(QStringLiteral("Type")) != QLatin1String("Application") || desktopEntryIsTrue(values.value(QStringLiteral("Hidden"))))
        return std::nullopt;
    X11DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    const auto localisedValue = [&values, &locales](const QString& key) {
        for (const QString& locale : locales) {
            const auto localised = values.constFind(key + u'[' + locale + u']');
            if (localised != values.constEnd() && !localised->isEmpty())
                return *localised;
        }
        return values.value(key);
    };
    entry.untranslatedName = values.value(QStringLiteral("Name"));
    entry.name = localisedValue(QStringLiteral("Name"));
    entry.genericName = localisedValue(QStringLiteral("GenericName"));
    entry.keywords = x11_desktop_entries::splitList(localisedValue(QStringLiteral("Keywords")));
    entry.categories = x11_desktop_entries::splitList(values.value(QStringLiteral("Categories")));
    entry.onlyShowIn = x11_desktop_entries::splitList(values.value(QStringLiteral("OnlyShowIn")));
    entry.notShowIn = x11_desktop_entries::splitList(values.value(QStringLiteral("NotShowIn")));
    entry.icon = values.value(QStringLiteral("Icon"));
    entry.exec = values.value(QStringLiteral("Exec"));
    entry.tryExec = values.value(QStringLiteral("TryExec"));
    entry.startupWMClass = values.value(QStringLiteral("StartupWMClass"));
    entry.noDisplay = desktopEntryIsTrue(values.value(QStringLiteral("NoDisplay")));
    entry.terminal = desktopEntryIsTrue(values.value(QStringLiteral("Terminal")));
    entry.workingDirectory = values.value(QStringLiteral("Path"));
    entry.settingsPanel = values.value(QStringLiteral("X-GNOME-Settings-Panel")).trimmed();
    return entry;
}

QStringList splitList(const QString& value)
{
    // The value unescaping keeps a backslash before a semicolon: here it makes a semicolon inside an item.
    QStringList items;
    if (!value.contains(u'\\')) {
        for (const QStringView part : QStringView(value).tokenize(u';'))
            if (const QStringView item = part.trimmed(); !item.isEmpty())
                items << item.toString();
        return items;
    }
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\' && i + 1 < value.size() && value.at(i + 1) == u';') {
            current.append(u';');
            ++i;
        } else if (c == u';') {
            if (!current.trimmed().isEmpty())
                items << current.trimmed();
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}

QStringList execCommand(const QString& exec)
{
    const auto arguments = splitExec(exec);
    if (!arguments || arguments->isEmpty())
        return {};
    qsizetype index = 0;
    if (desktopEntryProgramName(arguments->at(0)) == QLatin1String("env")) {
        index = 1;
        while (index < arguments->size() && arguments->at(index).contains(u'='))
            ++index;
    }
    return arguments->mid(index);
}

QString execProgram(const QString& exec)
{
    return desktopEntryExecProgram(exec);
}

int execArgumentsRank(const QString& exec)
{
    const QStringList command = execCommand(exec);
    int rank = 0;
    for (qsizetype i = 1; i < command.size(); ++i) {
        const QString& argument = command.at(i);
        // A field code alone stands for what the entry is opened with.
        if (argument.size() == 2 && argument.at(0) == u'%')
            continue;
        if (!argument.startsWith(u'-'))
            return 2;
        rank = 1;
    }
    return rank;
}

bool isShownIn(const X11DesktopEntry& entry, const QStringList& currentDesktops)
{
    const auto named = [&currentDesktops](const QStringList& desktops) {
        for (const QString& desktop : desktops)
            if (currentDesktops.contains(desktop))
                return true;
        return false;
    };
    if (!entry.onlyShowIn.isEmpty() && !named(entry.onlyShowIn))
        return false;
    return !named(entry.notShowIn);
}

bool tryExecIsPresent(const QString& tryExec, const QStringList& searchFolders)
{
    if (tryExec.isEmpty())
        return true;
    const auto isExecutableFile = [](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.isExecutable();
    };
    if (QDir::isAbsolutePath(tryExec))
        return isExecutableFile(tryExec);
    // A relative name with a folder in it is no program name.
    if (tryExec.contains(u'/'))
        return false;
    for (const QString& folder : searchFolders)
        if (!folder.isEmpty() && isExecutableFile(QDir(folder).filePath(tryExec)))
            return true;
    return false;
}

QString fileId(const QString& relativePath)
{
    QString id = QDir::cleanPath(relativePath);
    id.replace(u'/', u'-');
    return id;
}

std::optional<QStringList> splitExec(const QString& exec)
{
    const auto split = splitExecArguments(exec);
    if (!split)
        return std::nullopt;
    QStringList arguments;
    for (const ExecArgument& argument : *split)
        arguments << argument.text;
    return arguments;
}

std::optional<QStringList> expandExec(const X11DesktopEntry& entry, const QStringList& filesOrUrls)
{
    const auto arguments = splitExecArguments(entry.exec);
    if (!arguments || arguments->isEmpty())
        return std::nullopt;
    QStringList result;
    for (const auto& [argument, wasQuoted, quotedAt] : *arguments) {
        if (!wasQuoted && (argument == QLatin1String("%F") || argument == QLatin1String("%U"))) {
            for (const QString& item : filesOrUrls)
                result << (argument == QLatin1String("%F") ? desktopEntryLocalPath(item) : item);
            continue;
        }
        if (!wasQuoted && argument == QLatin1String("%i")) {
            if (!entry.icon.isEmpty())
                result << QStringLiteral("--icon") << entry.icon;
            continue;
        }
        // Field codes expand only outside quotes; an argument with a quoted part stays, even empty.
        QString expanded;
        bool onlyCodes = !wasQuoted;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            if (c != u'%' || quotedAt.at(i) || i + 1 == argument.size() || quotedAt.at(i + 1)) {
                expanded.append(c);
                onlyCodes = false;
                continue;
            }
            switch (argument.at(++i).unicode()) {
            case '%':
                expanded.append(u'%');
                onlyCodes = false;
                break;
            case 'f':
            case 'F':
                if (!filesOrUrls.isEmpty())
                    expanded.append(desktopEntryLocalPath(filesOrUrls.first()));
                break;
            case 'u':
            case 'U':
                if (!filesOrUrls.isEmpty())
                    expanded.append(filesOrUrls.first());
                break;
            case 'c': expanded.append(entry.name); break;
            case 'k': expanded.append(entry.path); break;
            default: break; // deprecated and unknown codes go
            }
        }
        // An argument of field codes alone that expanded to nothing goes with them.
        if (!(onlyCodes && expanded.isEmpty()))
            result << expanded;
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

std::optional<ProcessRequest> launchRequest(const X11DesktopEntry& entry, const QStringList& filesOrUrls,
                                            const QStringList& terminal)
{
    std::optional<QStringList> command = expandExec(entry, filesOrUrls);
    if (!command)
        return std::nullopt;
    if (entry.terminal) {
        if (terminal.isEmpty())
            return std::nullopt;
        command = terminal + *command;
    }
    ProcessRequest request;
    request.program = command->first();
    request.arguments = command->mid(1);
    // A Path that is no folder is left out: the command runs where the caller does.
    if (!entry.workingDirectory.isEmpty() && QFileInfo(entry.workingDirectory).isDir())
        request.workingDirectory = entry.workingDirectory;
    return request;
}

QStringList terminalCommand(const X11DesktopEntryIndex& entries, const QStringList& searchFolders)
{
    if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-terminal-exec"), searchFolders); !opener.isEmpty())
        return {opener};
    if (const QString emulator = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"), searchFolders);
        !emulator.isEmpty())
        return {emulator, QStringLiteral("-e")};
    for (const X11DesktopEntry& candidate : entries.entries()) {
        if (candidate.terminal || !candidate.categories.contains(QLatin1String("TerminalEmulator"))
            || !tryExecIsPresent(candidate.tryExec, searchFolders))
            continue;
        const std::optional<QStringList> command = expandExec(candidate, {});
        if (!command)
            continue;
        const QString program = QDir::isAbsolutePath(command->first())
                                    ? command->first()
                                    : QStandardPaths::findExecutable(command->first(), searchFolders);
        if (!program.isEmpty())
            return QStringList{program} + command->mid(1) + QStringList{QStringLiteral("-e")};
    }
    return {};
}

QStringList searchFoldersFromEnvironment()
{
    QString path = qEnvironmentVariable("PATH");
    if (path.isEmpty())
        path = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
    return path.split(u':', Qt::SkipEmptyParts);
}

} // namespace x11_desktop_entries

namespace {
std::optional<QList<ExecArgument>> splitExecArguments(const QString& exec)
{
    QList<ExecArgument> arguments;
    ExecArgument current;
    bool inArgument = false;
    bool quoted = false;
    const auto append = [&](QChar c) {
        current.text.append(c);
        current.quotedAt.append(quoted);
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec.at(i + 1))) {
                append(exec.at(++i));
            } else {
                append(c);
            }
        } else if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments.append(std::exchange(current, ExecArgument{}));
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            current.quoted = true;
            inArgument = true;
        } else {
            append(c);
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        arguments.append(current);
    return arguments;
}
} // namespace


X11DesktopEntryIndex::Keys X11DesktopEntryIndex::keysOf(const X11DesktopEntry& entry)
{
    Keys keys;
    keys.program = desktopEntryExecProgram(entry.exec);
    if (!entry.tryExec.isEmpty())
        keys.tryExecProgram = desktopEntryProgramName(entry.tryExec);
    keys.rank = x11_desktop_entries::execArgumentsRank(entry.exec);
    // Flatpak ids are reverse domain names; Snap ids are "<snap>_<application>".
    const QString stem = desktopEntryStem(entry.id);
    keys.idStem = stem.toCaseFolded();
    keys.idTail = stem.section(u'.', -1).toCaseFolded();
    if (stem.contains(u'_'))
        keys.snapTail = stem.section(u'_', -1).toCaseFolded();
    return keys;
}

X11DesktopEntryIndex::X11DesktopEntryIndex(QList<X11DesktopEntry> entries)
{
    std::vector<SharedEntry> shared;
    std::vector<Keys> keys;
    shared.reserve(size_t(entries.size()));
    keys.reserve(size_t(entries.size()));
    for (X11DesktopEntry& entry : entries) {
        keys.push_back(keysOf(entry));
        shared.push_back(std::make_shared<const X11DesktopEntry>(std::move(entry)));
    }
    std::vector<const Keys*> keyed;
    keyed.reserve(keys.size());
    for (const Keys& key : keys)
        keyed.push_back(&key);
    *this = X11DesktopEntryIndex(std::move(shared), keyed);
}

X11DesktopEntryIndex::X11DesktopEntryIndex(std::vector<SharedEntry> entries, const std::vector<const Keys*>& keys)
{
    const qsizetype most = std::min<qsizetype>(qsizetype(entries.size()), maximumEntries);
    for (QHash<QString, int>* table : {&m_byId, &m_byPath, &m_byStartupWMClass, &m_byIdStem, &m_byIdTail})
        table->reserve(most);
    m_byProgram.reserve(most);
    std::vector<size_t> kept;
    kept.reserve(size_t(most));
    for (size_t at = 0; at < entries.size() && at < keys.size(); ++at) {
        if (qsizetype(kept.size()) >= maximumEntries)
            break;
        const X11DesktopEntry& entry = *entries.at(at);
        if (m_byId.contains(entry.id))
            continue;
        const Keys& key = *keys.at(at);
        const int index = int(kept.size());
        m_byId.insert(entry.id, index);
        keepFirst(m_byPath, entry.path, index);
        keepFirst(m_byStartupWMClass, entry.startupWMClass, index);
        keepBest(m_byProgram, key.program, index, key.rank);
        keepBest(m_byProgram, key.tryExecProgram, index, key.rank);
        keepFirst(m_byIdStem, key.idStem, index);
        keepFirst(m_byIdTail, key.idTail, index);
        keepFirst(m_byIdTail, key.snapTail, index);
        kept.push_back(at);
    }
    m_keys.reserve(kept.size());
    for (const size_t at : kept)
        m_keys.push_back(*keys.at(at));
    // Every entry kept: the list is taken whole.
    if (kept.size() == entries.size()) {
        m_entries = std::move(entries);
        return;
    }
    m_whole = false;
    m_entries.reserve(kept.size());
    for (const size_t at : kept)
        m_entries.push_back(std::move(entries[at]));
}

template <typename Visit>
void X11DesktopEntryIndex::forEachKey(const X11DesktopEntry& entry, const Keys& keys, Visit&& visit)
{
    visit(m_byPath, entry.path, -1);
    visit(m_byStartupWMClass, entry.startupWMClass, -1);
    visit(m_byIdStem, keys.idStem, -1);
    visit(m_byIdTail, keys.idTail, -1);
    visit(m_byIdTail, keys.snapTail, -1);
    visit(m_byProgram, keys.program, keys.rank);
    visit(m_byProgram, keys.tryExecProgram, keys.rank);
}

std::optional<X11DesktopEntryIndex> X11DesktopEntryIndex::withEntriesReplaced(qsizetype from, qsizetype to, const std::vector<SharedEntry>& entries,
                                                                  const std::vector<const Keys*>& keys) const
{
    const qsizetype size = qsizetype(m_entries.size());
    const qsizetype delta = qsizetype(entries.size()) - (to - from);
    if (!m_whole || from < 0 || from > to || to > size || keys.size() != entries.size() || size + delta > maximumEntries)
        return std::nullopt;
    QSet<QString> newIDs;
    for (const SharedEntry& entry : entries) {
        if (const auto known = m_byId.constFind(entry->id); known != m_byId.cend() && (*known < from || *known >= to))
            return std::nullopt;
        if (newIDs.contains(entry->id))
            return std::nullopt;
        newIDs.insert(entry->id);
    }
    X11DesktopEntryIndex made;
    made.m_entries.reserve(size_t(size + delta));
    made.m_entries.insert(made.m_entries.end(), m_entries.begin(), m_entries.begin() + from);
    made.m_entries.insert(made.m_entries.end(), entries.begin(), entries.end());
    made.m_entries.insert(made.m_entries.end(), m_entries.begin() + to, m_entries.end());
    made.m_keys.reserve(size_t(size + delta));
    made.m_keys.insert(made.m_keys.end(), m_keys.begin(), m_keys.begin() + from);
    for (const Keys* key : keys)
        made.m_keys.push_back(*key);
    made.m_keys.insert(made.m_keys.end(), m_keys.begin() + to, m_keys.end());
    made.m_byId = m_byId;
    made.m_byPath = m_byPath;
    made.m_byStartupWMClass = m_byStartupWMClass;
    made.m_byProgram = m_byProgram;
    made.m_byIdStem = m_byIdStem;
    made.m_byIdTail = m_byIdTail;
    // Entries rewritten in place with the keys they had (a name or an icon changed): the tables stand.
    bool sameKeys = delta == 0;
    for (qsizetype k = 0; sameKeys && k < to - from; ++k) {
        const X11DesktopEntry& was = *m_entries.at(size_t(from + k));
        const X11DesktopEntry& now = *entries.at(size_t(k));
        sameKeys = was.id == now.id && was.path == now.path && was.startupWMClass == now.startupWMClass
            && m_keys.at(size_t(from + k)) == *keys.at(size_t(k));
    }
    if (sameKeys)
        return made;
    const auto moved = [&](int index) { return index >= to ? int(index + delta) : index; };
    const auto replaced = [&](int index) { return index >= from && index < to; };
    // The keys the replaced entries held leave; each is decided again over the whole list.
    std::vector<std::pair<QHash<QString, int>*, QString>> firstOrphans;
    std::vector<QString> bestOrphans;
    for (qsizetype at = from; at < to; ++at) {
        const X11DesktopEntry& entry = *m_entries.at(size_t(at));
        made.m_byId.remove(entry.id);
        made.forEachKey(entry, m_keys.at(size_t(at)), [&](auto& table, const QString& key, int) {
            if (key.isEmpty())
                return;
            const auto found = table.constFind(key);
            if (found == table.cend())
                return;
            if constexpr (std::is_same_v<std::decay_t<decltype(table)>, QHash<QString, RankedIndex>>) {
                if (replaced(found->index)) {
                    table.remove(key);
                    bestOrphans.push_back(key);
                }
            } else {
                if (replaced(*found)) {
                    table.remove(key);
                    firstOrphans.emplace_back(&table, key);
                }
            }
        });
    }
    // The entries after them move by the difference.
    if (delta != 0) {
        for (QHash<QString, int>* table : {&made.m_byId, &made.m_byPath, &made.m_byStartupWMClass, &made.m_byIdStem, &made.m_byIdTail})
            for (auto it = table->begin(); it != table->end(); ++it)
                *it = moved(*it);
        for (auto it = made.m_byProgram.begin(); it != made.m_byProgram.end(); ++it)
            it->index = moved(it->index);
    }
    // The new entries' keys, where they come first (or rank best).
    for (size_t k = 0; k < entries.size(); ++k) {
        const int index = int(from + qsizetype(k));
        made.m_byId.insert(entries.at(k)->id, index);
        made.forEachKey(*entries.at(k), *keys.at(k), [&](auto& table, const QString& key, int rank) {
            if (key.isEmpty())
                return;
            const auto found = table.find(key);
            if constexpr (std::is_same_v<std::decay_t<decltype(table)>, QHash<QString, RankedIndex>>) {
                if (found == table.end())
                    table.insert(key, RankedIndex{index, rank});
                else if (rank < found->rank || (rank == found->rank && index < found->index))
                    *found = RankedIndex{index, rank};
            } else {
                if (found == table.end())
                    table.insert(key, index);
                else if (index < *found)
                    *found = index;
            }
        });
    }
    // A key the replaced entries held goes to the first entry (of the best rank) that has it.
    const auto holds = [](const X11DesktopEntry& entry, const Keys& keys, const QHash<QString, int>* table,
                          const X11DesktopEntryIndex& index, const QString& key) {
        if (table == &index.m_byPath)
            return entry.path == key;
        if (table == &index.m_byStartupWMClass)
            return entry.startupWMClass == key;
        if (table == &index.m_byIdStem)
            return keys.idStem == key;
        return keys.idTail == key || keys.snapTail == key;
    };
    for (const auto& [table, key] : firstOrphans) {
        for (size_t at = 0; at < made.m_entries.size(); ++at)
            if (holds(*made.m_entries.at(at), made.m_keys.at(at), table, made, key)) {
                table->insert(key, int(at));
                break;
            }
    }
    for (const QString& key : bestOrphans) {
        std::optional<RankedIndex> best;
        for (size_t at = 0; at < made.m_keys.size(); ++at) {
            const Keys& held = made.m_keys.at(at);
            if ((held.program == key || held.tryExecProgram == key) && (!best || held.rank < best->rank))
                best = RankedIndex{int(at), held.rank};
        }
        if (best)
            made.m_byProgram.insert(key, *best);
    }
    return made;
}

void X11DesktopEntryIndex::keepFirst(QHash<QString, int>& table, const QString& key, int index)
{
    if (!key.isEmpty() && !table.contains(key))
        table.insert(key, index);
}

void X11DesktopEntryIndex::keepBest(QHash<QString, RankedIndex>& table, const QString& key, int index, int rank)
{
    if (key.isEmpty())
        return;
    const auto found = table.find(key);
    if (found == table.end())
        table.insert(key, RankedIndex{index, rank});
    else if (rank < found->rank)
        *found = RankedIndex{index, rank};
}

const X11DesktopEntry* X11DesktopEntryIndex::first(const QHash<QString, int>& table, const QStringList& keys) const
{
    int best = -1;
    for (const QString& key : keys) {
        const auto found = table.constFind(key);
        if (found != table.constEnd() && (best < 0 || *found < best))
            best = *found;
    }
    return best < 0 ? nullptr : m_entries.at(size_t(best)).get();
}

X11DesktopEntryIndex X11DesktopEntryIndex::fromEnvironment()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders << home;
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    folders << dirs.split(u':', Qt::SkipEmptyParts);
    return fromFolders(folders, x11_desktop_entries::localeCandidates(QLocale().name()));
}

X11DesktopEntryIndex X11DesktopEntryIndex::fromFolders(const QStringList& dataFolders, const QStringList& locales)
{
    QList<X11DesktopEntry> entries;
    QSet<QString> seen; // a Hidden entry of an earlier folder masks the same id below it
    for (const QString& folder : dataFolders) {
        const QString applications = folder + QStringLiteral("/applications");
        QDirIterator files(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext() && entries.size() < maximumEntries) {
            const QString path = files.next();
            const QString id = x11_desktop_entries::fileId(QDir(applications).relativeFilePath(path));
            if (seen.contains(id))
                continue;
            seen.insert(id);
            QFile file(path);
            if (file.size() > maximumEntryFileBytes || !file.open(QIODevice::ReadOnly))
                continue;
            if (auto entry = x11_desktop_entries::parse(id, path, file.readAll(), locales))
                entries.append(std::move(*entry));
        }
    }
    return X11DesktopEntryIndex(std::move(entries));
}

const X11DesktopEntry* X11DesktopEntryIndex::entry(const QString& id) const
{
    const auto found = m_byId.constFind(id);
    return found == m_byId.constEnd() ? nullptr : m_entries.at(size_t(*found)).get();
}

const X11DesktopEntry* X11DesktopEntryIndex::entryAtPath(const QString& path) const
{
    return first(m_byPath, {path});
}

const X11DesktopEntry* X11DesktopEntryIndex::match(const X11WindowIdentity& window) const
{
    // The window's own application id first.
    if (!window.desktopFileHint.isEmpty()) {
        const QString hint = desktopEntryProgramName(window.desktopFileHint);
        if (const X11DesktopEntry* found = entry(hint.endsWith(QLatin1String(".desktop")) ? hint : hint + QStringLiteral(".desktop")))
            return found;
    }
    for (const QString& wmClass : {window.className, window.instanceName})
        if (const X11DesktopEntry* found = first(m_byStartupWMClass, {wmClass}))
            return found;
    // Then its class against the entries' ids: whole, then the last part of either.
    QStringList classes;
    for (const QString& name : {window.desktopFileHint, window.className, window.instanceName})
        if (const QString folded = desktopEntryStem(desktopEntryProgramName(name)).toCaseFolded();
            !folded.isEmpty() && !classes.contains(folded))
            classes << folded;
    for (const QString& name : std::as_const(classes))
        if (const X11DesktopEntry* found = first(m_byIdStem, {name}))
            return found;
    for (const QString& name : std::as_const(classes)) {
        const QString tail = name.section(u'.', -1);
        if (const X11DesktopEntry* found = first(m_byIdStem, {tail}))
            return found;
        if (const X11DesktopEntry* found = first(m_byIdTail, {name, tail}))
            return found;
    }
    // The program last: of the entries that run it, the one with the fewest arguments.
    if (const QString program = desktopEntryProgramName(window.executable); !program.isEmpty())
        if (const auto found = m_byProgram.constFind(program); found != m_byProgram.constEnd())
            return m_entries.at(size_t(found->index)).get();
    return nullptr;
}

} // namespace quaymark::platform
