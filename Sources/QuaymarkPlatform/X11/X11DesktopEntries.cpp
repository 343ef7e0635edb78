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

#include <algorithm>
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

X11DesktopEntryIndex::SharedKeyed X11DesktopEntryIndex::keyed(X11DesktopEntry entry)
{
    Keys keys = keysOf(entry);
    return std::make_shared<const Keyed>(std::move(entry), std::move(keys));
}

X11DesktopEntryIndex::X11DesktopEntryIndex(QList<X11DesktopEntry> entries)
{
    std::vector<SharedKeyed> shared;
    shared.reserve(size_t(entries.size()));
    for (X11DesktopEntry& entry : entries)
        shared.push_back(keyed(std::move(entry)));
    *this = X11DesktopEntryIndex(std::move(shared));
}

X11DesktopEntryIndex::X11DesktopEntryIndex(std::vector<SharedKeyed> entries)
{
    std::vector<Slot> slots;
    slots.reserve(std::min(entries.size(), size_t(maximumEntries)));
    for (SharedKeyed& entry : entries) {
        if (qsizetype(slots.size()) >= maximumEntries) {
            m_whole = false;
            break;
        }
        if (m_byId.contains(entry->entry.id)) {
            m_whole = false;
            continue;
        }
        Slot slot{std::move(entry), quint64(slots.size() + 1) * placeSpacing};
        addKeys(slot);
        slots.push_back(std::move(slot));
    }
    m_size = qsizetype(slots.size());
    m_runs = runsOf(std::move(slots));
}

std::vector<X11DesktopEntryIndex::SharedRun> X11DesktopEntryIndex::runsOf(std::vector<Slot> slots)
{
    std::vector<SharedRun> runs;
    const size_t count = (slots.size() + runSize - 1) / runSize;
    runs.reserve(count);
    for (size_t made = 0, at = 0; made < count; ++made) {
        const size_t end = slots.size() * (made + 1) / count;
        runs.push_back(std::make_shared<const Run>(std::make_move_iterator(slots.begin() + qsizetype(at)),
                                                   std::make_move_iterator(slots.begin() + qsizetype(end))));
        at = end;
    }
    return runs;
}

std::pair<size_t, size_t> X11DesktopEntryIndex::locate(qsizetype at) const
{
    for (size_t run = 0; run < m_runs.size(); ++run) {
        const qsizetype size = qsizetype(m_runs[run]->size());
        if (at < size)
            return {run, size_t(at)};
        at -= size;
    }
    return {m_runs.size(), 0};
}

const X11DesktopEntryIndex::Slot& X11DesktopEntryIndex::slotAt(qsizetype at) const
{
    const auto [run, slot] = locate(at);
    return m_runs[run]->at(slot);
}

void X11DesktopEntryIndex::Holders::add(const Holder& holder)
{
    const auto before = [](const Holder& a, const Holder& b) { return a.rank < b.rank || (a.rank == b.rank && a.place < b.place); };
    if (before(holder, m_best)) {
        m_others.prepend(std::exchange(m_best, holder));
        return;
    }
    m_others.insert(std::lower_bound(m_others.cbegin(), m_others.cend(), holder, before) - m_others.cbegin(), holder);
}

bool X11DesktopEntryIndex::Holders::remove(const Holder& holder)
{
    if (m_best.place == holder.place) {
        if (m_others.isEmpty())
            return false;
        m_best = m_others.takeFirst();
        return true;
    }
    const auto before = [](const Holder& a, const Holder& b) { return a.rank < b.rank || (a.rank == b.rank && a.place < b.place); };
    if (const auto found = std::lower_bound(m_others.cbegin(), m_others.cend(), holder, before);
        found != m_others.cend() && found->place == holder.place)
        m_others.removeAt(found - m_others.cbegin());
    return true;
}

template <typename Visit>
void X11DesktopEntryIndex::forEachKey(const Keyed& keyed, Visit&& visit)
{
    const Keys& keys = keyed.keys;
    visit(m_byPath, keyed.entry.path, 0);
    visit(m_byStartupWMClass, keyed.entry.startupWMClass, 0);
    visit(m_byIdStem, keys.idStem, 0);
    visit(m_byIdTail, keys.idTail, 0);
    // A key an entry gives a table twice is held once.
    if (keys.snapTail != keys.idTail)
        visit(m_byIdTail, keys.snapTail, 0);
    visit(m_byProgram, keys.program, keys.rank);
    if (keys.tryExecProgram != keys.program)
        visit(m_byProgram, keys.tryExecProgram, keys.rank);
}

