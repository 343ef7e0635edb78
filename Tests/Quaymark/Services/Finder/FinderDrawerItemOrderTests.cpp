#include "Services/Finder/FinderDrawerItemOrder.hpp"

#include "Services/Finder/FinderDrawerFileSections.hpp"
#include "Services/Finder/FinderDrawerSortModeSettings.hpp"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace quaymark {
namespace item_order_tests {

using Mode = FinderDrawerSortMode;

const QDateTime kNoon(QDate(2026, 5, 10), QTime(12, 0), QTimeZone::utc());

FinderDrawerFileItem orderItem(const QString& name)
{
    FinderDrawerFileItem item;
    item.name = name;
    item.url = QUrl::fromLocalFile(QStringLiteral("/f/") + name);
    item.id = item.url.toLocalFile();
    return item;
}

QStringList names(const QList<FinderDrawerFileItem>& items)
{
    QStringList out;
    for (const FinderDrawerFileItem& item : items)
        out.append(item.name);
    return out;
}

TEST(FinderDrawerItemOrder, AFolderTakesTheExplicitChoiceThenTheDockThenTheDownloadsDefault)
{
    struct Case {
        const char* name;
        QHash<QString, QString> explicitModes;
        QHash<QString, Mode> dock;
        QString key;
        Mode expected;
    };
    const QString downloads = QStringLiteral("/home/u/Downloads");
    const Case cases[] = {
        {"Downloads sorts by date added", {}, {}, downloads, Mode::added},
        {"None chosen for Downloads wins over the default", {{downloads, "none"}}, {}, downloads, Mode::none},
        {"None chosen wins over a Dock stack", {{"/d", "none"}}, {{"/d", Mode::modified}}, "/d", Mode::none},
        {"a Dock stack sorts its folder", {}, {{"/d", Mode::modified}}, "/d", Mode::modified},
        {"a Dock stack of Downloads beats the default", {}, {{downloads, Mode::name}}, downloads, Mode::name},
        {"an unknown stored value is ignored", {{"/d", "byColour"}}, {{"/d", Mode::kind}}, "/d", Mode::kind},
        {"a stored value is case-sensitive", {{"/d", "Name"}}, {}, "/d", Mode::none},
        {"an explicit choice", {{"/d", "size"}}, {{"/d", Mode::kind}}, "/d", Mode::size},
        {"another folder's choice does not count", {{"/e", "size"}}, {}, "/d", Mode::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerSortModeSettings::resolve(c.key, c.explicitModes, c.dock, downloads), c.expected) << c.name;
    EXPECT_EQ(FinderDrawerSortModeSettings::resolve(QString(), {}, {}, QString()), Mode::none) << "no Downloads folder known";
}

TEST(FinderDrawerItemOrder, TheSameFolderReachedThroughDotSegmentsHasOneKey)
{
    EXPECT_EQ(FinderDrawerSortModeSettings::folderKey(QUrl::fromLocalFile("/home/u/./Projects/../Projects/")),
              FinderDrawerSortModeSettings::folderKey(QUrl::fromLocalFile("/home/u/Projects")));
}

TEST(FinderDrawerItemOrder, TheStoredChoicesDecodeOnlyAsAnObjectOfTexts)
{
    struct Case {
        const char* json;
        QHash<QString, QString> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"not json", {}},
        {R"(["/a","name"])", {}},
        {R"({"/a":"name","/b":3})", {}},
        {R"({"/a":"name","/b":"bogus"})", {{"/a", "name"}, {"/b", "bogus"}}},
        {R"({"/a":"none"})", {{"/a", "none"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerSortModeSettings::decodedModes(QString::fromUtf8(c.json)), c.expected) << c.json;
    const QHash<QString, QString> modes{{"/a b/\"c\"", "kind"}, {"/文件", "size"}};
    EXPECT_EQ(FinderDrawerSortModeSettings::decodedModes(FinderDrawerSortModeSettings::encodedModes(modes)), modes);
}

TEST(FinderDrawerItemOrder, TheDockStacksGiveTheirArrangementsAndTheLaterStackWins)
{
    const QByteArray preferences = R"({"persistent-others": [
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Work/"}, "arrangement": 3}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Zero"}, "arrangement": 0}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Six"}, "arrangement": 6}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Half"}, "arrangement": 2.5}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Huge"}, "arrangement": 1e24}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Tiny"}, "arrangement": -1e300}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Text"}, "arrangement": "1"}},
        {"tile-data": {"file-data": {"_CFURLString": "https://example.com/x"}, "arrangement": 1}},
        {"tile-data": {"file-data": {"_CFURLString": 7}, "arrangement": 1}},
        {"tile-data": {"arrangement": 1}},
        {"file-data": {"_CFURLString": "file:///home/u/NoTile"}, "arrangement": 1},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Both"}, "arrangement": 1}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/./Both"}, "arrangement": 2}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Kinds"}, "arrangement": 5}},
        {"tile-data": {"file-data": {"_CFURLString": "file:///home/u/Made"}, "arrangement": 4}}
    ]})";
    const QHash<QString, Mode> expected{{"/home/u/Work", Mode::modified},
                                        {"/home/u/Both", Mode::added},
                                        {"/home/u/Kinds", Mode::kind},
                                        {"/home/u/Made", Mode::created}};
    EXPECT_EQ(FinderDrawerSortModeSettings::dockSortModes(preferences), expected);
}

