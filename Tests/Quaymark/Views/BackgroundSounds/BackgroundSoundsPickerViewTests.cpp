// The picker's view over a store on a temporary folder: its grid, the selection mark, the download
// prompt, the error line, the font sizes and the Return key.

#include "Quaymark/Services/BackgroundSounds/BackgroundSoundsFixture.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/BackgroundSounds/BackgroundSoundCard.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerView.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace quaymark {
namespace {

using testing::SoundAssetFolders;

class BackgroundSoundsPickerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"PinkNoise", "Ocean", "Rain", "Fire"})
            folders.addSound(SoundAssetFolders::system, QString::fromLatin1(name), 2);
        folders.writeCatalogue(testing::catalogue({{"Babble", 4, 1000, 1}, {"Rain", 2, 10, 1}}));
        store = std::make_shared<BackgroundSoundsStore>(BackgroundSoundsStore::Environment{folders.locations(), preferences, nullptr});
    }

    void TearDown() override
    {
        view.reset();
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
    }

    BackgroundSoundsPickerView& makeView(double fontSize = 13)
    {
        view = std::make_unique<BackgroundSoundsPickerView>(store, fontSize, [this] { ++closes; });
        view->show();
        EXPECT_TRUE(waitUntil([&] { return view->choices().size() == 5; }));
        // Reads the first show started may still land late on a busy machine: let them, so that
        // a click's wait sees its own result.
        SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
        QCoreApplication::processEvents();
        return *view;
    }

    // Clicks the card and waits until the view has taken in the choice's result.
    void click(const QString& id)
    {
        int updates = 0;
        const auto connection = QObject::connect(view.get(), &BackgroundSoundsPickerView::updated, [&] { ++updates; });
        BackgroundSoundCard* card = view->card(id);
        ASSERT_NE(card, nullptr) << id.toStdString();
        QTest::mouseClick(card, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return updates > 0; }));
        QObject::disconnect(connection);
    }

    SoundAssetFolders folders;
    std::shared_ptr<testing::RefusablePreferenceDomains> preferences = std::make_shared<testing::RefusablePreferenceDomains>();
    std::shared_ptr<BackgroundSoundsStore> store;
    std::unique_ptr<BackgroundSoundsPickerView> view;
    int closes = 0;
};

TEST(BackgroundSoundsPickerRowsTest, ChoicesAreCutIntoRowsOfTheColumnCount)
{
    QList<BackgroundSoundChoice> choices;
    for (int n = 0; n < 9; ++n)
        choices.append({QString::number(n), QString::number(n), {}, 0, 0, {}});
    struct Case {
        int count;
        QList<int> rowSizes;
    };
    for (const Case& c : {Case{0, {}}, Case{3, {3}}, Case{4, {4}}, Case{5, {4, 1}}, Case{9, {4, 4, 1}}}) {
        QList<int> sizes;
        const auto rows = BackgroundSoundsPickerView::choiceRows(choices.mid(0, c.count), 4);
        for (const auto& row : rows)
            sizes.append(int(row.size()));
        EXPECT_EQ(sizes, c.rowSizes) << c.count;
        if (!rows.isEmpty()) {
            EXPECT_EQ(rows.last().last().id, QString::number(c.count - 1));
        }
    }
}

TEST_F(BackgroundSoundsPickerViewTest, FiveSoundsMakeTwoRowsOfEquallyWideCards)
{
    makeView();
    const QList<QWidget*> rows = view->rowWidgets();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->findChildren<QWidget*>(QStringLiteral("BackgroundSoundsFiller"), Qt::FindDirectChildrenOnly).size(), 3);
    QCoreApplication::processEvents();
    const int width = view->card("PinkNoise")->width();
    EXPECT_GT(width, 80);
    for (const BackgroundSoundChoice& choice : view->choices())
        EXPECT_EQ(view->card(choice.id)->width(), width) << choice.id.toStdString();
    EXPECT_NE(view->card("Babble")->downloadBadge(), nullptr);
    EXPECT_EQ(view->card("Rain")->downloadBadge(), nullptr);
}