void X11DesktopEntryIndex::addKeys(const Slot& slot)
{
    const X11DesktopEntry* entry = &slot.keyed->entry;
    m_byId.insert(entry->id, Holder{slot.place, 0, entry});
    forEachKey(*slot.keyed, [&](Table& table, const QString& key, int rank) {
        if (key.isEmpty())
            return;
        const Holder holder{slot.place, rank, entry};
        if (Holders* held = table.change(key))
            held->add(holder);
        else
            table.insert(key, Holders(holder));
    });
}

void X11DesktopEntryIndex::removeKeys(const Slot& slot)
{
    m_byId.remove(slot.keyed->entry.id);
    forEachKey(*slot.keyed, [&](Table& table, const QString& key, int rank) {
        if (key.isEmpty())
            return;
        if (Holders* held = table.change(key); held && !held->remove(Holder{slot.place, rank, nullptr}))
            table.remove(key);
    });
}

std::optional<X11DesktopEntryIndex> X11DesktopEntryIndex::withEntriesReplaced(qsizetype from, qsizetype to,
                                                                              const std::vector<SharedKeyed>& entries) const
{
    const qsizetype added = qsizetype(entries.size());
    if (!m_whole || from < 0 || from > to || to > m_size || m_size - (to - from) + added > maximumEntries)
        return std::nullopt;
    // The new entries take places evenly between their neighbours'.
    const quint64 low = from > 0 ? slotAt(from - 1).place : 0;
    if (to == m_size && low > lastPlace)
        return std::nullopt;
    const quint64 high = to < m_size ? slotAt(to).place : low + placeSpacing * quint64(added + 1);
    const quint64 step = (high - low) / quint64(added + 1);
    if (step == 0)
        return std::nullopt;
    // A new entry's id may be only one of those it replaces.
    const quint64 firstReplaced = from < to ? slotAt(from).place : 1;
    const quint64 lastReplaced = from < to ? slotAt(to - 1).place : 0;
    QSet<QString> newIDs;
    for (const SharedKeyed& entry : entries) {
        const QString& id = entry->entry.id;
        if (const Holder* known = m_byId.find(id); known && (known->place < firstReplaced || known->place > lastReplaced))
            return std::nullopt;
        if (newIDs.contains(id))
            return std::nullopt;
        newIDs.insert(id);
    }
    X11DesktopEntryIndex made = *this;
    // The runs that hold [from, to), or the last one for entries put after all others.
    auto [firstRun, firstSlot] = locate(from);
    if (firstRun == m_runs.size() && firstRun > 0)
        firstSlot = m_runs[--firstRun]->size();
    size_t endRun = std::min((to > from ? locate(to - 1).first : firstRun) + 1, m_runs.size());
    std::vector<Slot> newSlots;
    newSlots.reserve(entries.size());
    for (qsizetype k = 0; k < added; ++k)
        newSlots.push_back(Slot{entries.at(size_t(k)), low + step * quint64(k + 1)});
    std::vector<Slot> slots;
    slots.reserve(runSize * 2 + entries.size());
    qsizetype at = from - qsizetype(firstSlot);
    for (size_t run = firstRun; run < endRun; ++run)
        for (const Slot& slot : *m_runs[run]) {
            if (at == from)
                slots.insert(slots.end(), newSlots.begin(), newSlots.end());
            if (at < from || at >= to)
                slots.push_back(slot);
            else
                made.removeKeys(slot);
            ++at;
        }
    if (at <= from)
        slots.insert(slots.end(), newSlots.begin(), newSlots.end());
    // A short run takes the next one in.
    if (slots.size() < runSize / 2 && endRun < m_runs.size()) {
        slots.insert(slots.end(), m_runs[endRun]->begin(), m_runs[endRun]->end());
        ++endRun;
    }
    for (const Slot& slot : newSlots)
        made.addKeys(slot);
    std::vector<SharedRun> runs = runsOf(std::move(slots));
    made.m_runs.erase(made.m_runs.begin() + qsizetype(firstRun), made.m_runs.begin() + qsizetype(endRun));
    made.m_runs.insert(made.m_runs.begin() + qsizetype(firstRun), runs.begin(), runs.end());
    made.m_size = m_size - (to - from) + added;
    return made;
}

const X11DesktopEntry* X11DesktopEntryIndex::first(const Table& table, const QStringList& keys) const
{
    const Holder* best = nullptr;
    for (const QString& key : keys)
        if (const Holders* held = table.find(key); held && (!best || held->best().place < best->place))
            best = &held->best();
    return best ? best->entry : nullptr;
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
    const Holder* found = m_byId.find(id);
    return found ? found->entry : nullptr;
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
        if (const Holders* found = m_byProgram.find(program))
            return found->best().entry;
    return nullptr;
}

} // namespace quaymark::platform
