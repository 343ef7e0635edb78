// The installed applications read from desktop entries in a temporary tree of XDG data folders:
// which entries are found, which are left out, localised facts and GNOME Shell's use dates.
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"
#include "Foundation/NativePath.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <cstdio>

#include <sys/stat.h>
#include <iterator>

namespace quaymark::platform {
namespace {

class DesktopEntryApplicationCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString root(int index) const { return dir.filePath(QStringLiteral("data%1/applications").arg(index)); }

    void write(const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    static QByteArray app(const QByteArray& name, const QByteArray& extra = {})
    {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name.toLower() + " %U\n" + extra;
    }

    DesktopEntryApplicationCatalogue catalogue() const
    {
        DesktopEntryApplicationCatalogue::Options options;
        options.roots = {root(1), root(2), dir.filePath(QStringLiteral("missing/applications"))};
        options.locales = {QStringLiteral("zh_CN"), QStringLiteral("zh")};
        options.currentDesktops = {QStringLiteral("GNOME")};
        options.searchFolders = {dir.filePath(QStringLiteral("bin"))};
        options.applicationStatePath = dir.filePath(QStringLiteral("gnome-shell/application_state"));
        return DesktopEntryApplicationCatalogue(options);
    }
    static QStringList ids(const QList<ApplicationCatalogueEntry>& entries)
    {
        QStringList found;
        for (const auto& entry : entries)
            found << entry.entryID;
        return found;
    }

    QTemporaryDir dir;
};

TEST_F(DesktopEntryApplicationCatalogueTest, FindsEntriesRootAfterRootWithTheFirstRootWinningAnID)
{
    write(root(1) + QStringLiteral("/b.desktop"), app("B"));
    write(root(1) + QStringLiteral("/kde/tool.desktop"), app("Tool"));
    write(root(1) + QStringLiteral("/.secret.desktop"), app("Secret"));
    write(root(1) + QStringLiteral("/.cache/c.desktop"), app("C"));
    write(root(1) + QStringLiteral("/notes.txt"), "x");
    write(root(2) + QStringLiteral("/a.desktop"), app("A"));
    write(root(2) + QStringLiteral("/b.desktop"), app("Other B"));
    ASSERT_TRUE(QFile::link(root(2) + QStringLiteral("/a.desktop"), root(1) + QStringLiteral("/linked.desktop")));
    ASSERT_TRUE(QFile::link(root(2) + QStringLiteral("/gone.desktop"), root(1) + QStringLiteral("/dangling.desktop")));

    const auto entries = catalogue().entries();
    EXPECT_EQ(ids(entries), (QStringList{QStringLiteral("b.desktop"), QStringLiteral("kde-tool.desktop"),
                                         QStringLiteral("linked.desktop"), QStringLiteral("a.desktop")}));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.at(0).path, root(1) + QStringLiteral("/b.desktop"));
    // A linked entry keeps the link's place and id, and is read through it.
    EXPECT_EQ(entries.at(2).path, root(1) + QStringLiteral("/linked.desktop"));
    const auto linked = catalogue().facts(entries.at(2));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->displayName, QStringLiteral("A"));
    EXPECT_EQ(catalogue().facts(entries.at(0))->displayName, QStringLiteral("B"));
    EXPECT_TRUE(entries.at(0).modifiedAt.has_value());
}

