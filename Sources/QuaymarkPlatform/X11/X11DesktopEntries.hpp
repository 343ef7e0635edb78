#pragma once

#include "Foundation/CopyOnWriteShards.hpp"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quaymark {
struct ProcessRequest;
} // namespace quaymark

namespace quaymark::platform {

class X11DesktopEntryIndex;

// One application's freedesktop desktop entry, as far as matching windows and launching need it.
struct X11DesktopEntry {
    QString id;   // desktop file id, e.g. "org.example.Editor.desktop"
    QString path; // the .desktop file
    QString name; // Name in the best matching locale
    QString icon;
    QString exec;
    QString tryExec;
    QString startupWMClass;
    bool noDisplay = false;
    bool terminal = false;    // Terminal=true: the command runs in the user's terminal
    QString workingDirectory; // Path: the folder the command runs in; empty: the caller's
    // What the application catalogue reads besides.
    QString untranslatedName; // Name without a locale
    QString genericName;      // GenericName in the best matching locale
    QStringList keywords;     // Keywords in the best matching locale
    QStringList categories;
    QStringList onlyShowIn;
    QStringList notShowIn;
    QString settingsPanel; // X-GNOME-Settings-Panel: the settings program's page this entry opens

    bool operator==(const X11DesktopEntry& other) const = default;
};

// What a window tells about the application it belongs to.
struct X11WindowIdentity {
    QString desktopFileHint; // _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
    QString instanceName;    // WM_CLASS, first string
    QString className;       // WM_CLASS, second string
    QString executable;      // the process's executable path or name
};

namespace x11_desktop_entries {
// The [Desktop Entry] group of a file; nullopt when it is no application or is Hidden.
// locales: most specific first, e.g. {"zh_CN", "zh"}.
std::optional<X11DesktopEntry> parse(const QString& id, const QString& path, const QByteArray& contents,
                                     const QStringList& locales);
// The desktop file id of a file below an applications folder: "kde/a.desktop" -> "kde-a.desktop".
QString fileId(const QString& relativePath);
// Exec split into its arguments, quoting undone; nullopt when the quoting is broken.
std::optional<QStringList> splitExec(const QString& exec);
// The command line of an entry for the given files or URLs: field codes expanded, never through a
// shell. nullopt when Exec is empty or broken.
std::optional<QStringList> expandExec(const X11DesktopEntry& entry, const QStringList& filesOrUrls);
// What starts an entry for the files: Exec expanded (no shell) in the entry's Path; for a
// Terminal=true entry the command follows `terminal` (the terminal's own words, see
// terminalCommand), one argument each. nullopt when Exec is empty or broken, or a terminal entry
// has no terminal.
std::optional<ProcessRequest> launchRequest(const X11DesktopEntry& entry, const QStringList& filesOrUrls,
                                            const QStringList& terminal);
// The user's terminal, as the words a command follows: xdg-terminal-exec (the command right
// after it), else x-terminal-emulator -e, else the first entry of the index in the
// TerminalEmulator category with -e. Programs are looked up in the folders (those of $PATH).
// Empty when there is none.
QStringList terminalCommand(const X11DesktopEntryIndex& entries, const QStringList& searchFolders);
// $PATH split at ':' (its usual folders when unset).
QStringList searchFoldersFromEnvironment();
// A list value ("a;b\\;c;") split at unescaped semicolons, empty items dropped.
QStringList splitList(const QString& value);
// Exec's arguments past a leading "env NAME=value ...", the program first; empty when none or broken.
QStringList execCommand(const QString& exec);
// The program an Exec line runs (its file name), past a leading "env NAME=value ..."; empty when none.
QString execProgram(const QString& exec);
// How much an Exec line adds to its program: 0 for field codes alone (or nothing), 1 for options
// alone, 2 when it names something to open (a file, a URL, a subcommand).
int execArgumentsRank(const QString& exec);
// OnlyShowIn / NotShowIn against the desktops of $XDG_CURRENT_DESKTOP (split at ':').
bool isShownIn(const X11DesktopEntry& entry, const QStringList& currentDesktops);
// TryExec names a program that exists: an absolute path that is an executable file, else a name
// found as an executable file in one of the folders (those of $PATH). An empty TryExec passes.
bool tryExecIsPresent(const QString& tryExec, const QStringList& searchFolders);
// Locales to try for a locale name such as "zh_CN.UTF-8@latin", most specific first.
QStringList localeCandidates(const QString& localeName);
} // namespace x11_desktop_entries

// The desktop entries of the XDG data folders, read once; the first folder that has an id wins.
// Each entry holds a place that grows along the list and stays while entries come and go around
// it, and the list and the tables are in parts a copy shares, so a change of a few entries makes
// an index that copies only the parts where they lie.
class X11DesktopEntryIndex {
public:
    // At most this many entries are kept.
    static constexpr int maximumEntries = 4096;
    // A desktop entry file is small; a larger file is no entry.
    static constexpr qint64 maximumEntryFileBytes = 256 * 1024;

