// The desktop entry index patched where entries changed: after each change it answers every
// look-up (by id, by path, and a window by each key an entry gives) as an index made of the whole list.
#include "X11/X11DesktopEntries.hpp"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

namespace quaymark::platform {
namespace {

using Shared = X11DesktopEntryIndex::SharedKeyed;

Shared made(const QString& id, const QString& exec, const QString& wmClass = {}, const QString& tryExec = {},
            const QString& name = {})
{
    X11DesktopEntry entry;
    entry.id = id;
    entry.path = QStringLiteral("/apps/") + id;
    entry.name = name.isEmpty() ? id : name;
    entry.exec = exec;
    entry.startupWMClass = wmClass;
    entry.tryExec = tryExec;
    return X11DesktopEntryIndex::keyed(std::move(entry));
}

// The windows that name an entry by each of its keys.
QList<X11WindowIdentity> windowsOf(const X11DesktopEntry& entry)
{
    const QString stem = entry.id.chopped(QStringLiteral(".desktop").size());
    const QString program = x11_desktop_entries::execProgram(entry.exec);
    return {
        {stem, {}, {}, {}},
        {{}, entry.startupWMClass, entry.startupWMClass, {}},
        {{}, stem, stem.toUpper(), {}},
        {{}, stem.section(u'.', -1), stem.section(u'_', -1), {}},
        {{}, {}, {}, QStringLiteral("/usr/bin/") + program},
        {{}, {}, {}, entry.tryExec},
    };
}

QStringList answers(const X11DesktopEntryIndex& index, const std::vector<Shared>& everSeen)
{
    QStringList told;
    for (const X11DesktopEntry& listed : index.entries())
        told << QStringLiteral("listed ") + listed.path + u' ' + listed.name;
    const auto path = [](const X11DesktopEntry* found) { return found ? found->path : QStringLiteral("none"); };
    for (const Shared& seen : everSeen) {
        told << path(index.entry(seen->entry.id)) + u' ' + path(index.entryAtPath(seen->entry.path));
        for (const X11WindowIdentity& window : windowsOf(seen->entry))
            told << path(index.match(window));
    }
    told << QString::number(index.entries().size());
    return told;
}

qsizetype placeOf(const std::vector<Shared>& list, const QString& id)
{
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const Shared& entry) { return entry->entry.id == id; });
    return found - list.cbegin();
}

