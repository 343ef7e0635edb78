#include "Views/AppUninstall/AppUninstallConfirmationModel.hpp"

#include "Quaymark/Views/AppUninstall/AppUninstallTestItems.hpp"
#include "Services/Finder/FinderDrawerPreviewText.hpp"

#include <gtest/gtest.h>

#include <QSet>

using namespace quaymark;

namespace {

using Screen = AppUninstallConfirmationModel::Screen;

QSet<QString> ids(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QString::fromUtf8(name));
    return set;
}

AppUninstallScanUpdate uninstallUpdate(QList<AppUninstallItem> items, bool finished = false)
{
    AppUninstallScanUpdate update;
    update.items = std::move(items);
    update.status = finished ? QStringLiteral("Scan Complete") : QStringLiteral("Searched by identifier");
    update.isFinished = finished;
    return update;
}

AppUninstallFailure uninstallFailure(const QString& path, const QString& message = QStringLiteral("in use"))
{
    AppUninstallFailure failure;
    failure.id = path;
    failure.path = path;
    failure.message = message;
    return failure;
}

class AppUninstallConfirmationModelTest : public ::testing::Test {
protected:
    QSet<QString> present; // paths that still exist on "disk"
    AppUninstallConfirmationModel model{[this](const QString& path) { return present.contains(path); }};
};

TEST_F(AppUninstallConfirmationModelTest, StartsScanningBeforeAnyUpdate)
{
    EXPECT_TRUE(model.isScanning());
    EXPECT_EQ(model.screen(), Screen::scanning);
    EXPECT_EQ(model.headerSizeText(), QStringLiteral("Scanning"));
    EXPECT_EQ(model.scanStatus(), QStringLiteral("Preparing to Scan"));
    EXPECT_FALSE(model.canMoveToTrash());
}

TEST_F(AppUninstallConfirmationModelTest, TheUsersChoicesSurviveUpdatesWhileTheItemStaysListed)
{
    const AppUninstallItem a = uninstallTestItem("/h/.config/a");
    const AppUninstallItem b = uninstallTestItem("/h/.cache/b", AppUninstallRisk::possible);
    const AppUninstallItem c = uninstallTestItem("/h/.local/share/c");
    const AppUninstallItem bCertain = uninstallTestItem("/h/.cache/b");

    model.applyScanUpdate(uninstallUpdate({a, b}));
    EXPECT_EQ(model.selectedIDs(), ids({"/h/.config/a"})) << "certain items are chosen by default";
    EXPECT_EQ(model.screen(), Screen::list) << "items show while the scan runs";
    EXPECT_FALSE(model.canMoveToTrash()) << "until the finished update";
    EXPECT_FALSE(model.canToggleAll());

    model.toggleSelection(a.id); // unchecked though chosen by default
    model.toggleSelection(b.id); // checked though not chosen by default
    struct Step {
        const char* what;
        QList<AppUninstallItem> items;
        bool finished;
        QSet<QString> selected;
    };
    const Step steps[] = {
        {"a new item follows its default, overridden ones keep the user's choice", {a, b, c}, false,
         ids({"/h/.cache/b", "/h/.local/share/c"})},
        {"an override holds even when the item's default changes", {a, bCertain, c}, false, ids({"/h/.cache/b", "/h/.local/share/c"})},
        {"an item that leaves loses its selection", {bCertain, c}, false, ids({"/h/.cache/b", "/h/.local/share/c"})},
        {"an item that comes back takes its default again", {a, bCertain, c}, true,
         ids({"/h/.config/a", "/h/.cache/b", "/h/.local/share/c"})},
    };
    for (const Step& step : steps) {
        model.applyScanUpdate(uninstallUpdate(step.items, step.finished));
        EXPECT_EQ(model.selectedIDs(), step.selected) << step.what;
        EXPECT_EQ(model.items().size(), step.items.size()) << step.what;
    }
    EXPECT_FALSE(model.isScanning()) << "only the finished update ends the scan";
    EXPECT_TRUE(model.canMoveToTrash());
}