// Paths are the folders' bytes and the names' bytes: in subfolders, with names that are not UTF-8
// and with names that end like an entry only in their bytes.
TEST_F(DesktopEntryApplicationCatalogueTest, EntryPathsAndIdsAreTheBytesOfFolderAndName)
{
    const QByteArray folder = QFile::encodeName(root(1));
    const QByteArray names[] = {"caf\xc3\xa9.desktop", "bad\xe9.desktop", "kde/sub\xff/deep.desktop", "half\xe7\xba.desktop"};
    ASSERT_TRUE(QDir().mkpath(root(1)));
    ASSERT_EQ(::mkdir((folder + "/kde").constData(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + "/kde/sub\xff").constData(), 0700), 0);
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        QFile file;
        ASSERT_TRUE(file.open(::fopen(path.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write(app("Entry"));
    }
    const auto entries = catalogue().entries();
    QStringList paths, found;
    for (const auto& entry : entries) {
        paths << entry.path;
        found << entry.entryID;
        EXPECT_TRUE(catalogue().facts(entry).has_value()) << entry.path.toStdString();
    }
    QStringList wanted, wantedIDs;
    for (const QByteArray& name : names) {
        wanted << NativePath::fromNative(folder + '/' + name);
        wantedIDs << NativePath::fromNative(QByteArray(name).replace('/', '-'));
    }
    std::sort(paths.begin(), paths.end());
    std::sort(wanted.begin(), wanted.end());
    std::sort(found.begin(), found.end());
    std::sort(wantedIDs.begin(), wantedIDs.end());
    EXPECT_EQ(paths, wanted);
    EXPECT_EQ(found, wantedIDs);
}

// The index handed out stays whole when a later walk replaces it; a file changed since the walk
// that read it is read again, and one that is gone gives none.
TEST_F(DesktopEntryApplicationCatalogueTest, AHeldIndexOutlivesTheWalkThatReplacesIt)
{
    LiveDesktopEntryIndex index;
    const QString present = root(1) + QStringLiteral("/present.desktop");
    write(present, app("Present"));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QList<ApplicationCatalogueEntry> walk{{present, QStringLiteral("present.desktop"), std::nullopt, stamp, stamp, std::nullopt}};
    index.follow(walk);
    const std::shared_ptr<const X11DesktopEntryIndex> held = index.current();
    ASSERT_NE(held->entryAtPath(present), nullptr);
    EXPECT_EQ(held->entryAtPath(present)->name, QStringLiteral("Present"));
    // A look on this thread, and in another index between two looks, sees each index's entries.
    std::optional<X11DesktopEntry> readNow;
    ASSERT_NE(index.entryHere(walk[0], readNow), nullptr);
    EXPECT_EQ(index.entryHere(walk[0], readNow)->name, QStringLiteral("Present"));
    EXPECT_FALSE(readNow.has_value()) << "an unchanged file is the index's";
    LiveDesktopEntryIndex other;
    const QString elsewhere = root(2) + QStringLiteral("/present.desktop");
    write(elsewhere, app("Elsewhere"));
    other.follow({{elsewhere, QStringLiteral("present.desktop"), std::nullopt, stamp, stamp, std::nullopt}});
    EXPECT_EQ(other.entryHere({elsewhere, QStringLiteral("present.desktop"), std::nullopt, stamp, stamp, std::nullopt}, readNow)->name,
              QStringLiteral("Elsewhere"));
    EXPECT_EQ(index.entryHere(walk[0], readNow)->name, QStringLiteral("Present"));

    write(present, app("Rewritten"));
    QList<ApplicationCatalogueEntry> touched = walk;
    touched[0].modifiedAt = stamp.addSecs(1);
    index.follow(touched);
    EXPECT_EQ(held->entryAtPath(present)->name, QStringLiteral("Present")) << "the index handed out is the one read then";
    EXPECT_EQ(index.current()->entryAtPath(present)->name, QStringLiteral("Rewritten"));
    EXPECT_EQ(index.entryHere(touched[0], readNow)->name, QStringLiteral("Rewritten")) << "the walk that changed the index is seen";
    EXPECT_FALSE(readNow.has_value());
    EXPECT_EQ(index.entryHere(walk[0], readNow)->name, QStringLiteral("Rewritten"));
    EXPECT_TRUE(readNow.has_value()) << "another date: read now";

    ApplicationCatalogueEntry gone = walk[0];
    gone.path = root(1) + QStringLiteral("/gone.desktop");
    EXPECT_EQ(index.entryHere(gone, readNow), nullptr);
}

TEST_F(DesktopEntryApplicationCatalogueTest, LeavesOutWhatIsNoApplicationToList)
{
    write(dir.filePath(QStringLiteral("bin/present")), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("bin/present")), QFile::ReadOwner | QFile::ExeOwner));
    struct Case {
        QString id;
        QByteArray contents;
        bool listed;
    };
    const Case cases[] = {
        {QStringLiteral("plain.desktop"), app("Plain"), true},
        {QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=L\nURL=https://example.org\n", false},
        {QStringLiteral("hidden.desktop"), app("Hidden", "Hidden=true\n"), false},
        {QStringLiteral("nodisplay.desktop"), app("NoDisplay", "NoDisplay=true\n"), false},
        {QStringLiteral("kdeonly.desktop"), app("KdeOnly", "OnlyShowIn=KDE;\n"), false},
        {QStringLiteral("gnomeonly.desktop"), app("GnomeOnly", "OnlyShowIn=GNOME;\n"), true},
        {QStringLiteral("notgnome.desktop"), app("NotGnome", "NotShowIn=GNOME;\n"), false},
        {QStringLiteral("tryexec.desktop"), app("TryExec", "TryExec=present\n"), true},
        {QStringLiteral("missing.desktop"), app("Missing", "TryExec=absent-program\n"), false},
    };
    for (const Case& c : cases)
        write(root(1) + u'/' + c.id, c.contents);
    const DesktopEntryApplicationCatalogue source = catalogue();
    const auto entries = source.entries();
    // Every entry counts as found (the library's signature sees them all); facts decide the listing.
    ASSERT_EQ(entries.size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        const auto entry = std::find_if(entries.begin(), entries.end(), [&c](const auto& e) { return e.entryID == c.id; });
        ASSERT_NE(entry, entries.end()) << qPrintable(c.id);
        EXPECT_EQ(source.facts(*entry).has_value(), c.listed) << qPrintable(c.id);
    }
}

TEST_F(DesktopEntryApplicationCatalogueTest, AHiddenEntryOfAnEarlierRootMasksTheSameIDBelowIt)
{
    write(root(1) + QStringLiteral("/editor.desktop"), app("Editor", "Hidden=true\n"));
    write(root(2) + QStringLiteral("/editor.desktop"), app("Editor"));
    const DesktopEntryApplicationCatalogue source = catalogue();
    const auto entries = source.entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).path, root(1) + QStringLiteral("/editor.desktop"));
    EXPECT_FALSE(source.facts(entries.at(0)));
}

