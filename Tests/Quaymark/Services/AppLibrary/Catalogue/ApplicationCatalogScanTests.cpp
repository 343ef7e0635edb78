// The scan's rules over a catalogue the test sets: names, search names, identities, one record
// per id, install dates of a batch, last-used dates and the signature's order.
#include "Services/AppLibrary/Catalogue/ApplicationCatalogScan.hpp"

#include "Foundation/NativePath.hpp"
#include "Freedesktop/Applications/DesktopEntryApplicationCatalogue.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationCategoryCatalog.hpp"
#include "Quaymark/Services/AppLibrary/FakeApplicationCatalogue.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace quaymark {
namespace {

using ApplicationCatalogScan::CatalogueFactsMemo;
using ApplicationCatalogScan::FollowingScan;
using ApplicationCatalogScan::scanApplicationCatalog;

const QDateTime scanBase = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

TEST(ApplicationCatalogScan, DisplayNamesNormaliseAndFallBackToTheUntranslatedNameThenTheFileName)
{
    using ApplicationCatalogScan::normalizedAppDisplayName;
    EXPECT_EQ(normalizedAppDisplayName(QStringLiteral("  Editor \n")), QStringLiteral("Editor"));
    EXPECT_EQ(normalizedAppDisplayName(QStringLiteral(" \t")), std::nullopt);
    EXPECT_EQ(normalizedAppDisplayName(QStringLiteral("Editor.app")), QStringLiteral("Editor"));
    EXPECT_EQ(normalizedAppDisplayName(QStringLiteral("Tool .app")), QStringLiteral("Tool "));
    EXPECT_EQ(normalizedAppDisplayName(QStringLiteral(".app")), QString());
    EXPECT_EQ(normalizedAppDisplayName(QStringLiteral("Editor.APP")), QStringLiteral("Editor.APP"));

    platform::ApplicationCatalogueFacts facts;
    facts.untranslatedName = QStringLiteral("Calculator");
    EXPECT_EQ(ApplicationCatalogScan::appName(facts, QStringLiteral("/a/org.x.Calc.desktop")), QStringLiteral("Calculator"));
    facts.displayName = QStringLiteral("计算器");
    EXPECT_EQ(ApplicationCatalogScan::appName(facts, QStringLiteral("/a/org.x.Calc.desktop")), QStringLiteral("计算器"));
    EXPECT_EQ(ApplicationCatalogScan::appName({}, QStringLiteral("/a/org.x.Calc.desktop")), QStringLiteral("org.x.Calc"));
}

TEST(ApplicationCatalogScan, SearchNamesAreGenericNameKeywordsUntranslatedNameAndProgramWithoutTheDisplayName)
{
    platform::ApplicationCatalogueFacts facts;
    facts.displayName = QStringLiteral("计算器");
    facts.untranslatedName = QStringLiteral("Calculator");
    facts.genericName = QStringLiteral("calculator"); // differs from the untranslated name in case only
    facts.keywords = {QStringLiteral("math"), QStringLiteral(" "), QStringLiteral("计算器"), QStringLiteral("Math")};
    facts.executableName = QStringLiteral("gnome-calculator");
    EXPECT_EQ(ApplicationCatalogScan::searchNames(facts, facts.displayName),
              (QStringList{QStringLiteral("calculator"), QStringLiteral("math"), QStringLiteral("gnome-calculator")}));
    platform::ApplicationCatalogueFacts named;
    named.keywords = {QStringLiteral("Tool.app"), QStringLiteral("tool")};
    EXPECT_EQ(ApplicationCatalogScan::searchNames(named, QStringLiteral("Other")), QStringList{QStringLiteral("Tool")});
}

// Names are told apart as their lower case tells them, whether or not they are plain ASCII.
TEST(ApplicationCatalogScan, SearchNamesAreToldApartByTheirLowerCaseBeyondAscii)
{
    struct Case {
        const char* what;
        QStringList candidates;
        QString primary;
        QStringList kept;
    };
    const QString kelvin = QString(QChar(0x212A)) + QStringLiteral("elvin"); // the Kelvin sign lowers to 'k'
    const Case cases[] = {
        {"accents", {QStringLiteral("\u00c4RGER"), QStringLiteral("\u00e4rger")}, QStringLiteral("x"), {QStringLiteral("\u00c4RGER")}},
        {"a sign lowering to ASCII", {kelvin, QStringLiteral("kelvin"), QStringLiteral("KELVIN")}, QStringLiteral("x"), {kelvin}},
        {"ASCII before the sign", {QStringLiteral("KELVIN"), kelvin}, QStringLiteral("x"), {QStringLiteral("KELVIN")}},
        {"no folding beyond lower case", {QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE")}, QStringLiteral("x"),
         {QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE")}},
        {"final sigma", {QStringLiteral("\u03a3"), QStringLiteral("\u03c2"), QStringLiteral("\u03c3")}, QStringLiteral("x"),
         {QStringLiteral("\u03a3"), QStringLiteral("\u03c2")}},
        {"the primary name", {QStringLiteral("\u00e9diteur"), QStringLiteral("EDITEUR")}, QStringLiteral(" \u00c9DITEUR.app"),
         {QStringLiteral("EDITEUR")}},
        {"trimmed and suffix dropped", {QStringLiteral("\tTool.app "), QStringLiteral("tool"), QStringLiteral(" "), QStringLiteral(".app")},
         QStringLiteral("x"), {QStringLiteral("Tool"), QString()}},
        {"same length, other letters", {QStringLiteral("ab"), QStringLiteral("a["), QStringLiteral("A{")}, QStringLiteral("x"),
         {QStringLiteral("ab"), QStringLiteral("a["), QStringLiteral("A{")}},
    };
    for (const Case& c : cases) {
        platform::ApplicationCatalogueFacts facts; // the candidates as the entry's keywords
        facts.keywords = c.candidates;
        EXPECT_EQ(ApplicationCatalogScan::searchNames(facts, c.primary), c.kept) << c.what;
    }
}

// Each row of the table from freedesktop categories, alone, after another or among unknown ones,
// gives the category the table's first declared row gives.
TEST(ApplicationCatalogScan, TheCategoryOfDesktopCategoriesIsTheFirstDeclaredRowsCategory)
{
    namespace catalog = ApplicationCategoryCatalog;
    const auto& table = catalog::desktopCategoryTable();
    // The plain reading: the first row, in table order, whose category is among them.
    const auto slow = [&table](const QStringList& categories) {
        for (const auto& [desktopCategory, id] : table)
            if (categories.contains(desktopCategory))
                return catalog::category(id);
        return catalog::category(std::nullopt);
    };
    ASSERT_FALSE(table.isEmpty());
    QList<QStringList> lists{{}, {QStringLiteral("NoSuchCategory")}, {QStringLiteral("utility")}};
    for (qsizetype row = 0; row < table.size(); ++row) {
        lists.append({table[row].first});
        lists.append({QStringLiteral("NoSuchCategory"), table[row].first});
        lists.append({table[row].first, table[(row + 7) % table.size()].first});
        lists.append({table[(row + 7) % table.size()].first, table[row].first});
    }
    for (const QStringList& categories : lists) {
        const LaunchpadAppCategory made = catalog::categoryForDesktopCategories(categories);
        const LaunchpadAppCategory wanted = slow(categories);
        EXPECT_EQ(made.id, wanted.id) << categories.join(u';').toStdString();
        EXPECT_EQ(made.title, wanted.title) << categories.join(u';').toStdString();
    }
}

TEST(ApplicationCatalogScan, TheFirstEntryOfAnIdWinsAndEntriesWithoutFactsStayInTheSignature)
{
    FakeApplicationCatalogue source;
    auto first = fakeCatalogueApp(QStringLiteral("org.Editor"), QStringLiteral("Editor"));
    first.entry.path = QStringLiteral("/home/u/.local/share/applications/org.Editor.desktop");
    auto second = fakeCatalogueApp(QStringLiteral("org.Editor"), QStringLiteral("Editor (system)"));
    auto hidden = fakeCatalogueApp(QStringLiteral("hidden"), QStringLiteral("Hidden"));
    hidden.facts.reset();
    auto noIdentifier = fakeCatalogueApp(QStringLiteral("a"), QStringLiteral("A"));
    noIdentifier.facts->identifier.reset();
    auto emptyName = fakeCatalogueApp(QStringLiteral("empty"), QStringLiteral(".app"));
    emptyName.facts->untranslatedName = QStringLiteral(".app");
    source.setApps({first, second, hidden, noIdentifier, emptyName});

    const LaunchpadAppCatalogSnapshot snapshot = scanApplicationCatalog(source, {});
    ASSERT_EQ(snapshot.records.size(), 2);
    EXPECT_EQ(snapshot.records.at(0).id, QStringLiteral("bundle:org.Editor"));
    EXPECT_EQ(snapshot.records.at(0).name, QStringLiteral("Editor"));
    EXPECT_EQ(snapshot.records.at(0).appURL, QUrl::fromLocalFile(first.entry.path));
    EXPECT_EQ(snapshot.records.at(1).id, QStringLiteral("path:/apps/a.desktop"));
    EXPECT_EQ(snapshot.records.at(1).bundleIdentifier, std::nullopt);
    EXPECT_EQ(snapshot.signature.apps.size(), 5);
}

TEST(ApplicationCatalogScan, EntriesPutInPlaceInOneBatchAreDatedByTheirModificationTime)
{
    FakeApplicationCatalogue source;
    QList<FakeApplicationCatalogue::App> apps;
    // Nine entries an upgrade put in place within seconds, one installed on its own.
    for (int i = 0; i < 9; ++i) {
        auto app = fakeCatalogueApp(QStringLiteral("batch%1").arg(i), QStringLiteral("Batch %1").arg(i), scanBase.addDays(-100 - i));
        app.entry.addedAt = scanBase.addSecs(i);
        apps << app;
    }
    auto lone = fakeCatalogueApp(QStringLiteral("lone"), QStringLiteral("Lone"), scanBase.addDays(-300));
    lone.entry.addedAt = scanBase.addDays(-3);
    apps << lone;
    auto undated = fakeCatalogueApp(QStringLiteral("undated"), QStringLiteral("Undated"), scanBase.addDays(-7));
    apps << undated;
    source.setApps(apps);

    const auto records = scanApplicationCatalog(source, {}).records;
    ASSERT_EQ(records.size(), 11);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(records.at(i).installedAt, scanBase.addDays(-100 - i)) << i;
    EXPECT_EQ(records.at(9).installedAt, scanBase.addDays(-3));
    EXPECT_EQ(records.at(10).installedAt, scanBase.addDays(-7));
}

TEST(ApplicationCatalogScan, TheLastUsedDateIsTheLaterOfTheDesktopsRecordAndTheLaunchHistory)
{
    FakeApplicationCatalogue source;
    auto recent = fakeCatalogueApp(QStringLiteral("recent"), QStringLiteral("Recent"));
    recent.entry.lastUsedAt = scanBase;
    auto launched = fakeCatalogueApp(QStringLiteral("launched"), QStringLiteral("Launched"));
    launched.entry.lastUsedAt = scanBase;
    source.setApps({recent, launched});
    ApplicationLaunchHistory::LaunchTimes history;
    history.insert(QStringLiteral("bundle:recent"), double(scanBase.addSecs(-60).toSecsSinceEpoch()));
    history.insert(QStringLiteral("path:/apps/launched.desktop"), double(scanBase.addSecs(60).toSecsSinceEpoch()));
    const auto records = scanApplicationCatalog(source, history).records;
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).lastUsedAt, scanBase);
    EXPECT_EQ(records.at(1).lastUsedAt, scanBase.addSecs(60));

    using ApplicationCatalogScan::newestDate;
    const QDateTime equalFirst = scanBase, equalSecond = scanBase;
    EXPECT_EQ(newestDate(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(newestDate(std::nullopt, scanBase), scanBase);
    EXPECT_EQ(newestDate(scanBase.addSecs(1), scanBase), scanBase.addSecs(1));
    EXPECT_EQ(newestDate(equalFirst, equalSecond), equalSecond);
}

TEST(ApplicationCatalogScan, TheSignatureSortsByThePathsBytesSoEveryEnumerationOrderGivesOneSignature)
{
    // Paths that differ only in case: a case-insensitive sort keeps them in enumeration order.
    const QStringList paths{QStringLiteral("/apps/editor.desktop"), QStringLiteral("/apps/Editor.desktop"),
                            QStringLiteral("/apps/b.desktop"), QStringLiteral("/apps/A.desktop")};
    QList<LaunchpadAppCatalogEntry> forward, backward;
    for (const QString& path : paths) {
        LaunchpadAppCatalogEntry entry;
        entry.path = path;
        forward.append(entry);
        backward.prepend(entry);
    }
    const LaunchpadAppCatalogSignature signature = ApplicationCatalogScan::catalogSignature(forward);
    EXPECT_EQ(signature, ApplicationCatalogScan::catalogSignature(backward));
    QStringList order;
    for (const auto& app : signature.apps)
        order << app.path;
    EXPECT_EQ(order, (QStringList{QStringLiteral("/apps/A.desktop"), QStringLiteral("/apps/Editor.desktop"),
                                  QStringLiteral("/apps/b.desktop"), QStringLiteral("/apps/editor.desktop")}));
}

// The order of the paths' UTF-8 bytes: past the Basic Plane, among folders and their files, and
// for escaped bytes the same in every enumeration order.
TEST(ApplicationCatalogScan, TheSignatureOrdersPathsByTheirUtf8BytesAcrossPlanesAndFolders)
{
    const QStringList sorted{QStringLiteral("/a/kde-b.desktop"), QStringLiteral("/a/kde/x.desktop"), QStringLiteral("/a/z.desktop"),
                             QStringLiteral("/a/\u00e9.desktop"), QStringLiteral("/a/\ufffd.desktop"),
                             QStringLiteral("/a/\U0001F600.desktop"), QStringLiteral("/a/\U0001F600\U0001F600.desktop")};
    const QString escaped = NativePath::fromNative("/a/\xe9\xff.desktop");
    const auto orderOf = [](const QList<LaunchpadAppCatalogEntry>& entries) {
        QStringList order;
        for (const auto& app : ApplicationCatalogScan::catalogSignature(entries).apps)
            order << app.path;
        return order;
    };
    QList<LaunchpadAppCatalogEntry> forward, backward;
    for (const QString& path : sorted) {
        LaunchpadAppCatalogEntry entry;
        entry.path = path;
        forward.append(entry);
        backward.prepend(entry);
    }
    EXPECT_EQ(orderOf(forward), sorted);
    EXPECT_EQ(orderOf(backward), sorted);
    QStringList bytesOrder = sorted;
    std::stable_sort(bytesOrder.begin(), bytesOrder.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    EXPECT_EQ(bytesOrder, sorted);
    LaunchpadAppCatalogEntry odd;
    odd.path = escaped;
    forward.insert(2, odd);
    backward.insert(5, odd);
    EXPECT_EQ(ApplicationCatalogScan::catalogSignature(forward), ApplicationCatalogScan::catalogSignature(backward));
    EXPECT_EQ(orderOf(forward).size(), sorted.size() + 1);
}

TEST(ApplicationCatalogScan, NamesSortNumericallyAndCaseInsensitivelyKeepingEqualNamesInScanOrder)
{
    QList<LaunchpadAppRecord> records;
    for (const auto& [id, name] : {std::pair{"a", "App 10"}, std::pair{"b", "app 9"}, std::pair{"c", "Zed"}, std::pair{"d", "editor"},
                                   std::pair{"e", "Editor"}, std::pair{"f", "App 9"}})
        records.append(LaunchpadAppRecord{QString::fromLatin1(id), QString::fromLatin1(name)});
    ApplicationCatalogScan::sortByName(records);
    QStringList ids;
    for (const auto& record : records)
        ids << record.id;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("b"), QStringLiteral("f"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e"),
                                QStringLiteral("c")}));
}

// Over a real tree of two data folders: hidden and TryExec entries, one id in both folders,
// localised names, and nine entries put in place at once, dated by their modification times.
TEST(ApplicationCatalogScan, ATreeOfDesktopEntriesGivesOneRecordPerListedID)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString user = dir.filePath(QStringLiteral("home/applications")), system = dir.filePath(QStringLiteral("usr/applications"));
    QDir().mkpath(user);
    QDir().mkpath(system);
    const auto write = [](const QString& path, const QByteArray& contents, const std::optional<QDateTime>& modified = std::nullopt) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.flush();
        if (modified) {
            ASSERT_TRUE(file.setFileTime(*modified, QFileDevice::FileModificationTime));
        }
    };
    write(user + QStringLiteral("/org.Editor.desktop"), "[Desktop Entry]\nType=Application\nName=Editor\nName[zh_CN]=编辑器\nExec=editor\n");
    write(system + QStringLiteral("/org.Editor.desktop"), "[Desktop Entry]\nType=Application\nName=System Editor\nExec=editor\n");
    write(system + QStringLiteral("/hidden.desktop"), "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\n");
    write(system + QStringLiteral("/absent.desktop"), "[Desktop Entry]\nType=Application\nName=Absent\nTryExec=no-such-program-here\n");
    for (int i = 0; i < 9; ++i)
        write(system + QStringLiteral("/pkg%1.desktop").arg(i),
              "[Desktop Entry]\nType=Application\nName=Package " + QByteArray::number(i) + "\nExec=pkg\nCategories=Development;\n",
              scanBase.addDays(-10 - i));
    platform::DesktopEntryApplicationCatalogue::Options options;
    options.roots = {user, system};
    options.locales = {QStringLiteral("zh_CN")};
    const platform::DesktopEntryApplicationCatalogue source(options);

    const LaunchpadAppCatalogSnapshot snapshot = scanApplicationCatalog(source, {});
    EXPECT_EQ(snapshot.signature.apps.size(), 12);
    ASSERT_EQ(snapshot.records.size(), 10);
    EXPECT_EQ(snapshot.records.at(0).id, QStringLiteral("bundle:org.Editor"));
    EXPECT_EQ(snapshot.records.at(0).name, QStringLiteral("编辑器"));
    // The program's name equals the untranslated name but for case: it is there once.
    EXPECT_EQ(snapshot.records.at(0).searchNames, QStringList{QStringLiteral("Editor")});
    for (int i = 0; i < 9; ++i) {
        const LaunchpadAppRecord& record = snapshot.records.at(1 + i);
        EXPECT_EQ(record.name, QStringLiteral("Package %1").arg(i));
        EXPECT_EQ(record.category.id, QStringLiteral("developer-tools"));
        // Put in place together: the birth time (where the file system keeps one) does not count.
        EXPECT_EQ(record.installedAt, scanBase.addDays(-10 - i)) << i;
    }
}

// A scan that follows the one before reads only the entries written since, whatever way each was
// written (a new file, one rewritten in place, one that went), and comes to the records and
// signature a full scan of the same folders makes.
TEST(ApplicationCatalogScan, AFollowingScanReadsOnlyTheEntriesWrittenSinceAndMatchesAFullScan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("applications"));
    QDir().mkpath(root);
    const auto write = [&root](const QString& name, const QByteArray& title, const QDateTime& modified) {
        QFile file(root + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + title + "\nExec=tool\n");
        file.flush();
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    constexpr int entries = 60;
    for (int i = 0; i < entries; ++i)
        write(QStringLiteral("tool%1.desktop").arg(i), "Tool " + QByteArray::number(i), scanBase.addDays(-i));
    platform::DesktopEntryApplicationCatalogue::Options options;
    options.roots = {root};
    const platform::DesktopEntryApplicationCatalogue source(options);
    const FollowingScan first = scanApplicationCatalog(source, {}, nullptr);
    EXPECT_EQ(first.factsRead, entries);
    EXPECT_EQ(first.snapshot.records.size(), entries);
    const quint64 filesReadBefore = source.index()->filesRead();

    struct Change {
        const char* what;
        std::function<void()> make;
        qsizetype read;        // entries whose facts are read again
        QStringList changedIDs; // the records made anew
        qsizetype records;
    };
    const Change changes[] = {
        {"a new entry", [&] { write(QStringLiteral("fresh.desktop"), "Fresh", scanBase); }, 1, {QStringLiteral("bundle:fresh")}, entries + 1},
        {"one rewritten in place", [&] { write(QStringLiteral("tool7.desktop"), "Tool Seven", scanBase.addSecs(5)); }, 1,
         {QStringLiteral("bundle:tool7")}, entries + 1},
        {"one removed", [&] { ASSERT_TRUE(QFile::remove(root + QStringLiteral("/tool3.desktop"))); }, 0, {}, entries},
        {"nothing", [] {}, 0, {}, entries},
    };
    std::shared_ptr<const CatalogueFactsMemo> memo = first.memo;
    quint64 filesRead = filesReadBefore;
    for (const Change& change : changes) {
        change.make();
        const FollowingScan followed = scanApplicationCatalog(source, {}, memo);
        EXPECT_EQ(followed.factsRead, change.read) << change.what;
        EXPECT_EQ(source.index()->filesRead() - filesRead, quint64(change.read)) << change.what;
        EXPECT_EQ(QStringList(followed.changedIDs.cbegin(), followed.changedIDs.cend()), change.changedIDs) << change.what;
        EXPECT_EQ(followed.snapshot.records.size(), change.records) << change.what;
        // A full scan of the same folders, by a catalogue of its own, comes to the same.
        const platform::DesktopEntryApplicationCatalogue fresh(options);
        const LaunchpadAppCatalogSnapshot full = scanApplicationCatalog(fresh, {});
        EXPECT_EQ(followed.snapshot.records, full.records) << change.what;
        EXPECT_EQ(followed.snapshot.signature, full.signature) << change.what;
        memo = followed.memo;
        filesRead = source.index()->filesRead();
    }
    const auto retitled = std::find_if(first.snapshot.records.cbegin(), first.snapshot.records.cend(),
                                       [](const LaunchpadAppRecord& record) { return record.id == QStringLiteral("bundle:tool7"); });
    ASSERT_NE(retitled, first.snapshot.records.cend());
    EXPECT_EQ(retitled->name, QStringLiteral("Tool 7"));
    EXPECT_TRUE(memo->byPath.contains(root + QStringLiteral("/tool7.desktop")));
    EXPECT_FALSE(memo->byPath.contains(root + QStringLiteral("/tool3.desktop")));
}

} // namespace
} // namespace quaymark
