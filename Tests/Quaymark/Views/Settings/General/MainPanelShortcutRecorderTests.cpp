// The settings' shortcut recorder over a real registrar: a recorded combination is stored in its
// own configuration field and answers at once; removing it stores none; recording what is stored
// changes nothing; the program's placeholder and the focus border follow the field.
#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Support/Settings/ShortcutRecorderField.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace quaymark;
using platform::HotKeyShortcut;
using S = HotKeyShortcut;

namespace main_panel_shortcut_recorder_test {

class MainPanelShortcutRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        mainPanel = new MainPanelShortcutRecorder(QStringLiteral("showMainPanel"), &QuaymarkConfiguration::mainPanelShortcutData,
                                                  store, &hotKeys);
        windowLayout = new MainPanelShortcutRecorder(QStringLiteral("windowLayout"),
                                                     &QuaymarkConfiguration::windowLayoutShortcutData, store, &hotKeys);
        elsewhere = new QWidget;
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(mainPanel);
        layout->addWidget(windowLayout);
        layout->addWidget(elsewhere);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void record(MainPanelShortcutRecorder* recorder, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        recorder->field()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(recorder->field(), key, modifiers);
        QCoreApplication::processEvents();
    }
    std::optional<QByteArray> stored(std::optional<QByteArray> QuaymarkConfiguration::*field) const
    {
        return store.withConfiguration([field](const QuaymarkConfiguration& c) { return c.*field; });
    }

    QTemporaryDir folder;
    QuaymarkConfigurationStore store{folder.filePath(QStringLiteral("configuration.json"))};
    platform::InProcessHotKeys hotKeys;
    QWidget window;
    MainPanelShortcutRecorder* mainPanel = nullptr;
    MainPanelShortcutRecorder* windowLayout = nullptr;
    QWidget* elsewhere = nullptr;
};

TEST_F(MainPanelShortcutRecorderTest, ARecordedShortcutIsStoredInItsOwnFieldAndAnswersAtOnce)
{
    EXPECT_EQ(mainPanel->size(), QSize(130, 34));
    int toggles = 0;
    QObject context;
    hotKeys.setKeyDownAction(QStringLiteral("showMainPanel"), &context, [&] { ++toggles; });

    record(mainPanel, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    const S expected{0x28, S::commandModifier | S::optionModifier};
    EXPECT_EQ(stored(&QuaymarkConfiguration::mainPanelShortcutData),
              QByteArray(R"({"carbonKeyCode":40,"carbonModifiers":2304})"));
    EXPECT_EQ(stored(&QuaymarkConfiguration::windowLayoutShortcutData), std::nullopt) << "the other field stays";
    EXPECT_EQ(hotKeys.shortcut(QStringLiteral("showMainPanel")), expected);
    EXPECT_EQ(hotKeys.shortcut(QStringLiteral("windowLayout")), std::nullopt);

    // The registrar takes the new keys: a press in one of the program's windows fires the action.
    QTest::keyClick(elsewhere, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(toggles, 1);

    record(windowLayout, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(stored(&QuaymarkConfiguration::windowLayoutShortcutData), (S{0x63, 0}).toStoredData());
    EXPECT_EQ(stored(&QuaymarkConfiguration::mainPanelShortcutData), expected.toStoredData());
}

TEST_F(MainPanelShortcutRecorderTest, RemovingStoresNoneAndRecordingTheStoredShortcutChangesNothing)
{
    record(mainPanel, Qt::Key_Space, Qt::MetaModifier);
    const quint64 revision = store.revision();
    QSignalSpy changes(&store, &QuaymarkConfigurationStore::changed);

    // The same combination again: no new revision, no announcement.
    record(mainPanel, Qt::Key_Space, Qt::MetaModifier);
    EXPECT_EQ(store.revision(), revision);
    EXPECT_TRUE(changes.isEmpty());

    record(mainPanel, Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(stored(&QuaymarkConfiguration::mainPanelShortcutData), std::nullopt);
    EXPECT_EQ(hotKeys.shortcut(QStringLiteral("showMainPanel")), std::nullopt);
    EXPECT_EQ(store.revision(), revision + 1);
}

TEST_F(MainPanelShortcutRecorderTest, WhileRecordingTheNamesOwnKeysReachTheFieldAndComeBackAfter)
{
    int toggles = 0;
    QObject context;
    hotKeys.setKeyDownAction(QStringLiteral("showMainPanel"), &context, [&] { ++toggles; });
    const S stored{0x23, S::commandModifier};
    hotKeys.setShortcut(QStringLiteral("showMainPanel"), stored);

    mainPanel->field()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(mainPanel->field(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(toggles, 0) << "the press was the user's recording, not a reveal";
    EXPECT_EQ(hotKeys.shortcut(QStringLiteral("showMainPanel")), stored);
    EXPECT_EQ(mainPanel->field()->shortcut(), stored);

    // Recording ends without a new shortcut: the name answers its keys again.
    mainPanel->field()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(mainPanel->field(), Qt::Key_Escape);
    EXPECT_EQ(hotKeys.shortcut(QStringLiteral("showMainPanel")), stored);
    QTest::keyClick(elsewhere, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(toggles, 1);
}

TEST_F(MainPanelShortcutRecorderTest, ShowsTheRegistrarsShortcutAndFollowsItsChanges)
{
    const S shortcut{0x01, S::commandModifier | S::shiftModifier};
    hotKeys.setShortcut(QStringLiteral("windowLayout"), shortcut);
    EXPECT_EQ(windowLayout->field()->shortcut(), shortcut);
    EXPECT_EQ(mainPanel->field()->shortcut(), std::nullopt);
    MainPanelShortcutRecorder later(QStringLiteral("windowLayout"), &QuaymarkConfiguration::windowLayoutShortcutData, store,
                                    &hotKeys);
    EXPECT_EQ(later.field()->shortcut(), shortcut);
}

TEST_F(MainPanelShortcutRecorderTest, TheProgramsPlaceholderReplacesTheFieldsOwnWheneverItComesBack)
{
    ShortcutRecorderField* field = mainPanel->field();
    EXPECT_EQ(field->placeholderText(), MainPanelShortcutRecorder::placeholder());
    field->setFocus(Qt::MouseFocusReason);
    const QString whileRecording = field->placeholderText();
    EXPECT_NE(whileRecording, MainPanelShortcutRecorder::placeholder()) << "the field's own text stays while recording";
    elsewhere->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->placeholderText(), MainPanelShortcutRecorder::placeholder());
    field->setPlaceholderText(QStringLiteral("Other"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Other")) << "any other text is left alone";
}

TEST_F(MainPanelShortcutRecorderTest, TheFocusBorderFollowsTheFieldOneTurnLater)
{
    EXPECT_FALSE(mainPanel->isFocused());
    EXPECT_EQ(mainPanel->borderColor().alpha(), 0);
    EXPECT_DOUBLE_EQ(mainPanel->borderWidth(), 1.0);

    QTest::mouseClick(mainPanel->field(), Qt::LeftButton, {}, QPoint(30, 17));
    if (!mainPanel->field()->hasFocus())
        mainPanel->field()->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(mainPanel->isFocused()) << "not before the event loop turns";
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainPanel->isFocused(); }, 10000));
    EXPECT_DOUBLE_EQ(mainPanel->borderWidth(), 1.4);
    EXPECT_NEAR(mainPanel->borderColor().alphaF(), 0.7, 0.01);

    elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainPanel->isFocused(); }, 10000));
    EXPECT_EQ(mainPanel->borderColor().alpha(), 0);
}

} // namespace main_panel_shortcut_recorder_test