TEST_F(DesktopEntryApplicationCatalogueTest, FactsCarryLocalisedNamesSearchFieldsIdentifierAndProgram)
{
    write(root(1) + QStringLiteral("/org.example.Calc.desktop"),
          app("Calculator", "Name[zh_CN]=计算器\nGenericName=Arithmetic\nKeywords=math;sum;\nCategories=Utility;\nIcon=calc\n"));
    const DesktopEntryApplicationCatalogue source = catalogue();
    const auto entries = source.entries();
    ASSERT_EQ(entries.size(), 1);
    const auto facts = source.facts(entries.at(0));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->identifier, QStringLiteral("org.example.Calc"));
    EXPECT_EQ(facts->displayName, QStringLiteral("计算器"));
    EXPECT_EQ(facts->untranslatedName, QStringLiteral("Calculator"));
    EXPECT_EQ(facts->genericName, QStringLiteral("Arithmetic"));
    EXPECT_EQ(facts->keywords, (QStringList{QStringLiteral("math"), QStringLiteral("sum")}));
    EXPECT_EQ(facts->categories, QStringList{QStringLiteral("Utility")});
    EXPECT_EQ(facts->executableName, QStringLiteral("calculator"));
    EXPECT_EQ(facts->icon, QStringLiteral("calc"));
}

