#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTest>

using namespace quaymark;

namespace {

TEST(QuaymarkStandardWindowTest, BorderlessFixedAndRoundedBackground)
{
    QuaymarkStandardPanel panel(QSize(420, 300));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(panel.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(panel.minimumSize(), QSize(420, 300));
    EXPECT_EQ(panel.maximumSize(), QSize(420, 300));

    QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::dark);
    QuaymarkStandardWindowBackground background(new QWidget);
    background.resize(200, 100);
    QImage canvas(background.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    background.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(canvas.pixelColor(1, 1).alpha(), 0); // outside the 22-point corner
    EXPECT_EQ(canvas.pixelColor(100, 50).rgb(), QColor(31, 31, 33).rgb());
    QuaymarkAppearance::shared().applyTheme(QuaymarkTheme::system);
}

TEST(QuaymarkWindowStyleBeginTest, CentresTheDialogAndCompletesOnceOnALaterTurn)
{
    QFileDialog dialog;
    dialog.resize(500, 400);
    int calls = 0;
    int result = -1;
    QuaymarkWindowStyle::begin(&dialog, QuaymarkWindowStyle::primaryScreen(), [&](int r) {
        ++calls;
        result = r;
    });
    EXPECT_FALSE(dialog.isVisible()); // started on a later turn
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isVisible(); }, 2000));
    const auto primary = QuaymarkWindowStyle::primaryScreen();
    ASSERT_TRUE(primary);
    const QRectF visible = QuaymarkScreens::toTopLeft(primary->visibleFrame);
    EXPECT_NEAR(dialog.geometry().center().x(), visible.center().x(), 1.5);
    EXPECT_NEAR(dialog.geometry().center().y(), visible.center().y(), 1.5);

    dialog.reject();
    EXPECT_EQ(calls, 0); // never inside the dialog's own completion
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 2000));
    EXPECT_EQ(result, QDialog::Rejected);
    dialog.reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

} // namespace
