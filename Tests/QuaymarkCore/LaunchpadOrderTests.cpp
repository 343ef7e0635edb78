#include "Ordering/LaunchpadOrder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using LaunchpadOrder::Entry;

namespace {

Entry app(const char* id, std::optional<QString> bundle, const char* path, const char* name)
{
    return {QString::fromUtf8(id), std::move(bundle), QString::fromUtf8(path), QString::fromUtf8(name)};
}

const Entry kSafari = app("safari", QStringLiteral("com.apple.Safari"), "/Applications/Safari.app", "Safari");
const Entry kAppStore = app("store", QStringLiteral("com.apple.AppStore"), "/System/Applications/App Store.app", "App Store");
const Entry kEditor = app("editor", QStringLiteral("com.maker.Editor"), "/Applications/Editor.app", "Editor");
const Entry kDiskUtility = app("disk", QStringLiteral("com.apple.DiskUtility"),
                               "/System/Applications/Utilities/Disk Utility.app", "Disk Utility");
const Entry kChess = app("chess", QStringLiteral("com.apple.Chess"), "/System/Applications/Chess.app", "Chess");

TEST(LaunchpadOrder, TiersThenPriorityThenName)
{
    EXPECT_EQ(LaunchpadOrder::defaultOrder({kSafari, kEditor, kDiskUtility, kAppStore}),
              QStringList({"store", "safari", "disk", "editor"}));
    // A system application outside the list: after the listed ones, before every utility.
    EXPECT_EQ(LaunchpadOrder::defaultOrder({kDiskUtility, kEditor, kChess, kSafari}),
              QStringList({"safari", "chess", "disk", "editor"}));
    // A listed application is tier 0 even inside a utilities folder.
    const Entry listedUtility = app("maps", QStringLiteral("com.apple.Maps"), "/Applications/Utilities/Maps.app", "Maps");
    EXPECT_EQ(LaunchpadOrder::defaultOrder({kDiskUtility, listedUtility}), QStringList({"maps", "disk"}));
}

TEST(LaunchpadOrder, TierOfApplicationsWithoutBundleIdentifier)
{
    const Entry utility = app("u", std::nullopt, "/Applications/Utilities/Tool.app", "Tool");
    const Entry elsewhere = app("e", std::nullopt, "/Users/u/Apps/Tool.app", "Tool");
    const Entry apple = app("a", QStringLiteral("com.apple.Thing"), "/Users/u/Apps/Zed.app", "Zed");
    EXPECT_EQ(LaunchpadOrder::defaultOrder({elsewhere, utility, apple}), QStringList({"a", "u", "e"}));
}

TEST(LaunchpadOrder, NamesCompareLikeTheFinderThenById)
{
    const Entry ten = app("ten", std::nullopt, "/Applications/Tool 10.app", "Tool 10");
    const Entry nine = app("nine", std::nullopt, "/Applications/Tool 9.app", "Tool 9");
    EXPECT_EQ(LaunchpadOrder::defaultOrder({ten, nine}), QStringList({"nine", "ten"}));

    const Entry upper = app("b-id", std::nullopt, "/Applications/ALPHA.app", "ALPHA");
    const Entry lower = app("a-id", std::nullopt, "/Applications/alpha.app", "alpha");
    EXPECT_EQ(LaunchpadOrder::defaultOrder({upper, lower}), QStringList({"a-id", "b-id"}));

    // Entries that compare equal in every way keep their input order.
    const Entry twin = app("same", std::nullopt, "/Applications/X.app", "X");
    const Entry twinCopy = app("same", std::nullopt, "/Applications/Other/X.app", "X");
    EXPECT_EQ(LaunchpadOrder::defaultOrder({twin, twinCopy}), QStringList({"same", "same"}));
}

TEST(LaunchpadOrder, ResolveKeepsTheSavedOrderAndAppendsTheRest)
{
    const QList<Entry> entries{kSafari, kEditor, kDiskUtility, kAppStore};
    const QStringList defaults = LaunchpadOrder::defaultOrder(entries);
    EXPECT_EQ(LaunchpadOrder::resolve(std::nullopt, entries), defaults);
    EXPECT_EQ(LaunchpadOrder::resolve(QStringList(), entries), defaults);
    EXPECT_EQ(LaunchpadOrder::resolve(QStringList({"editor", "removed", "disk", "editor"}), entries),
              QStringList({"editor", "disk", "store", "safari"}));
    EXPECT_TRUE(LaunchpadOrder::resolve(QStringList({"editor"}), {}).isEmpty());
}

} // namespace