TEST_F(DesktopEntryApplicationCatalogueTest, GnomeShellsLastSeenDatesTheEntriesOfTheirIDs)
{
    write(root(1) + QStringLiteral("/a.desktop"), app("A"));
    write(root(1) + QStringLiteral("/b.desktop"), app("B"));
    write(dir.filePath(QStringLiteral("gnome-shell/application_state")),
          "<?xml version=\"1.0\"?>\n<application-state>\n  <context id=\"\">\n"
          "    <application id=\"a.desktop\" score=\"3\" last-seen=\"1700000000\"/>\n  </context>\n</application-state>\n");
    const auto entries = catalogue().entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).lastUsedAt, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    EXPECT_FALSE(entries.at(1).lastUsedAt);
}

// Each walk of the folders keeps the one index of entries that launching and window matching read:
// an entry put in place, changed or removed is there after the next walk, and a walk that finds
// nothing new reads no file and tells no change.
TEST_F(DesktopEntryApplicationCatalogueTest, EachWalkKeepsTheLiveIndexOfTheEntriesFound)
{
    write(root(1) + QStringLiteral("/a.desktop"), app("A", "NoDisplay=true\n"));
    const DesktopEntryApplicationCatalogue made = catalogue();
    const std::shared_ptr<LiveDesktopEntryIndex> index = made.index();
    QSignalSpy changed(index.get(), &LiveDesktopEntryIndex::changed);
    EXPECT_EQ(index->current()->entries().size(), 0) << "nothing before the first walk";
    (void)made.entries();
    ASSERT_NE(index->current()->entry(QStringLiteral("a.desktop")), nullptr) << "an entry not listed still names windows";
    EXPECT_EQ(changed.size(), 1);

    const QString installed = root(2) + QStringLiteral("/org.example.Fresh.desktop");
    write(installed, app("Fresh", "StartupWMClass=FreshMain\n"));
    const QList<ApplicationCatalogueEntry> found = made.entries();
    EXPECT_EQ(changed.size(), 2);
    const X11DesktopEntry* fresh = index->current()->match({{}, QStringLiteral("fresh"), QStringLiteral("FreshMain"), {}});
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->path, installed);
    EXPECT_EQ(index->current()->entryAtPath(installed), fresh);
    // The catalogue's facts are the index's entry.
    const auto entry = std::find_if(found.cbegin(), found.cend(), [&](const auto& e) { return e.path == installed; });
    ASSERT_NE(entry, found.cend());
    EXPECT_EQ(made.facts(*entry).value_or(ApplicationCatalogueFacts{}).displayName, QStringLiteral("Fresh"));

    (void)made.entries();
    EXPECT_EQ(changed.size(), 2) << "an unchanged walk changes nothing";

    ASSERT_TRUE(QFile::remove(installed));
    (void)made.entries();
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(index->current()->entryAtPath(installed), nullptr);
    EXPECT_NE(index->current()->entry(QStringLiteral("a.desktop")), nullptr);
}