TEST(X11DesktopEntryIndexPatch, EachChangeAnswersEveryLookUpAsAnIndexOfTheWholeList)
{
    std::vector<Shared> list;
    for (int i = 0; i < 200; ++i) {
        const QString id = i % 9 == 4 ? QStringLiteral("maker_viewer%1.desktop").arg(i) : QStringLiteral("org.example.App%1.desktop").arg(i);
        // Some run one program (with more or fewer arguments), some claim one window class.
        const QString exec = i % 10 == 3 ? QStringLiteral("shared-tool %1").arg(i % 20 == 3 ? QStringLiteral("%U") : QStringLiteral("--open"))
                                         : QStringLiteral("app%1 %U").arg(i);
        list.push_back(made(id, exec, i % 25 == 7 ? QStringLiteral("Common") : QString(), i % 30 == 11 ? QStringLiteral("shared-tool") : QString()));
    }
    std::vector<Shared> everSeen = list;
    // A change: [from, to) of the list replaced by the entries given.
    struct Change {
        qsizetype from;
        qsizetype to;
        std::vector<Shared> put;
    };
    const auto package = [](const QString& name, int count) {
        std::vector<Shared> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(made(QStringLiteral("org.example.%1%2.desktop").arg(name).arg(i),
                                   i % 4 == 0 ? QStringLiteral("shared-tool") : QStringLiteral("%1%2").arg(name.toLower()).arg(i),
                                   i % 7 == 0 ? QStringLiteral("Common") : QString()));
        return entries;
    };
    const struct {
        const char* name;
        std::function<std::vector<Change>(const std::vector<Shared>&)> changes;
    } steps[] = {
        {"an entry written among the others", [](const auto&) { return std::vector<Change>{{100, 100, {made(QStringLiteral("written.desktop"), QStringLiteral("written"))}}}; }},
        {"an entry removed", [](const auto& now) { const qsizetype at = placeOf(now, QStringLiteral("org.example.App8.desktop")); return std::vector<Change>{{at, at + 1, {}}}; }},
        {"an entry renamed in its place",
         [](const auto& now) {
             const qsizetype at = placeOf(now, QStringLiteral("org.example.App20.desktop"));
             return std::vector<Change>{{at, at + 1, {made(QStringLiteral("org.example.Renamed.desktop"), now.at(size_t(at))->entry.exec)}}};
         }},
        {"a second entry claims the class of one after it, before it",
         [](const auto&) { return std::vector<Change>{{1, 1, {made(QStringLiteral("claimer.desktop"), QStringLiteral("claimer"), QStringLiteral("Common"))}}}; }},
        {"the winner of the class removed", [](const auto& now) { const qsizetype at = placeOf(now, QStringLiteral("claimer.desktop")); return std::vector<Change>{{at, at + 1, {}}}; }},
        {"the entry holding the program with the fewest arguments removed",
         [](const auto& now) { const qsizetype at = placeOf(now, QStringLiteral("org.example.App3.desktop")); return std::vector<Change>{{at, at + 1, {}}}; }},
        {"a leaner entry of the program written last",
         [](const auto& now) { return std::vector<Change>{{qsizetype(now.size()), qsizetype(now.size()), {made(QStringLiteral("zz.desktop"), QStringLiteral("shared-tool"))}}}; }},
        {"an entry rewritten under another name, its keys the same",
         [](const auto& now) {
             const qsizetype at = placeOf(now, QStringLiteral("org.example.App30.desktop"));
             const X11DesktopEntry& was = now.at(size_t(at))->entry;
             return std::vector<Change>{{at, at + 1, {made(was.id, was.exec, was.startupWMClass, was.tryExec, QStringLiteral("Another Name"))}}};
         }},
        {"an entry rewritten with another program and class",
         [](const auto& now) {
             const qsizetype at = placeOf(now, QStringLiteral("org.example.App32.desktop"));
             return std::vector<Change>{{at, at + 1, {made(QStringLiteral("org.example.App32.desktop"), QStringLiteral("shared-tool %U"), QStringLiteral("Common"))}}};
         }},
        {"a package of many put in at once", [&](const auto&) { return std::vector<Change>{{60, 60, package(QStringLiteral("Package"), 40)}}; }},
        {"the package removed",
         [](const auto& now) { const qsizetype at = placeOf(now, QStringLiteral("org.example.Package0.desktop")); return std::vector<Change>{{at, at + 40, {}}}; }},
        {"a run's worth of entries removed from the middle", [](const auto&) { return std::vector<Change>{{70, 130, {}}}; }},
        {"two entries removed and one written", [](const auto&) { return std::vector<Change>{{5, 7, {made(QStringLiteral("between.desktop"), QStringLiteral("app5"))}}}; }},
        {"the first and the last entries removed",
         [](const auto& now) { return std::vector<Change>{{qsizetype(now.size()) - 1, qsizetype(now.size()), {}}, {0, 1, {}}}; }},
        {"fifty entries put one by one before the first",
         [](const auto&) {
             std::vector<Change> changes;
             for (int i = 0; i < 50; ++i)
                 changes.push_back({0, 0, {made(QStringLiteral("front%1.desktop").arg(i), QStringLiteral("front"), QStringLiteral("Front"))}});
             return changes;
         }},
        {"fifty entries put one by one after the last",
         [](const auto& now) {
             std::vector<Change> changes;
             for (int i = 0; i < 50; ++i)
                 changes.push_back({qsizetype(now.size()) + i, qsizetype(now.size()) + i, {made(QStringLiteral("back%1.desktop").arg(i), QStringLiteral("back"))}});
             return changes;
         }},
        {"every entry removed", [](const auto& now) { return std::vector<Change>{{0, qsizetype(now.size()), {}}}; }},
        {"entries put in the empty index", [&](const auto&) { return std::vector<Change>{{0, 0, package(QStringLiteral("Again"), 30)}}; }},
    };
    X11DesktopEntryIndex index(list);
    int patched = 0;
    int changes = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        for (const Change& change : step.changes(list)) {
            ++changes;
            ASSERT_LE(change.to, qsizetype(list.size()));
            list.erase(list.begin() + change.from, list.begin() + change.to);
            list.insert(list.begin() + change.from, change.put.begin(), change.put.end());
            everSeen.insert(everSeen.end(), change.put.begin(), change.put.end());
            // As the live index does: the whole list when the patch cannot be made.
            if (std::optional<X11DesktopEntryIndex> next = index.withEntriesReplaced(change.from, change.to, change.put)) {
                index = std::move(*next);
                ++patched;
            } else {
                index = X11DesktopEntryIndex(list);
            }
            ASSERT_EQ(answers(index, everSeen), answers(X11DesktopEntryIndex(list), everSeen));
        }
    }
    // Only the places before the first, halved each time, run out.
    EXPECT_GE(patched, changes - 2);
}

// What a patch cannot give as the whole list would it leaves to the whole list.
TEST(X11DesktopEntryIndexPatch, APatchThatWouldDifferFromTheWholeListIsRefused)
{
    const std::vector<Shared> list{made(QStringLiteral("a.desktop"), QStringLiteral("a")), made(QStringLiteral("b.desktop"), QStringLiteral("b"))};
    const X11DesktopEntryIndex index(list);
    const struct {
        const char* name;
        qsizetype from;
        qsizetype to;
        std::vector<Shared> put;
    } cases[] = {
        {"an id another entry keeps", 0, 0, {made(QStringLiteral("b.desktop"), QStringLiteral("other"))}},
        {"one id twice", 2, 2, {made(QStringLiteral("c.desktop"), QStringLiteral("c")), made(QStringLiteral("c.desktop"), QStringLiteral("d"))}},
        {"a range past the list", 1, 3, {}},
        {"a range backwards", 1, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(index.withEntriesReplaced(c.from, c.to, c.put).has_value()) << c.name;
    // An id the replaced entry held is taken.
    EXPECT_TRUE(index.withEntriesReplaced(1, 2, {made(QStringLiteral("b.desktop"), QStringLiteral("other"))}).has_value());
    // An index that left an entry out (a repeated id) is no base for a patch.
    const X11DesktopEntryIndex repeated(std::vector<Shared>{list.at(0), made(QStringLiteral("a.desktop"), QStringLiteral("again"))});
    EXPECT_EQ(repeated.entries().size(), 1);
    EXPECT_FALSE(repeated.withEntriesReplaced(1, 1, {made(QStringLiteral("c.desktop"), QStringLiteral("c"))}).has_value());
}

} // namespace
} // namespace quaymark::platform
