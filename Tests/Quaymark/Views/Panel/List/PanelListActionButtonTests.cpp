#include "Views/Panel/List/PanelListActionButton.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Panel/List/NativeReorderSource.hpp"

#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct ActionButtonMotionGuard {
    ~ActionButtonMotionGuard()
    {
        QuaymarkMotion::setReduceMotion(false);
        NativeReorderSource::setAnyDragActive(false);
    }
};

void sendActionButtonHover(QWidget* widget, bool entering)
{
    if (entering) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(widget->mapToGlobal(QPoint(2, 2))));
        QApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace

TEST(PanelListActionButtonStyle, TheHotLookNeedsAnEnabledButtonAndItsEnlargementNeedsMotion)
{
    using Look = PanelListActionButtonStyle::Look;
    const struct {
        const char* name;
        bool chrome, hovering, enabled, motion, dragging;
        Look look;
    } cases[] = {
        {"at rest", true, false, true, true, false, {false, 1, 0, true}},
        {"hovered", true, true, true, true, false, {true, 1.14, 0.08, true}},
        {"hovered while disabled", true, true, false, true, false, {false, 1, 0, true}},
        {"hovered with reduced motion", true, true, true, false, false, {true, 1, 0.08, false}},
        {"hovered during an icon drag", true, true, true, true, true, {true, 1, 0.08, true}},
        {"hovered without chrome", false, true, true, true, false, {true, 1, 0, true}},
    };
    for (const auto& c : cases) {
        PanelListActionButtonStyle style;
        style.showsHoverChrome = c.chrome;
        EXPECT_EQ(style.look(c.hovering, c.enabled, c.motion, c.dragging), c.look) << c.name;
    }
}

TEST(LocalHoverRow, SetsItsFlagBeforeTellingAndTellsOnlyChanges)
{
    LocalHoverRow row;
    QList<std::pair<bool, bool>> told; // the value told, the flag at that moment
    row.onHover = [&](bool hovering) { told.append({hovering, row.isHovering()}); };
    EXPECT_FALSE(row.isHovering());
    sendActionButtonHover(&row, true);
    sendActionButtonHover(&row, true);
    sendActionButtonHover(&row, false);
    EXPECT_EQ(told, (QList<std::pair<bool, bool>>{{true, true}, {false, false}}));
    EXPECT_FALSE(row.isHovering());
}

TEST(PanelListActionButton, ADisabledButtonNeverTurnsHotAndReducedMotionJumpsWithoutEnlarging)
{
    ActionButtonMotionGuard guard;
    QuaymarkMotion::setReduceMotion(false);
    PanelListActionButton button(QStringLiteral("plus"), 15, PanelListActionButtonStyle{});
    button.resize(20, 26);

    button.setEnabled(false);
    sendActionButtonHover(&button, true);
    EXPECT_FALSE(button.currentLook().hot);
    EXPECT_EQ(button.hotProgress(), 0);
    sendActionButtonHover(&button, false);

    button.setEnabled(true);
    QuaymarkMotion::setReduceMotion(true);
    sendActionButtonHover(&button, true);
    EXPECT_TRUE(button.currentLook().hot);
    EXPECT_EQ(button.currentLook().scale, 1);
    EXPECT_EQ(button.hotProgress(), 1) << "no animation: the hot look at once";

    // Disabling it while hovered drops the hot look.
    button.setEnabled(false);
    EXPECT_EQ(button.hotProgress(), 0);
}