// Walk after walk, the live index (patched where the walk changed files) answers every look-up
// as an index made of the whole walk does: entries sharing a window class, a program and an id's
// tail, written, removed, renamed and rewritten before, among and after the others, and a package
// of many written and removed at once.
TEST_F(DesktopEntryApplicationCatalogueTest, TheIndexAfterEachChangeAnswersAsAWholeWalksIndex)
{
    int written = 0;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    const auto put = [&](const QString& name, const QByteArray& contents) {
        const QString path = root(1) + u'/' + name;
        write(path, contents);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(base.addSecs(++written), QFileDevice::FileModificationTime));
    };
    const auto entry = [](const QByteArray& name, const QByteArray& more) {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + more;
    };
    const auto remove = [&](const QString& name) { ASSERT_TRUE(QFile::remove(root(1) + u'/' + name)); };
    put(QStringLiteral("b.desktop"), entry("B", "Exec=tool --open %U\nStartupWMClass=Shared\n"));
    put(QStringLiteral("c.desktop"), entry("C", "Exec=tool %U\nStartupWMClass=Shared\n"));
    put(QStringLiteral("org.example.Viewer.desktop"), entry("Viewer", "Exec=viewer\n"));
    put(QStringLiteral("d.desktop"), entry("D", "Exec=helper\nTryExec=tool\n"));
    put(QStringLiteral("maker_viewer.desktop"), entry("Maker", "Exec=maker\n"));
    for (int i = 0; i < 20; ++i)
        put(QStringLiteral("filler%1.desktop").arg(i, 2, 10, QChar(u'0')), app("Filler " + QByteArray::number(i)));
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"the first entry of a shared class removed", [&] { remove(QStringLiteral("b.desktop")); }},
        {"an entry of the class written before the others", [&] { put(QStringLiteral("a.desktop"), entry("A", "Exec=tool --new\nStartupWMClass=Shared\n")); }},
        {"an entry rewritten without the program", [&] { put(QStringLiteral("c.desktop"), entry("C", "Exec=other\n")); }},
        {"a leaner entry of the program written after the others", [&] { put(QStringLiteral("z.desktop"), entry("Z", "Exec=tool\n")); }},
        {"an entry rewritten under another name", [&] { put(QStringLiteral("d.desktop"), entry("Dee", "Exec=helper\nTryExec=tool\n")); }},
        {"the entry of an id's tail removed", [&] { remove(QStringLiteral("org.example.Viewer.desktop")); }},
        {"two entries removed and one written among the fillers",
         [&] {
             remove(QStringLiteral("filler03.desktop"));
             remove(QStringLiteral("filler04.desktop"));
             put(QStringLiteral("filler05.desktop"), entry("Filler Five", "StartupWMClass=Shared\n"));
         }},
        {"the leaner entry removed", [&] { remove(QStringLiteral("z.desktop")); }},
        {"an entry renamed",
         [&] {
             remove(QStringLiteral("maker_viewer.desktop"));
             put(QStringLiteral("maker_viewer2.desktop"), entry("Maker", "Exec=maker\n"));
         }},
        {"a package of many written at once",
         [&] {
             for (int i = 0; i < 40; ++i)
                 put(QStringLiteral("pkg%1.desktop").arg(i, 2, 10, QChar(u'0')),
                     entry("Package " + QByteArray::number(i), i % 5 == 0 ? "Exec=tool\nStartupWMClass=Shared\n" : "Exec=pkg\n"));
         }},
        {"the package removed",
         [&] {
             for (int i = 0; i < 40; ++i)
                 remove(QStringLiteral("pkg%1.desktop").arg(i, 2, 10, QChar(u'0')));
         }},
    };
    const QList<X11WindowIdentity> windows{
        {{}, QStringLiteral("shared"), QStringLiteral("Shared"), {}},
        {{}, {}, {}, QStringLiteral("/usr/bin/tool")},
        {{}, {}, {}, QStringLiteral("other")},
        {{}, {}, {}, QStringLiteral("helper")},
        {{}, QStringLiteral("viewer"), QStringLiteral("Viewer"), {}},
        {{}, QStringLiteral("maker"), QStringLiteral("Maker"), {}},
        {QStringLiteral("c"), {}, {}, {}},
        {{}, QStringLiteral("filler05"), QStringLiteral("Filler05"), {}},
        {{}, QStringLiteral("viewer2"), QStringLiteral("Viewer2"), {}},
        {{}, {}, {}, QStringLiteral("pkg")},
        {{}, QStringLiteral("pkg07"), QStringLiteral("Pkg07"), {}},
    };
    const auto answers = [&](const X11DesktopEntryIndex& index) {
        QStringList told;
        for (const X11DesktopEntry& listed : index.entries()) {
            told << listed.path + u' ' + listed.name;
            const X11DesktopEntry* byID = index.entry(listed.id);
            const X11DesktopEntry* byPath = index.entryAtPath(listed.path);
            told << (byID ? byID->path : QString()) + u' ' + (byPath ? byPath->path : QString());
        }
        for (const X11WindowIdentity& window : windows) {
            const X11DesktopEntry* matched = index.match(window);
            told << (matched ? matched->path : QStringLiteral("none"));
        }
        return told;
    };
    const DesktopEntryApplicationCatalogue followed = catalogue();
    (void)followed.entries();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        (void)followed.entries();
        const DesktopEntryApplicationCatalogue fresh = catalogue();
        (void)fresh.entries();
        EXPECT_EQ(answers(*followed.index()->current()), answers(*fresh.index()->current()));
    }
}