TEST(FinderDrawerItemOrder, DockPreferencesOfAnotherShapeGiveNothing)
{
    for (const char* text : {"", "[]", R"({"persistent-others": {}})", R"({"persistent-apps": []})",
                             R"({"persistent-others": [1, {"tile-data": {"file-data": {"_CFURLString": "file:///a"}, "arrangement": 1}}]})"})
        EXPECT_TRUE(FinderDrawerSortModeSettings::dockSortModes(QByteArray(text)).isEmpty()) << text;
}

// Each bound of the stored choices and the Dock's stacks holds at its value and cuts one past it.
TEST(FinderDrawerItemOrder, StoredChoicesAndDockStacksAreReadUpToTheirBounds)
{
    namespace Settings = FinderDrawerSortModeSettings;
    const auto storedModes = [](qsizetype count) {
        QHash<QString, QString> modes;
        for (qsizetype i = 0; i < count; ++i)
            modes.insert(QStringLiteral("/f%1").arg(i), QStringLiteral("name"));
        return Settings::encodedModes(modes);
    };
    EXPECT_EQ(Settings::decodedModes(storedModes(Settings::kMaximumStoredModes)).size(), Settings::kMaximumStoredModes);
    EXPECT_EQ(Settings::decodedModes(storedModes(Settings::kMaximumStoredModes + 1)).size(), Settings::kMaximumStoredModes);

    // Blank space after the object brings a text to the length wanted.
    const QString one = QStringLiteral(R"({"/a":"name"})");
    const auto padded = [](const QString& text, qsizetype length) { return text + QString(length - text.size(), u' '); };
    EXPECT_EQ(Settings::decodedModes(padded(one, Settings::kMaximumStoredBytes)).size(), 1);
    EXPECT_TRUE(Settings::decodedModes(padded(one, Settings::kMaximumStoredBytes + 1)).isEmpty());

    const auto dock = [](qsizetype stacks) {
        QByteArray records;
        for (qsizetype i = 0; i < stacks; ++i)
            records += (i ? "," : "") + QByteArray(R"({"tile-data": {"file-data": {"_CFURLString": "file:///s)")
                       + QByteArray::number(i) + R"("}, "arrangement": 3}})";
        return QByteArray(R"({"persistent-others": [)") + records + "]}";
    };
    EXPECT_EQ(Settings::dockSortModes(dock(Settings::kMaximumDockStacks)).size(), Settings::kMaximumDockStacks);
    const auto pastBound = Settings::dockSortModes(dock(Settings::kMaximumDockStacks + 1));
    EXPECT_EQ(pastBound.size(), Settings::kMaximumDockStacks);
    EXPECT_FALSE(pastBound.contains(QStringLiteral("/s%1").arg(Settings::kMaximumDockStacks)));
    const QByteArray oneStack = dock(1);
    EXPECT_EQ(Settings::dockSortModes(oneStack + QByteArray(Settings::kMaximumStoredBytes - oneStack.size(), ' ')).size(), 1);
    EXPECT_TRUE(Settings::dockSortModes(oneStack + QByteArray(Settings::kMaximumStoredBytes + 1 - oneStack.size(), ' ')).isEmpty());
}