    // What an entry is looked up by besides its id and path, made from it once.
    struct Keys {
        QString program;        // Exec's program
        QString tryExecProgram; // TryExec's
        int rank = 0;           // x11_desktop_entries::execArgumentsRank of Exec
        QString idStem;         // case-folded
        QString idTail;         // case-folded
        QString snapTail;       // case-folded; empty when the stem has no '_'
        bool operator==(const Keys& other) const = default;
    };
    // An entry with its keys, made once and shared by the indexes that hold it.
    struct Keyed : std::enable_shared_from_this<Keyed> {
        Keyed(X11DesktopEntry made, Keys madeKeys) : entry(std::move(made)), keys(std::move(madeKeys)) {}
        X11DesktopEntry entry;
        Keys keys;
    };
    using SharedKeyed = std::shared_ptr<const Keyed>;
    static SharedKeyed keyed(X11DesktopEntry entry);

private:
    static Keys keysOf(const X11DesktopEntry& entry);
    struct Slot {
        SharedKeyed keyed; // never null
        quint64 place = 0;
    };
    // The list in runs of at most this many entries, each shared by the copies that keep it.
    static constexpr size_t runSize = 64;
    using Run = std::vector<Slot>; // never empty
    using SharedRun = std::shared_ptr<const Run>;

public:
    // The entries in order, as a list of them.
    class Entries {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = X11DesktopEntry;
            using difference_type = std::ptrdiff_t;
            using pointer = const X11DesktopEntry*;
            using reference = const X11DesktopEntry&;
            const_iterator() = default;
            const_iterator(const std::vector<SharedRun>* runs, size_t run) : m_runs(runs), m_run(run) {}
            reference operator*() const { return (*m_runs)[m_run]->at(m_slot).keyed->entry; }
            pointer operator->() const { return &**this; }
            const_iterator& operator++()
            {
                if (++m_slot == (*m_runs)[m_run]->size()) {
                    ++m_run;
                    m_slot = 0;
                }
                return *this;
            }
            const_iterator operator++(int)
            {
                const_iterator was = *this;
                ++*this;
                return was;
            }
            bool operator==(const const_iterator& other) const { return m_run == other.m_run && m_slot == other.m_slot; }
        private:
            const std::vector<SharedRun>* m_runs = nullptr;
            size_t m_run = 0;
            size_t m_slot = 0;
        };
        Entries(const std::vector<SharedRun>& runs, qsizetype size) : m_runs(&runs), m_size(size) {}
        const_iterator begin() const { return const_iterator(m_runs, 0); }
        const_iterator end() const { return const_iterator(m_runs, m_runs->size()); }
        qsizetype size() const { return m_size; }
    private:
        const std::vector<SharedRun>* m_runs;
        qsizetype m_size;
    };

    X11DesktopEntryIndex() = default;
    explicit X11DesktopEntryIndex(QList<X11DesktopEntry> entries);
    // Entries shared with their holders, in order.
    explicit X11DesktopEntryIndex(std::vector<SharedKeyed> entries);
    // This index with its entries [from, to) replaced by `entries`: the runs and table shards
    // where none of those lie are shared with it. None when a patch cannot give what the whole
    // list would (this index left entries out, the new ones repeat an id or pass the bound, or
    // no place is left between the neighbours): the whole list is made then.
    std::optional<X11DesktopEntryIndex> withEntriesReplaced(qsizetype from, qsizetype to, const std::vector<SharedKeyed>& entries) const;
    // From $XDG_DATA_HOME and $XDG_DATA_DIRS (their defaults when unset).
    static X11DesktopEntryIndex fromEnvironment();
    static X11DesktopEntryIndex fromFolders(const QStringList& dataFolders, const QStringList& locales);

    Entries entries() const { return Entries(m_runs, m_size); }
    const X11DesktopEntry* entry(const QString& id) const;
    const X11DesktopEntry* entryAtPath(const QString& path) const;
    // As the desktops' task managers do: the window's application id against the ids, its class
    // against StartupWMClass, then its class (and application id) against the ids case aside,
    // whole before their last dotted part, and the executable against Exec/TryExec last, of
    // those the entry that adds the fewest arguments (a helper entry running the same program
    // with a URL or a subcommand loses).
    const X11DesktopEntry* match(const X11WindowIdentity& window) const;

private:
    // One entry that holds a key.
    struct Holder {
        quint64 place = 0;
        int rank = 0;
        const X11DesktopEntry* entry = nullptr;
    };
    // The entries that hold one key, the best first: the lowest rank, then the earliest place.
    class Holders {
    public:
        Holders() = default;
        explicit Holders(const Holder& holder) : m_best(holder) {}
        const Holder& best() const { return m_best; }
        // Once per place.
        void add(const Holder& holder);
        // False when no holder is left.
        bool remove(const Holder& holder);
    private:
        Holder m_best;
        QList<Holder> m_others; // best first; shared by copies until one changes
    };
    using Table = CopyOnWriteShards<Holders, 32>;
    // Places of the whole list: the n-th entry's is n times this; new entries take places between
    // their neighbours'.
    static constexpr quint64 placeSpacing = quint64(1) << 40;
    static constexpr quint64 lastPlace = quint64(1) << 62;

    // The run and the slot in it of the n-th entry (n == size: past the last run).
    std::pair<size_t, size_t> locate(qsizetype at) const;
    const Slot& slotAt(qsizetype at) const;
    // Each table with the keys it takes of one entry and the rank they hold there.
    template <typename Visit>
    void forEachKey(const Keyed& keyed, Visit&& visit);
    void addKeys(const Slot& slot);
    void removeKeys(const Slot& slot);
    // The slots in runs of even sizes.
    static std::vector<SharedRun> runsOf(std::vector<Slot> slots);
    const X11DesktopEntry* first(const Table& table, const QStringList& keys) const;

    std::vector<SharedRun> m_runs;
    qsizetype m_size = 0;
    bool m_whole = true; // every entry given was kept
    CopyOnWriteShards<Holder, 32> m_byId;
    Table m_byPath;
    Table m_byStartupWMClass;
    Table m_byProgram; // Exec's program, TryExec's; ranked
    Table m_byIdStem;  // case-folded: the id without ".desktop"
    Table m_byIdTail;  // case-folded: the stem's last dotted part, its Snap application
};

} // namespace quaymark::platform