TEST_F(AppUninstallConfirmationModelTest, AnUnfinishedUpdateNeverEndsTheScanAndAnEmptyFinishedOneIsEmpty)
{
    model.applyScanUpdate(uninstallUpdate({}));
    EXPECT_TRUE(model.isScanning());
    EXPECT_EQ(model.screen(), Screen::scanning);
    model.applyScanUpdate(uninstallUpdate({}, true));
    EXPECT_EQ(model.screen(), Screen::empty);
    EXPECT_FALSE(model.canMoveToTrash()) << "nothing is selected";
}

TEST_F(AppUninstallConfirmationModelTest, ScanAgainStartsFromNothingUnderANewToken)
{
    model.applyScanUpdate(uninstallUpdate({uninstallTestItem("/h/a")}, true));
    model.itemFinished(uninstallTestItem("/h/a"), uninstallFailure("/h/a"));
    const QUuid before = model.scanToken();
    model.rescan();
    EXPECT_NE(model.scanToken(), before);
    EXPECT_TRUE(model.isScanning());
    EXPECT_TRUE(model.items().isEmpty());
    EXPECT_TRUE(model.selectedIDs().isEmpty());
    EXPECT_TRUE(model.failures().isEmpty());
    EXPECT_EQ(model.scanStatus(), QStringLiteral("Preparing to Scan"));
}

TEST_F(AppUninstallConfirmationModelTest, SelectAllClearsAFullSelectionAndOtherwiseSelectsEverything)
{
    model.applyScanUpdate(uninstallUpdate({uninstallTestItem("/h/a"), uninstallTestItem("/h/b", AppUninstallRisk::possible)}, true));
    EXPECT_FALSE(model.isAllSelected());
    model.toggleAllSelection();
    EXPECT_EQ(model.selectedIDs(), ids({"/h/a", "/h/b"}));
    EXPECT_TRUE(model.isAllSelected());
    model.toggleAllSelection();
    EXPECT_TRUE(model.selectedIDs().isEmpty());
    model.toggleAllSelection();
    EXPECT_TRUE(model.isAllSelected()) << "from nothing selected, all";
}

TEST_F(AppUninstallConfirmationModelTest, TheHeaderShowsTheSelectionsSizeOrUnknownAndCountsBothRisks)
{
    model.applyScanUpdate(uninstallUpdate({uninstallTestItem("/h/a", AppUninstallRisk::certain, 1500),
                                           uninstallTestItem("/h/b", AppUninstallRisk::certain, 2500),
                                           uninstallTestItem("/h/c", AppUninstallRisk::possible, std::nullopt)},
                                          true));
    EXPECT_EQ(model.certainCount(), 2);
    EXPECT_EQ(model.possibleCount(), 1);
    EXPECT_EQ(model.headerSizeText(), FinderDrawerPreviewText::byteCountText(4000));
    model.toggleSelection(QStringLiteral("/h/c"));
    EXPECT_EQ(model.headerSizeText(), QStringLiteral("Unknown Size")) << "a selected item without a size";
    ASSERT_TRUE(model.isAllSelected());
    model.toggleAllSelection();
    ASSERT_TRUE(model.selectedIDs().isEmpty());
    EXPECT_EQ(model.headerSizeText(), FinderDrawerPreviewText::byteCountText(0)) << "an empty selection is zero bytes, not unknown";
    EXPECT_EQ(AppUninstallConfirmationModel::byteTotal({}), 0);
}

TEST_F(AppUninstallConfirmationModelTest, EachHandledTargetCountsAndLeavesTheListWithWhatIsInsideIt)
{
    model.applyScanUpdate(uninstallUpdate({uninstallTestItem("/h/app"), uninstallTestItem("/h/app/cache"),
                                           uninstallTestItem("/h/apple"), uninstallTestItem("/h/other")},
                                          true));
    model.beginRun();
    EXPECT_EQ(model.screen(), Screen::deleting);
    EXPECT_EQ(model.headerSizeText(), QStringLiteral("Uninstalling"));
    model.itemFinished(uninstallTestItem("/h/app"), std::nullopt);
    EXPECT_EQ(model.deletingCompletedCount(), 1);
    QStringList left;
    for (const AppUninstallItem& item : model.items())
        left << item.id;
    EXPECT_EQ(left, (QStringList{"/h/apple", "/h/other"})) << "the folder and what it holds, not a sibling sharing its prefix";
    model.itemFinished(uninstallTestItem("/h/other"), uninstallFailure("/h/other", "first"));
    model.itemFinished(uninstallTestItem("/h/other"), uninstallFailure("/h/other", "second"));
    ASSERT_EQ(model.failures().size(), 1) << "one failure per item";
    EXPECT_EQ(model.failureMessage(QStringLiteral("/h/other")), QStringLiteral("second"));
    EXPECT_EQ(model.deletingCompletedCount(), 3);
}

