#include "Views/WindowLayout/WindowLayoutOverlay.hpp"

#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <gtest/gtest.h>

#include <QWidget>

namespace quaymark {
namespace {

using platform::SimulatedDisplay;

SimulatedDisplay display(quint32 id, QRectF frame, QRectF visible, bool primary = false)
{
    SimulatedDisplay d;
    d.display.id = id;
    d.display.frame = frame;
    d.display.visibleFrame = visible;
    d.display.isPrimary = primary;
    return d;
}

// A fixed-size stand-in for a display's palette view.
class FixedView final : public QWidget {
public:
    QSize sizeHint() const override { return QSize(300, 200); }
};

class WindowLayoutOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SimulatedDesktopState state;
        state.displays = {display(1, {0, 0, 1512, 982}, {0, 0, 1512, 944}, true), display(2, {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415})};
        desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
        overlay = std::make_unique<WindowLayoutOverlay>(model, desktop->platform().displays,
                                                        [this](WindowLayoutPaletteModel&, const WindowLayoutOverlay::Content& content) {
                                                            built.push_back(content);
                                                            return new FixedView;
                                                        });
    }

    WindowLayoutPaletteModel model;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<WindowLayoutOverlay> overlay;
    std::vector<WindowLayoutOverlay::Content> built;
};

TEST_F(WindowLayoutOverlayTest, APanelIsCentredOnEveryDisplayAndHitsAreMeasuredFromItsTopLeft)
{
    overlay->show(true);
    ASSERT_TRUE(overlay->isVisible());
    ASSERT_EQ(overlay->slots().size(), 2u);
    EXPECT_EQ(overlay->slots().at(1).frame, QRectF(606, 391, 300, 200));
    EXPECT_EQ(overlay->slots().at(2).frame, QRectF(2642, 620, 300, 200));
    for (const auto& [id, slot] : overlay->slots()) {
        EXPECT_TRUE(slot.panel->isVisible());
        EXPECT_TRUE(isWindowLayoutPanelWindow(slot.panel));
        EXPECT_TRUE(slot.panel->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    EXPECT_EQ(overlay->hit(QPointF(2652, 810)), (WindowLayoutPanelHit{2, QPointF(10, 10)}));
    EXPECT_FALSE(overlay->hit(QPointF(10, 10)));
    overlay->hide();
    overlay->hide();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->hit(QPointF(2652, 810))) << "hidden panels are never hit";
}

TEST_F(WindowLayoutOverlayTest, PanelsAreReusedAndRebuiltOnlyWhenTheirDisplayOrTheQuartersChanged)
{
    overlay->show(false);
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built[0].iconSize, QSizeF(96, 62));
    QWidget* first = overlay->slots().at(1).panel;
    overlay->hide();
    overlay->show(false);
    EXPECT_EQ(built.size(), 2u) << "showing again only places the panels";

    // The second display goes, the first one's visible frame changes: one rebuild, same panel.
    desktop->setDisplays({display(1, {0, 0, 1512, 982}, {0, 0, 1512, 900}, true)});
    overlay->show(false);
    ASSERT_EQ(overlay->slots().size(), 1u);
    ASSERT_EQ(built.size(), 3u);
    EXPECT_EQ(overlay->slots().at(1).panel.data(), first);
    overlay->show(true);
    ASSERT_EQ(built.size(), 4u);
    EXPECT_TRUE(built.back().showsQuarters);
}

TEST(WindowLayoutOverlayGeometry, IconSizesAndContentKeys)
{
    struct Case {
        QRectF frame;
        QSizeF icon;
    };
    const Case cases[] = {
        {{0, 0, 1512, 982}, {96, 62}},
        {{0, 0, 1080, 1920}, {54, 96}},
        {{0, 0, 1000, 1000}, {96, 96}},
        {{0, 0, 0, 900}, {96, 57.6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowLayoutOverlay::iconSize(c.frame), c.icon) << c.frame.width() << "x" << c.frame.height();
    EXPECT_EQ(WindowLayoutOverlay::contentKey(false, true, {96, 62}, {1512, 944.7}), QStringLiteral("false-true-96x62-1512x944"));
    EXPECT_EQ(WindowLayoutOverlay::contentKey(true, false, {54, 96}, {1080, 1895}), QStringLiteral("true-false-54x96-1080x1895"));
}

} // namespace
} // namespace quaymark
