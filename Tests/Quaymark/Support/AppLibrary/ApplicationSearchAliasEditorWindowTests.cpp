#include "Support/AppLibrary/ApplicationSearchAliasEditorWindow.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct AliasEditorUnderTest {
    QStringList calls;
    std::unique_ptr<ApplicationSearchAliasEditorWindow> view;

    explicit AliasEditorUnderTest(const QString& name, const QString& alias = QString())
    {
        view = std::make_unique<ApplicationSearchAliasEditorWindow>(
            name, alias, [this] { calls << QStringLiteral("cancel"); },
            [this](const QString& text) { calls << QStringLiteral("save:") + text; });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
};

} // namespace

TEST(ApplicationSearchAliasEditorWindow, LaysOutTheFormInItsFixedFrame)
{
    AliasEditorUnderTest editor(QStringLiteral("Notes"));
    ApplicationSearchAliasEditorWindow& view = *editor.view;
    EXPECT_EQ(view.size(), QSize(500, 206));
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Set Search Aliases"));
    EXPECT_EQ(view.descriptionLabel()->text(),
              QStringLiteral("Add search aliases for \u201cNotes.\u201d Separate multiple aliases with spaces."));
    EXPECT_EQ(view.aliasLabel()->text(), QStringLiteral("Aliases"));
    EXPECT_EQ(view.aliasLabel()->width(), 54);
    EXPECT_EQ(view.aliasField()->placeholderText(), QStringLiteral("For example: wx friends chat"));
    EXPECT_EQ(view.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(view.doneButton()->text(), QStringLiteral("Done"));
    EXPECT_TRUE(view.doneButton()->isDefault());

    const auto within = [&](QWidget* widget) { return QRect(widget->mapTo(&view, QPoint(0, 0)), widget->size()); };
    // The margins: 20 left and right, 14 at the bottom; the field's chrome 32 high.
    EXPECT_GE(within(view.aliasLabel()).left(), 20);
    EXPECT_LE(within(view.doneButton()).right(), 500 - 20);
    EXPECT_LE(within(view.doneButton()).bottom(), 206 - 14);
    EXPECT_EQ(view.aliasField()->parentWidget()->height(), 32);
    // Title row on top, then the explanation, the field, the buttons.
    EXPECT_LT(within(view.titleLabel()).bottom(), within(view.descriptionLabel()).top());
    EXPECT_LT(within(view.descriptionLabel()).bottom(), within(view.aliasField()).top());
    EXPECT_LT(within(view.aliasField()).bottom(), within(view.doneButton()).top());
    EXPECT_LT(within(view.cancelButton()).right(), within(view.doneButton()).left());
}

TEST(ApplicationSearchAliasEditorWindow, ALongNameWrapsToTwoLinesAtMost)
{
    AliasEditorUnderTest editor(QString(QStringLiteral("Extraordinarily Long Application Name ")).repeated(6));
    const QLabel* description = editor.view->descriptionLabel();
    const int line = QFontMetrics(description->font()).lineSpacing();
    EXPECT_TRUE(description->wordWrap());
    EXPECT_LE(description->height(), 2 * line);
    EXPECT_GT(description->height(), line) << "a second line is shown";
}

TEST(ApplicationSearchAliasEditorWindow, TheFieldTakesTheKeyboardAndReturnOrEscapeAct)
{
    AliasEditorUnderTest editor(QStringLiteral("Mail"));
    QLineEdit* field = editor.view->aliasField();
    editor.view->activateWindow();
    EXPECT_TRUE(field->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.view->focusWidget(), field);

    // Spaces only are handed on as they stand: removing the aliases is the saver's business.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(editor.calls, (QStringList{QStringLiteral("save:   "), QStringLiteral("cancel")}));

    AliasEditorUnderTest kept(QStringLiteral("Notes"), QStringLiteral("memo jot"));
    QTest::mouseClick(kept.view->doneButton(), Qt::LeftButton);
    EXPECT_EQ(kept.calls, QStringList{QStringLiteral("save:memo jot")});
}