TEST_F(AppUninstallConfirmationModelTest, ARunWithFailuresDropsOnlyItemsThatAreGone)
{
    // A selected folder whose move failed, a selected item inside it (never moved: left to the
    // folder), and a selected item someone else removed meanwhile.
    model.applyScanUpdate(uninstallUpdate({uninstallTestItem("/h/data"), uninstallTestItem("/h/data/inner"),
                                           uninstallTestItem("/h/gone"), uninstallTestItem("/h/maybe", AppUninstallRisk::possible)},
                                          true));
    model.toggleSelection(QStringLiteral("/h/maybe"));
    present = {QStringLiteral("/h/data"), QStringLiteral("/h/data/inner"), QStringLiteral("/h/maybe")};
    model.beginRun();
    model.itemFinished(uninstallTestItem("/h/data"), uninstallFailure("/h/data"));
    model.endRun({uninstallFailure("/h/data")});
    QStringList left;
    for (const AppUninstallItem& item : model.items())
        left << item.id;
    EXPECT_EQ(left, (QStringList{"/h/data", "/h/data/inner", "/h/maybe"})) << "the inner item was never moved and stays listed";
    EXPECT_EQ(model.selectedIDs(), ids({"/h/data", "/h/data/inner"})) << "selected again by their defaults";
    EXPECT_EQ(model.failureMessage(QStringLiteral("/h/data")), QStringLiteral("in use"));
    EXPECT_FALSE(model.isDeleting());
    EXPECT_EQ(model.screen(), Screen::list);
    EXPECT_FALSE(model.didCompleteDeletion());
}

TEST_F(AppUninstallConfirmationModelTest, ARunWithoutFailuresCompletesAndAStoppedRunChangesNothingElse)
{
    model.applyScanUpdate(uninstallUpdate({uninstallTestItem("/h/a"), uninstallTestItem("/h/b")}, true));
    model.beginRun();
    model.itemFinished(uninstallTestItem("/h/a"), std::nullopt);
    model.stopRun();
    EXPECT_EQ(model.screen(), Screen::list);
    EXPECT_EQ(model.selectedIDs(), ids({"/h/b"})) << "handled items stay removed, the rest as they were";

    model.beginRun();
    model.itemFinished(uninstallTestItem("/h/b"), std::nullopt);
    model.endRun({});
    EXPECT_TRUE(model.didCompleteDeletion());
    EXPECT_EQ(model.screen(), Screen::complete);
    EXPECT_EQ(model.headerSizeText(), QStringLiteral("Uninstall Complete"));
}

} // namespace

namespace {

TEST(AppUninstallConfirmationModelRemoveCommand, OnlyAPackageManagedApplicationShowsItsRemoveCommand)
{
    struct Case {
        const char* what;
        AppUninstallInstallKind kind;
        QStringList command;
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"dpkg", AppUninstallInstallKind::dpkg, {"pkexec", "apt-get", "remove", "slack-desktop"}, "pkexec apt-get remove slack-desktop"},
        {"an argument with a blank is quoted", AppUninstallInstallKind::flatpak, {"flatpak", "uninstall", "My App"},
         "flatpak uninstall 'My App'"},
        {"an AppImage is moved, not removed", AppUninstallInstallKind::appImage, {"rm", "x"}, std::nullopt},
        {"no command known", AppUninstallInstallKind::snap, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        AppUninstallConfirmationModel model([](const QString&) { return true; });
        EXPECT_EQ(model.removeCommandText(), std::nullopt) << "nothing before the entry is read";
        AppUninstallTarget target;
        target.installKind = c.kind;
        target.removeCommand = c.command;
        AppUninstallScanUpdate update;
        update.target = target;
        model.applyScanUpdate(update);
        EXPECT_EQ(model.removeCommandText(), c.shown) << c.what;
        model.rescan();
        EXPECT_EQ(model.removeCommandText(), std::nullopt) << "a new scan reads the entry again";
    }
}

} // namespace
