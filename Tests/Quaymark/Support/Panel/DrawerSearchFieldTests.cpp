#include "Support/Panel/DrawerSearchField.hpp"
#include "Support/Panel/DrawerSearchReset.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

// A drawer as the field expects it: it owns the query, the highlight and the counts.
class DrawerSearchFieldTest : public ::testing::Test {
protected:
    DrawerSearchFieldTest()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new DrawerSearchField("Search Apps", &window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setResultCount(10);
        field->setColumnCount(4);
        QObject::connect(field, &DrawerSearchField::textEdited, [this](const QString& t) { query = t; });
        QObject::connect(field, &DrawerSearchField::selectedIndexChanged, [this](int i) {
            selected = i;
            field->setSelectedIndex(i);
        });
        window.resize(320, 120);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        field->setFocused(true);
    }

    void type(const QString& text) { QTest::keyClicks(field->lineEdit(), text); }
    void key(Qt::Key k) { QTest::keyClick(field->lineEdit(), k); }

    QWidget window;
    DrawerSearchField* field = nullptr;
    QLineEdit* other = nullptr;
    QString query;
    int selected = 0;
};

TEST_F(DrawerSearchFieldTest, ArrowsMoveTheHighlightInTheGrid)
{
    type("a");
    field->setSelectedIndex(2);
    key(Qt::Key_Down);
    EXPECT_EQ(selected, 6);
    key(Qt::Key_Right);
    EXPECT_EQ(selected, 7);
    key(Qt::Key_Down);
    EXPECT_EQ(selected, 9);
    key(Qt::Key_Up);
    EXPECT_EQ(selected, 5);
    QTest::keyPress(field->lineEdit(), Qt::Key_Left, Qt::NoModifier);
    QTest::keyPress(field->lineEdit(), Qt::Key_Left, Qt::NoModifier); // held: a repeat moves again
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(field->lineEdit()->cursorPosition(), 1) << "with results the caret stays";
}

TEST_F(DrawerSearchFieldTest, WithoutResultsArrowsMoveTheCaretAndReturnDoesNothing)
{
    field->setResultCount(0);
    QSignalSpy submitted(field, &DrawerSearchField::submitted);
    QSignalSpy moved(field, &DrawerSearchField::selectedIndexChanged);
    type("safari");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(field->lineEdit()->cursorPosition(), 4);
    key(Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 0);
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(DrawerSearchFieldTest, ReturnSubmitsOnceWhateverTheHighlight)
{
    QSignalSpy submitted(field, &DrawerSearchField::submitted);
    type("mail");
    field->setSelectedIndex(42);
    key(Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    key(Qt::Key_Enter);
    EXPECT_EQ(submitted.count(), 2);
}

TEST_F(DrawerSearchFieldTest, EscapeEmptiesTheQueryThenRunsTheDrawerAction)
{
    QSignalSpy escape(field, &DrawerSearchField::escapeRequested);
    type("notes");
    field->setSelectedIndex(3);
    key(Qt::Key_Escape);
    EXPECT_EQ(query, "");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(escape.count(), 0);
    EXPECT_EQ(field->selectedIndex(), 3) << "the highlight is left alone";
    key(Qt::Key_Escape);
    EXPECT_EQ(escape.count(), 1);
}

TEST_F(DrawerSearchFieldTest, ComposingInputMethodGetsArrowsAndEscape)
{
    QSignalSpy escape(field, &DrawerSearchField::escapeRequested);
    QSignalSpy moved(field, &DrawerSearchField::selectedIndexChanged);
    QInputMethodEvent preedit("ni", {});
    QApplication::sendEvent(field->lineEdit(), &preedit);
    ASSERT_TRUE(field->lineEdit()->isComposing());
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(escape.count(), 0);

    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("你"));
    QApplication::sendEvent(field->lineEdit(), &commit);
    EXPECT_FALSE(field->lineEdit()->isComposing());
    EXPECT_EQ(query, QString::fromUtf8("你"));
    key(Qt::Key_Down);
    EXPECT_EQ(moved.count(), 1);
}

TEST_F(DrawerSearchFieldTest, ClickHidesThePromptAndFocusesUntilTheDrawerResetsIt)
{
    other->setFocus();
    ASSERT_FALSE(field->isFocused());
    QSignalSpy promptHidden(field, &DrawerSearchField::promptHiddenChanged);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2)); // on the padding
    EXPECT_TRUE(field->isPromptHidden());
    EXPECT_EQ(field->lineEdit()->placeholderText(), "");
    EXPECT_EQ(promptHidden.count(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->isFocused()) << "focus follows on the next turn";

    type("x");
    key(Qt::Key_Backspace);
    EXPECT_EQ(field->lineEdit()->placeholderText(), "") << "stays hidden after typing and deleting";
    field->setPromptHidden(false);
    EXPECT_EQ(field->lineEdit()->placeholderText(), "Search Apps");
}

TEST_F(DrawerSearchFieldTest, ClearButtonEmptiesTheQueryAndKeepsFocus)
{
    EXPECT_TRUE(field->clearButton()->isHidden());
    field->setSubmitHint(QString("Safari"));
    type("saf");
    EXPECT_FALSE(field->clearButton()->isHidden());
    EXPECT_EQ(field->submitHintText(), QString::fromUtf8(" — Open Safari"));
    EXPECT_EQ(field->clearButton()->focusPolicy(), Qt::NoFocus);

    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(query, "");
    EXPECT_TRUE(field->clearButton()->isHidden());
    EXPECT_EQ(field->submitHintText(), std::nullopt);
    EXPECT_TRUE(field->isFocused());
}

TEST_F(DrawerSearchFieldTest, HintFollowsTheQueryAndIsCappedInWidth)
{
    EXPECT_EQ(field->submitHintText(), std::nullopt) << "no hint given";
    field->setSubmitHint(QString(200, 'W'));
    EXPECT_EQ(field->submitHintText(), std::nullopt) << "empty query";
    type("ab");
    const QRectF hint = field->submitHintRect();
    const QFontMetricsF metrics(field->lineEdit()->font());
    EXPECT_NEAR(hint.left(), 2 + metrics.horizontalAdvance("ab"), 0.01);
    EXPECT_LE(hint.width(), 181);
}

TEST_F(DrawerSearchFieldTest, AccentBorderOnlyWhileFocused)
{
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->borderWidth(), 1.4);
    EXPECT_NEAR(field->borderColor().alphaF(), 0.7, 0.01);
    other->setFocus();
    EXPECT_EQ(field->borderWidth(), 1.0);
    EXPECT_EQ(field->borderColor().alpha(), 0);
}

TEST_F(DrawerSearchFieldTest, QueryIsClearedAfterTheDrawerCloses)
{
    ManualScheduler scheduler;
    DrawerSearchReset reset(scheduler);
    auto clear = [this] {
        field->setText(QString());
        field->setPromptHidden(false);
    };
    reset.drawerDidShow();
    type("term");
    key(Qt::Key_Return);
    reset.markResultUsed();
    reset.drawerDidClose(clear);
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(field->text(), "term");
    scheduler.advance(seconds(0.05));
    EXPECT_EQ(field->text(), "");

    reset.drawerDidShow();
    type("fin");
    reset.drawerDidClose(clear);
    scheduler.advance(seconds(4));
    reset.drawerDidShow();
    EXPECT_EQ(field->text(), "fin") << "reopened within 5 s: kept";
}

} // namespace
