#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

QImage screenshotIcon(int hue, const QString& letter)
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(12, 12, 104, 104), 24, 24);
    painter.fillPath(shape, QColor::fromHsv(hue, 150, 225));
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(56);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(12, 12, 104, 104), Qt::AlignCenter, letter);
    return image;
}

// The grid at 1:1 as the drawer shows its "All" section: two titled subsections, titles on,
// running lights, a new app, a locked one, a selection and one icon still loading. Written to
// $QUAYMARK_SCREENSHOT_DIR/application-drawer-grid.png when that is set.
TEST(AppGridScreenshot, RendersTheGridAtOneToOneWithLabelsIconsAndTitles)
{
    ManualScheduler scheduler;
    ApplicationDrawerAppGridView grid(scheduler);
    grid.setMotionAllowed([] { return true; });
    ApplicationDrawerGridMetrics metrics;
    metrics.columnCount = 5;
    metrics.itemWidth = 76;
    metrics.itemHeight = 92;
    metrics.columnSpacing = 6;
    metrics.rowSpacing = 4;
    metrics.iconSize = 60;
    metrics.showsTitle = true;
    grid.setMetrics(metrics);
    grid.setSubsections({{QStringLiteral("week"), QStringLiteral("This Week"), 0, 3, std::nullopt},
                         {QStringLiteral("older"), QStringLiteral("Earlier"), 3, 7, std::nullopt}});
    const QStringList names{QStringLiteral("Terminal"), QStringLiteral("Text Editor"), QStringLiteral("Calculator"),
                            QStringLiteral("Files"), QStringLiteral("Image Viewer with a very long name"), QStringLiteral("Music"),
                            QStringLiteral("Calendar"), QStringLiteral("Mail"), QStringLiteral("Maps"), QStringLiteral("Settings")};
    QList<ApplicationDrawerGridApp> cells;
    for (int i = 0; i < names.size(); ++i) {
        ApplicationDrawerGridApp cell;
        cell.app.id = QStringLiteral("bundle:org.example.%1").arg(i);
        cell.app.name = names[i];
        if (i != 8)
            cell.app.icon = screenshotIcon(i * 36, names[i].left(1));
        cell.lightState = i == 0 || i == 5 ? std::optional(RunningStatusLightState::running()) : std::nullopt;
        cell.isNew = i == 2;
        cell.isLocked = i == 7;
        cells.append(cell);
    }
    grid.setSelectedAppID(cells[1].app.id);
    grid.updateApps(cells);
    grid.resize(int(5 * 76 + 4 * 6), int(std::ceil(grid.contentHeight())) + 8);

    QImage shot(grid.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QuaymarkThemeColors::windowBackground().resolve());
    grid.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    if (const QByteArray folder = qgetenv("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        ASSERT_TRUE(shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(QStringLiteral("application-drawer-grid.png"))));
    }

    const QColor background = QuaymarkThemeColors::windowBackground().resolve();
    // Row one of "This Week" starts at 30: the icon square of cell 0 is (8, 30 + 3, 60, 60).
    const QRectF icon0 = grid.iconRect(grid.rectForItem(0));
    EXPECT_EQ(icon0, QRectF(8, 33, 60, 60));
    EXPECT_EQ(shot.pixelColor(12 + 8, 33 + 18).rgb(), QColor::fromHsv(0, 150, 225).rgb()) << "the icon picture at 1:1";
    // The label band of "This Week" (y 8 ... 24) holds text at its left; nothing right of it.
    bool labelInk = false;
    for (int x = 0; x < 60 && !labelInk; ++x) {
        for (int y = 8; y < 24 && !labelInk; ++y)
            labelInk = shot.pixelColor(x, y) != background;
    }
    EXPECT_TRUE(labelInk);
    EXPECT_EQ(shot.pixelColor(300, 16), background);
    // The running light's 8 x 3 capsule sits 3 points under the icon.
    EXPECT_NE(shot.pixelColor(int(icon0.center().x()), int(icon0.bottom() + 4)), background);
    // The second subsection starts 14 below the first's single row: label at 30 + 92 + 14.
    const auto layouts = grid.geometry().subsectionLayouts();
    ASSERT_EQ(layouts.size(), 2);
    EXPECT_EQ(layouts[1].labelRect.top(), 136);
    EXPECT_EQ(grid.rectForItem(3).top(), 158);
}

} // namespace