TEST_F(BackgroundSoundsPickerViewTest, AClickSelectsADownloadedSoundAndMovesTheMark)
{
    makeView();
    EXPECT_EQ(view->selectedName(), std::nullopt);
    click("Ocean");
    EXPECT_EQ(view->selectedName(), "Ocean");
    EXPECT_EQ(store->selectedSoundName(), "Ocean");
    EXPECT_TRUE(view->card("Ocean")->isSelected());
    click("Fire");
    EXPECT_FALSE(view->card("Ocean")->isSelected());
    EXPECT_TRUE(view->card("Fire")->isSelected());
    EXPECT_EQ(store->selectedSoundName(), "Fire");
}

TEST_F(BackgroundSoundsPickerViewTest, ASoundNotDownloadedAsksInsteadOfSelecting)
{
    makeView();
    click("Babble");
    ASSERT_TRUE(view->showsDownloadPrompt());
    EXPECT_EQ(preferences->writes, 0) << "never handed to the store";
    auto* cancel = view->downloadPrompt()->findChild<QPushButton*>(QStringLiteral("BackgroundSoundsPromptCancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(waitUntil([&] { return !view->showsDownloadPrompt(); }));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(view->choices().size(), 5);

    click("Babble");
    ASSERT_TRUE(view->showsDownloadPrompt());
    view->downloadPrompt()->findChild<QPushButton*>(QStringLiteral("BackgroundSoundsPromptContinue"))->click();
    EXPECT_EQ(closes, 1) << "the picker closes even though no settings application could open";
}

TEST_F(BackgroundSoundsPickerViewTest, AFailedSelectionShowsItsReasonUntilOneSucceeds)
{
    makeView();
    preferences->refusesWrites = true;
    click("Rain");
    EXPECT_EQ(view->errorMessage(), localizedDescription(BackgroundSoundsError::selectionFailed));
    EXPECT_FALSE(view->errorLabel()->isHidden());
    EXPECT_EQ(view->selectedName(), std::nullopt) << "the mark does not move";

    preferences->refusesWrites = false;
    click("Rain");
    EXPECT_EQ(view->errorMessage(), std::nullopt);
    EXPECT_TRUE(view->errorLabel()->isHidden());
    EXPECT_EQ(view->selectedName(), "Rain");
}

TEST_F(BackgroundSoundsPickerViewTest, ASoundDownloadedMeanwhileLosesItsBadgeWhenTheProgramIsActiveAgain)
{
    makeView();
    ASSERT_NE(view->card("Babble")->downloadBadge(), nullptr);
    folders.addSound(SoundAssetFolders::user, "Babble", 4);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return view->card("Babble") && view->card("Babble")->downloadBadge() == nullptr; }));
    EXPECT_TRUE(view->choices()[4].isInstalled());
}

TEST_F(BackgroundSoundsPickerViewTest, TextSizesFollowThePanelFontSizeWithTheirFloors)
{
    struct Case {
        double panelFontSize;
        double cardAndFooter;
        double errorLine;
    };
    for (const Case& c : {Case{10, 12, 11}, Case{18, 17, 16}}) {
        makeView(c.panelFontSize);
        EXPECT_EQ(view->card("Rain")->titlePointSize(), c.cardAndFooter) << c.panelFontSize;
        EXPECT_NEAR(view->doneButton()->font().pointSizeF(), QuaymarkFont::pointSizeFor(c.cardAndFooter), 0.01) << c.panelFontSize;
        EXPECT_NEAR(view->errorLabel()->font().pointSizeF(), QuaymarkFont::pointSizeFor(c.errorLine), 0.01) << c.panelFontSize;
    }
}

TEST_F(BackgroundSoundsPickerViewTest, ReturnTriggersDone)
{
    makeView();
    view->activateWindow();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(closes, 1);
}

TEST_F(BackgroundSoundsPickerViewTest, HoverFollowsThePointerOnlyWhileItHoldsTheCard)
{
    makeView();
    BackgroundSoundCard* rain = view->card("Rain");
    BackgroundSoundCard* fire = view->card("Fire");
    Q_EMIT rain->hoverEntered("Rain");
    EXPECT_EQ(view->hoveredChoiceID(), "Rain");
    EXPECT_TRUE(rain->isHovered());
    Q_EMIT fire->hoverEntered("Fire");
    Q_EMIT rain->hoverLeft("Rain"); // a late leave of the card left before
    EXPECT_EQ(view->hoveredChoiceID(), "Fire");
    EXPECT_FALSE(rain->isHovered());
    Q_EMIT fire->hoverLeft("Fire");
    EXPECT_EQ(view->hoveredChoiceID(), std::nullopt);
}

} // namespace
} // namespace quaymark