TEST(FinderDrawerItemOrder, TheDownloadsFolderIsWhereUserDirsPutsItElseHomeDownloads)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.path() + "/.config";
    EXPECT_EQ(FinderDrawerItemOrder::downloadsFolderPath(home.path(), config), home.path() + "/Downloads");
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOWNLOAD_DIR=\"$HOME/Incoming/./\"\n");
    dirs.close();
    EXPECT_EQ(FinderDrawerItemOrder::downloadsFolderPath(home.path(), config), home.path() + "/Incoming");
}

TEST(FinderDrawerItemOrder, NamesCompareByNumberAndIgnoreLetterCase)
{
    QList<FinderDrawerFileItem> items{orderItem("File 10"), orderItem("file 2"), orderItem("Beta"), orderItem("alpha")};
    EXPECT_EQ(names(FinderDrawerItemOrder::sorted(items, Mode::name)), QStringList({"alpha", "Beta", "file 2", "File 10"}));
    EXPECT_EQ(names(FinderDrawerItemOrder::sorted(items, Mode::none)), names(items)) << "None keeps the listing order";
}

TEST(FinderDrawerItemOrder, EachModeOrdersByItsKeyThenByName)
{
    auto kindItem = [](const char* name, const char* kind) {
        FinderDrawerFileItem item = orderItem(name);
        item.kind = kind;
        return item;
    };
    auto tagItem = [](const char* name, QStringList tags) {
        FinderDrawerFileItem item = orderItem(name);
        item.tagNames = tags;
        return item;
    };
    auto sizeItem = [](const char* name, std::optional<qint64> size) {
        FinderDrawerFileItem item = orderItem(name);
        item.fileSize = size;
        return item;
    };
    auto dateItem = [](const char* name, std::optional<int> daysAgo) {
        FinderDrawerFileItem item = orderItem(name);
        if (daysAgo)
            item.modifiedAt = kNoon.addDays(-*daysAgo);
        return item;
    };
    struct Case {
        const char* name;
        Mode mode;
        QList<FinderDrawerFileItem> items;
        QStringList expected;
    };
    const Case cases[] = {
        {"kinds trimmed alike sort by name", Mode::kind,
         {kindItem("b", " Text "), kindItem("a 10", "Text"), kindItem("c", "Image"), kindItem("a 9", "Text\n")},
         {"c", "a 9", "a 10", "b"}},
        {"extensions, none first", Mode::application,
         {orderItem("z.txt"), orderItem("y.PDF"), orderItem("x"), orderItem("w.pdf"), orderItem(".hidden")},
         {".hidden", "x", "w.pdf", "y.PDF", "z.txt"}},
        {"untagged first, then the joined tags", Mode::tags,
         {tagItem("t3", {"Work"}), tagItem("t1", {}), tagItem("t2", {"Home", "Work"}), tagItem("t0", {" "})},
         {"t0", "t1", "t2", "t3"}},
        {"largest first, sizeless last by name", Mode::size,
         {sizeItem("s1", 10), sizeItem("none b", std::nullopt), sizeItem("s2", 500), sizeItem("none a", std::nullopt),
          sizeItem("same b", 10), sizeItem("neg", -4)},
         {"s2", "s1", "same b", "neg", "none a", "none b"}},
        {"newest first, undated last by name, ties by name", Mode::modified,
         {dateItem("old", 40), dateItem("undated 10", std::nullopt), dateItem("new", 0), dateItem("undated 9", std::nullopt),
          dateItem("tie b", 3), dateItem("tie a", 3)},
         {"new", "tie a", "tie b", "old", "undated 9", "undated 10"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(FinderDrawerItemOrder::sorted(c.items, c.mode)), c.expected) << c.name;
}

TEST(FinderDrawerItemOrder, TheDateModesReadTheirOwnDates)
{
    struct Case {
        Mode mode;
        std::optional<QDateTime> FinderDrawerFileItem::*date;
    };
    const Case cases[] = {{Mode::lastOpened, &FinderDrawerFileItem::lastOpenedAt},
                          {Mode::added, &FinderDrawerFileItem::addedAt},
                          {Mode::modified, &FinderDrawerFileItem::modifiedAt},
                          {Mode::created, &FinderDrawerFileItem::createdAt}};
    for (const Case& c : cases) {
        QList<FinderDrawerFileItem> items{orderItem("older"), orderItem("newer"), orderItem("undated")};
        for (const Case& other : cases) {
            // Every other date says the opposite order.
            items[0].*other.date = kNoon.addDays(other.mode == c.mode ? -2 : 2);
            items[1].*other.date = kNoon.addDays(other.mode == c.mode ? -1 : -5);
            items[2].*other.date = other.mode == c.mode ? std::nullopt : std::optional<QDateTime>(kNoon.addDays(9));
        }
        EXPECT_EQ(names(FinderDrawerItemOrder::sorted(items, c.mode)), QStringList({"newer", "older", "undated"}))
            << FinderDrawerSortModes::identifier(c.mode).toStdString();
    }
}

TEST(FinderDrawerItemOrder, EveryModeGivesOneOrderWhateverTheListingOrder)
{
    QList<FinderDrawerFileItem> items;
    const char* kinds[] = {"Text", "text", " Image", "Image ", ""};
    for (int i = 0; i < 60; ++i) {
        FinderDrawerFileItem item = orderItem(QStringLiteral("Item %1.%2").arg(i % 13).arg(i % 3 == 0 ? "pdf" : i % 3 == 1 ? "PDF" : "txt"));
        item.name += QString::number(i);
        item.kind = QString::fromUtf8(kinds[i % 5]);
        if (i % 4)
            item.fileSize = (i % 7) * 100;
        if (i % 5)
            item.modifiedAt = kNoon.addDays(-(i % 6));
        if (i % 2)
            item.tagNames = {i % 3 ? "Red" : "red", "Work"};
        items.append(item);
    }
    std::mt19937 random(7);
    for (Mode mode : FinderDrawerSortModes::allCases) {
        if (mode == Mode::none)
            continue;
        const QStringList first = names(FinderDrawerItemOrder::sorted(items, mode));
        for (int round = 0; round < 5; ++round) {
            QList<FinderDrawerFileItem> shuffled = items;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            EXPECT_EQ(names(FinderDrawerItemOrder::sorted(shuffled, mode)), first) << FinderDrawerSortModes::identifier(mode).toStdString();
        }
    }
}

// A list large enough to be collated and sorted in runs side by side gives the order of a plain
// stable sort by the mode's key, then the collated name; equal names keep the list's order.
TEST(FinderDrawerItemOrder, ALargeListSortsAsOnePlainStableSort)
{
    QList<FinderDrawerFileItem> items;
    const char* kinds[] = {"PDF document", "pdf document", "Folder", " Image", ""};
    for (int i = 0; i < 5000; ++i) {
        const int n = (i * 7919) % 1700;
        FinderDrawerFileItem item = orderItem(QStringLiteral("%1 %2.%3").arg(i % 9 ? "File" : "file").arg(n).arg(i % 4 ? "pdf" : "TXT"));
        item.id = QStringLiteral("/f/%1").arg(i);
        item.kind = QString::fromUtf8(kinds[i % 5]);
        if (i % 6)
            item.fileSize = (i * 104729) % 900;
        if (i % 11)
            item.modifiedAt = kNoon.addSecs(-((i * 6151) % 4000));
        if (i % 3)
            item.tagNames = {i % 2 ? "Red" : "red"};
        items.append(item);
    }
    const QCollator collator = FinderDrawerItemOrder::makeCollator();
    const auto numberOf = [](const FinderDrawerFileItem& item, Mode mode) -> std::optional<qint64> {
        if (mode == Mode::size)
            return item.fileSize;
        if (mode == Mode::modified && item.modifiedAt)
            return item.modifiedAt->toMSecsSinceEpoch();
        return std::nullopt;
    };
    const auto keyOf = [](const FinderDrawerFileItem& item, Mode mode) {
        if (mode == Mode::kind)
            return item.kind.trimmed();
        if (mode == Mode::tags)
            return item.tagNames.join(u',').trimmed();
        return FinderDrawerItemOrder::pathExtension(item).trimmed();
    };
    for (const Mode mode : {Mode::name, Mode::kind, Mode::application, Mode::tags, Mode::size, Mode::modified}) {
        QList<FinderDrawerFileItem> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [&](const FinderDrawerFileItem& a, const FinderDrawerFileItem& b) {
            if (mode == Mode::size || mode == Mode::modified) {
                const std::optional<qint64> left = numberOf(a, mode), right = numberOf(b, mode);
                if (left.has_value() != right.has_value())
                    return left.has_value();
                if (left && *left != *right)
                    return *left > *right;
            } else if (mode != Mode::name) {
                if (const int byKey = collator.compare(keyOf(a, mode), keyOf(b, mode)))
                    return byKey < 0;
            }
            return collator.compare(a.name, b.name) < 0;
        });
        QStringList expectedIDs, sortedIDs;
        for (const FinderDrawerFileItem& item : expected)
            expectedIDs << item.id;
        for (const FinderDrawerFileItem& item : FinderDrawerItemOrder::sorted(items, mode))
            sortedIDs << item.id;
        EXPECT_EQ(sortedIDs, expectedIDs) << FinderDrawerSortModes::identifier(mode).toStdString();
    }
}

// Many kinds, in runs, in turns and at random, some told apart only by letter case or white space:
// each item goes out under its own kind, in the order of a plain stable sort by kind, then name.
TEST(FinderDrawerItemOrder, ManyKindsInEveryPatternSortAsOnePlainStableSort)
{
    const QCollator collator = FinderDrawerItemOrder::makeCollator();
    std::mt19937 random(5);
    const struct {
        const char* name;
        int kinds;
        std::function<int(int)> kindOf;
    } cases[] = {
        {"in runs", 30, [](int i) { return i / 50; }},
        {"in turns of more kinds than are kept", 30, [](int i) { return i % 30; }},
        {"in turns of fewer", 5, [](int i) { return i % 5; }},
        {"at random", 40, [&random](int) { return int(random() % 40); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FinderDrawerFileItem> items;
        for (int i = 0; i < 1500; ++i) {
            FinderDrawerFileItem item = orderItem(QStringLiteral("File %1").arg((i * 7919) % 700));
            item.id = QStringLiteral("/f/%1").arg(i);
            const int kind = c.kindOf(i) % c.kinds;
            item.kind = (kind % 3 == 0 ? QStringLiteral(" Kind %1") : kind % 3 == 1 ? QStringLiteral("kind %1") : QStringLiteral("Kind %1"))
                            .arg(kind / 3);
            items.append(item);
        }
        QList<FinderDrawerFileItem> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [&](const FinderDrawerFileItem& a, const FinderDrawerFileItem& b) {
            if (const int byKind = collator.compare(a.kind.trimmed(), b.kind.trimmed()))
                return byKind < 0;
            return collator.compare(a.name, b.name) < 0;
        });
        QStringList expectedIDs, sortedIDs;
        for (const FinderDrawerFileItem& item : expected)
            expectedIDs << item.id + u' ' + item.kind;
        for (const FinderDrawerFileItem& item : FinderDrawerItemOrder::sorted(items, Mode::kind))
            sortedIDs << item.id + u' ' + item.kind;
        EXPECT_EQ(sortedIDs, expectedIDs);
    }
}

// Random folders (names of ASCII, accents, Han, digit runs and letter case variants; kinds, tags
// and extensions that differ in case or surrounding white space; repeated sizes and dates, some
// missing) give, in every mode, the order of a plain stable sort by the mode's key, then the
// name, both by collator keys; the sections are those of that order.
TEST(FinderDrawerItemOrder, RandomFoldersSortAsOnePlainStableSortInEveryMode)
{
    const QStringList namePieces{"a", "B", "report", "Report", " ", "-", "_", "0", "07", "12", "9", "é", "É", "年", "报告", "ß", "."};
    const QStringList kinds{"PDF document", "pdf document", " Folder", "Folder", "", "图像", "Émail"};
    const QStringList extensions{"pdf", "PDF", "txt", "", "tar.gz", "é"};
    const QStringList tags{"Red", "red", " Work", "工作", ""};
    const QCollator collator = FinderDrawerItemOrder::makeCollator();
    const auto keyOf = [&](const QString& text) { return collator.sortKey(text); };
    std::mt19937 random(23);
    for (const int count : {0, 1, 2, 37, 1500}) {
        QList<FinderDrawerFileItem> items;
        for (int i = 0; i < count; ++i) {
            QString name;
            for (int p = int(random() % 4); p >= 0; --p)
                name += namePieces[qsizetype(random() % namePieces.size())];
            const QString extension = extensions[qsizetype(random() % extensions.size())];
            FinderDrawerFileItem item = orderItem(extension.isEmpty() ? name : name + u'.' + extension);
            item.id = QStringLiteral("/f/%1").arg(i);
            item.kind = kinds[qsizetype(random() % kinds.size())];
            if (random() % 5)
                item.fileSize = qint64(random() % 40) * 1000;
            if (random() % 6)
                item.modifiedAt = kNoon.addSecs(-qint64(random() % 30) * 3600);
            for (int t = int(random() % 3); t > 0; --t)
                item.tagNames << tags[qsizetype(random() % tags.size())];
            items.append(item);
        }
        const auto modeKey = [](const FinderDrawerFileItem& item, Mode mode) {
            if (mode == Mode::kind)
                return item.kind.trimmed();
            if (mode == Mode::tags)
                return item.tagNames.join(u',').trimmed();
            return FinderDrawerItemOrder::pathExtension(item).trimmed();
        };
        for (const Mode mode : FinderDrawerSortModes::allCases) {
            if (mode == Mode::none)
                continue;
            QList<FinderDrawerFileItem> expected = items;
            std::stable_sort(expected.begin(), expected.end(), [&](const FinderDrawerFileItem& a, const FinderDrawerFileItem& b) {
                std::optional<qint64> left, right;
                if (mode == Mode::size) {
                    left = a.fileSize;
                    right = b.fileSize;
                } else if (mode == Mode::modified) {
                    left = a.modifiedAt ? std::optional<qint64>(a.modifiedAt->toMSecsSinceEpoch()) : std::nullopt;
                    right = b.modifiedAt ? std::optional<qint64>(b.modifiedAt->toMSecsSinceEpoch()) : std::nullopt;
                } else if (mode == Mode::kind || mode == Mode::application || mode == Mode::tags) {
                    if (const int byKey = keyOf(modeKey(a, mode)).compare(keyOf(modeKey(b, mode))))
                        return byKey < 0;
                }
                if (left.has_value() != right.has_value())
                    return left.has_value();
                if (left && *left != *right)
                    return *left > *right;
                return keyOf(a.name).compare(keyOf(b.name)) < 0;
            });
            const QList<FinderDrawerFileItem> sorted = FinderDrawerItemOrder::sorted(items, mode);
            QStringList expectedIDs, sortedIDs;
            for (const FinderDrawerFileItem& item : expected)
                expectedIDs << item.id;
            for (const FinderDrawerFileItem& item : sorted)
                sortedIDs << item.id;
            EXPECT_EQ(sortedIDs, expectedIDs) << FinderDrawerSortModes::identifier(mode).toStdString() << ", " << count << " items";
            FinderDrawerFileSections::DateContext context;
            context.now = kNoon;
            context.zone = QTimeZone::utc();
            EXPECT_EQ(FinderDrawerFileSections::sortedSections(items, mode, context), FinderDrawerFileSections::sections(sorted, mode, context))
                << FinderDrawerSortModes::identifier(mode).toStdString() << ", " << count << " items";
        }
    }
}

} // namespace item_order_tests
} // namespace quaymark