TEST_F(DesktopEntryApplicationCatalogueTest, TheSameWalkAgainReadsOnlyWhatTheLastOneCouldNot)
{
    LiveDesktopEntryIndex index;
    QSignalSpy changed(&index, &LiveDesktopEntryIndex::changed);
    const QString present = root(1) + QStringLiteral("/present.desktop");
    const QString late = root(1) + QStringLiteral("/late.desktop");
    write(present, app("Present"));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QList<ApplicationCatalogueEntry> walk{
        {present, QStringLiteral("present.desktop"), std::nullopt, stamp, stamp, std::nullopt},
        {late, QStringLiteral("late.desktop"), std::nullopt, stamp, stamp, std::nullopt},
    };
    const struct {
        const char* name;
        bool writeLate;
        bool rewritePresent;
        bool hasLate;
        QString presentName;
        qsizetype signals;
    } steps[] = {
        {"a file that cannot be read yet is left out", false, false, false, QStringLiteral("Present"), 1},
        {"the same walk reads what the last one could not", true, false, true, QStringLiteral("Present"), 2},
        {"the same walk, every file read, reads nothing again", false, true, true, QStringLiteral("Present"), 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.writeLate)
            write(late, app("Late"));
        if (step.rewritePresent)
            write(present, app("Rewritten"));
        index.follow(walk);
        EXPECT_EQ(index.current()->entryAtPath(late) != nullptr, step.hasLate);
        const X11DesktopEntry* entry = index.current()->entryAtPath(present);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, step.presentName);
        EXPECT_EQ(changed.size(), step.signals);
    }
    // A walk that differs in one file's date reads that file again.
    QList<ApplicationCatalogueEntry> touched = walk;
    touched[0].modifiedAt = stamp.addSecs(1);
    index.follow(touched);
    ASSERT_NE(index.current()->entryAtPath(present), nullptr);
    EXPECT_EQ(index.current()->entryAtPath(present)->name, QStringLiteral("Rewritten"));
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(DesktopEntryApplicationCatalogueTest, TheEnvironmentsRootsAreDataHomeThenDataDirsWithTheirDefaults)
{
    QStringList set;
    QStringList defaults;
    {
        const quaymark::testing::ScopedEnvironmentVariable home("XDG_DATA_HOME", QByteArray("/h"));
        const quaymark::testing::ScopedEnvironmentVariable dirs("XDG_DATA_DIRS", QByteArray("/d1::/d2"));
        set = DesktopEntryApplicationCatalogue::applicationFoldersFromEnvironment();
        qunsetenv("XDG_DATA_DIRS");
        defaults = DesktopEntryApplicationCatalogue::applicationFoldersFromEnvironment();
    }
    EXPECT_EQ(set, (QStringList{QStringLiteral("/h/applications"), QStringLiteral("/d1/applications"), QStringLiteral("/d2/applications")}));
    EXPECT_EQ(defaults, (QStringList{QStringLiteral("/h/applications"), QStringLiteral("/usr/local/share/applications"),
                                     QStringLiteral("/usr/share/applications")}));
    const auto options = DesktopEntryApplicationCatalogue::optionsFromEnvironment({QStringLiteral("/demo/applications")});
    EXPECT_EQ(options.roots.first(), QStringLiteral("/demo/applications"));
}

} // namespace
} // namespace quaymark::platform
