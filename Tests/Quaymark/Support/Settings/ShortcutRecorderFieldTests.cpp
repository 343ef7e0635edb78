// The shortcut field takes real key presses: a combination the stored form names is recorded in
// that form and the field stops recording; a key without a stored code, or a plain key without
// Command, Option or Control, is refused and recording goes on.
#include "Support/Settings/ShortcutRecorderField.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

using namespace quaymark;
using platform::HotKeyShortcut;
using S = HotKeyShortcut;

namespace shortcut_recorder_field_test {

// Every shortcut the field announced, in order.
struct EditedShortcuts {
    explicit EditedShortcuts(ShortcutRecorderField* field)
    {
        QObject::connect(field, &ShortcutRecorderField::shortcutEdited, &context,
                         [this](std::optional<S> shortcut) { values.push_back(shortcut); });
    }
    QObject context;
    std::vector<std::optional<S>> values;
};

class ShortcutRecorderFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        field = new ShortcutRecorderField;
        other = new QWidget;
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The user clicks into the field.
    void startRecording()
    {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
        if (!field->hasFocus())
            field->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    QWidget window;
    ShortcutRecorderField* field = nullptr;
    QWidget* other = nullptr;
};

TEST_F(ShortcutRecorderFieldTest, PressedCombinationsAreRecordedInTheStoredForm)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        S stored;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::ControlModifier, {0x00, S::commandModifier}},
        {Qt::Key_M, Qt::AltModifier, {0x2E, S::optionModifier}},
        {Qt::Key_Space, Qt::MetaModifier, {0x31, S::controlModifier}},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, {0x06, S::commandModifier | S::shiftModifier}},
        {Qt::Key_7, Qt::ControlModifier | Qt::AltModifier, {0x1A, S::commandModifier | S::optionModifier}},
        {Qt::Key_0, Qt::MetaModifier, {0x1D, S::controlModifier}},
        // With Shift the keyboard reports the symbol; the key under it is stored.
        {Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, {0x12, S::commandModifier | S::shiftModifier}},
        // Function keys need no modifier.
        {Qt::Key_F1, Qt::NoModifier, {0x7A, 0}},
        {Qt::Key_F12, Qt::ShiftModifier, {0x6F, S::shiftModifier}},
        {Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier,
         {0x60, S::commandModifier | S::optionModifier | S::controlModifier | S::shiftModifier}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
        field->setShortcut(std::nullopt);
        startRecording();
        ASSERT_TRUE(field->isRecording());
        EditedShortcuts edited(field);
        QTest::keyClick(field, c.key, c.modifiers);
        ASSERT_EQ(edited.values.size(), 1u);
        EXPECT_EQ(edited.values[0], c.stored);
        EXPECT_EQ(field->shortcut(), c.stored);
        EXPECT_FALSE(field->isRecording()) << "one combination ends the recording";
        // The stored form reads back as the same shortcut, and the key maps back to what was typed.
        EXPECT_EQ(S::fromStoredData(c.stored.toStoredData()), c.stored);
        EXPECT_EQ(field->displayText(), ShortcutRecorderField::displayText(c.stored));
    }
}

TEST_F(ShortcutRecorderFieldTest, KeysWithoutAStoredCodeOrWithoutAModifierAreRefused)
{
    const S kept{0x0C, S::commandModifier};
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {Qt::Key_MediaPlay, Qt::ControlModifier}, // no stored code
        {Qt::Key_Launch0, Qt::AltModifier},
        {Qt::Key_A, Qt::NoModifier},    // a plain letter would be taken from every program
        {Qt::Key_A, Qt::ShiftModifier}, // Shift alone is typing
        {Qt::Key_5, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        field->setShortcut(kept);
        startRecording();
        EditedShortcuts edited(field);
        QSignalSpy refused(field, &ShortcutRecorderField::keyRefused);
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_TRUE(edited.values.empty());
        EXPECT_EQ(refused.size(), 1);
        EXPECT_EQ(field->shortcut(), kept);
        EXPECT_TRUE(field->isRecording()) << "the user may try another key";
        other->setFocus();
    }
}

TEST_F(ShortcutRecorderFieldTest, BackspaceRemovesEscapeCancelsAndTheClearMarkRemoves)
{
    const S stored{0x00, S::commandModifier};
    field->setShortcut(stored);
    startRecording();
    EditedShortcuts edited(field);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(edited.values.empty());
    EXPECT_FALSE(field->isRecording());
    EXPECT_EQ(field->shortcut(), stored);

    startRecording();
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_EQ(edited.values.size(), 1u);
    EXPECT_EQ(edited.values[0], std::nullopt);
    EXPECT_EQ(field->shortcut(), std::nullopt);

    field->setShortcut(stored);
    other->setFocus();
    const QRect mark = field->clearMarkRect();
    ASSERT_FALSE(mark.isEmpty());
    QTest::mouseClick(field, Qt::LeftButton, {}, mark.center());
    ASSERT_EQ(edited.values.size(), 2u);
    EXPECT_EQ(field->shortcut(), std::nullopt);
    EXPECT_TRUE(field->clearMarkRect().isEmpty());
    EXPECT_FALSE(field->isRecording()) << "the press on the mark leaves no recording behind";
}

TEST_F(ShortcutRecorderFieldTest, WhileRecordingTheWindowsShortcutsDoNotTakeTheKeys)
{
    int fired = 0;
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    QObject::connect(close, &QShortcut::activated, [&] { ++fired; });
    startRecording();
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(field->shortcut(), (S{0x0D, S::commandModifier}));
}

TEST_F(ShortcutRecorderFieldTest, RecordingSetsItsOwnPlaceholderAndPutsTheFirstOneBack)
{
    const QString initial = field->placeholderText();
    EXPECT_FALSE(initial.isEmpty());
    QSignalSpy changed(field, &ShortcutRecorderField::placeholderTextChanged);
    QSignalSpy started(field, &ShortcutRecorderField::editingStarted);
    QSignalSpy finished(field, &ShortcutRecorderField::editingFinished);
    startRecording();
    EXPECT_EQ(started.size(), 1);
    EXPECT_NE(field->placeholderText(), initial);
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(field->placeholderText(), initial);
    EXPECT_EQ(changed.size(), 2);
}

} // namespace shortcut_recorder_field_test
