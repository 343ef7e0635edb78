#include "Support/Widgets/ServiceTermsView.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace quaymark;

namespace {

TEST(ServiceTermsContentTest, EightUniquelyTitledSectionsInOrder)
{
    const auto& sections = ServiceTermsContent::sections();
    ASSERT_EQ(sections.size(), 8);
    QSet<QString> titles;
    for (int i = 0; i < sections.size(); ++i) {
        EXPECT_TRUE(sections[i].title.startsWith(QString::number(i + 1) + ". ")) << sections[i].title.toStdString();
        EXPECT_FALSE(sections[i].body.isEmpty());
        titles.insert(sections[i].title);
    }
    EXPECT_EQ(titles.size(), 8);
    EXPECT_EQ(sections.first().title, "1. Acceptance of Terms");
    EXPECT_EQ(sections.last().title, "8. Updates to These Terms");
    EXPECT_EQ(&ServiceTermsContent::sections(), &sections) << "computed once";
}

TEST(ServiceTermsViewTest, FixedSheetWithScrollingSelectableBodies)
{
    QWidget settings;
    settings.resize(1200, 1000);
    settings.show();
    ServiceTermsView sheet(&settings);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    EXPECT_EQ(sheet.size(), QSize(700, 540));
    EXPECT_EQ(sheet.titleLabel()->text(), "Quaymark Terms of Service");
    EXPECT_EQ(sheet.updatedLabel()->text(), "Updated: July 19, 2026");
    ASSERT_EQ(sheet.bodyLabels().size(), 8);
    for (QLabel* body : sheet.bodyLabels())
        EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_GT(sheet.scrollArea()->verticalScrollBar()->maximum(), 0) << "long text scrolls inside the panel";
}

TEST(ServiceTermsViewTest, EscapeAndCloseButtonDismissOnlyTheSheet)
{
    QWidget settings;
    settings.show();
    {
        ServiceTermsView sheet(&settings);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QSignalSpy finished(&sheet, &QDialog::finished);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(sheet.isVisible());
    }
    {
        ServiceTermsView sheet(&settings);
        sheet.show();
        QSignalSpy finished(&sheet, &QDialog::finished);
        auto* close = qobject_cast<QAbstractButton*>(sheet.closeButton());
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_EQ(finished.count(), 1);
    }
    EXPECT_TRUE(settings.isVisible());
}

} // namespace
