#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace quaymark;

namespace {

class SettingsDesignToggleTest : public ::testing::Test {
protected:
    SettingsDesignToggleTest() { toggle.show(); }
    ~SettingsDesignToggleTest() override { QuaymarkMotion::setPanelAnimationEnabledProvider({}); }

    void enter()
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), toggle.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&toggle, &event);
    }

    SettingsDesignToggle toggle{"Launch at login"};
};

TEST_F(SettingsDesignToggleTest, AClickAnywhereInTheFrameFlipsTheValue)
{
    QSignalSpy spy(&toggle, &SettingsDesignToggle::toggled);
    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return false; });
    for (const QPoint corner : {QPoint(0, 0), QPoint(41, 0), QPoint(0, 23), QPoint(41, 23)})
        QTest::mouseClick(&toggle, Qt::LeftButton, {}, corner);
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(toggle.size(), QSize(42, 24));
}

TEST_F(SettingsDesignToggleTest, DisabledIgnoresClicksAndDoesNotGrow)
{
    QSignalSpy spy(&toggle, &SettingsDesignToggle::toggled);
    toggle.setEnabled(false);
    enter();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(toggle.isHovered());
    EXPECT_EQ(toggle.scale(), 1.0);
    toggle.setEnabled(true);
    EXPECT_EQ(toggle.scale(), 1.02);
}

TEST_F(SettingsDesignToggleTest, TrackColourFollowsDimmingThenState)
{
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    const QColor faint = QuaymarkSystemColors::label().opacity(0.10).resolve();
    EXPECT_EQ(toggle.trackColor(), QuaymarkSystemColors::label().opacity(0.28).resolve());
    toggle.setOn(true);
    EXPECT_EQ(toggle.trackColor(), accent);
    toggle.setPermissionFlowDimmed(true);
    EXPECT_EQ(toggle.trackColor(), faint);
    EXPECT_EQ(toggle.knobPosition(), 1.0) << "the knob still shows the state";
    toggle.setOn(false);
    EXPECT_EQ(toggle.trackColor(), faint);
    EXPECT_EQ(toggle.knobPosition(), 0.0);
}

TEST_F(SettingsDesignToggleTest, SlidesOnlyWhenMotionIsAllowedAtTheClick)
{
    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return false; });
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(toggle.knobPosition(), 1.0) << "flipped at once";

    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return true; });
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_GT(toggle.knobPosition(), 0.0) << "still sliding right after the click";
    // The slide runs on the real clock: wait for its end, however loaded the machine is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toggle.knobPosition() == 0.0; }, 5000));
}

TEST_F(SettingsDesignToggleTest, AccessibilityValueAndTipOfferTheOppositeAction)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&toggle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Launch at login");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Off");
    EXPECT_EQ(toggle.tipText(), "Turn On");
    toggle.setOn(true);
    EXPECT_EQ(accessible->text(QAccessible::Value), "On");
    EXPECT_EQ(toggle.tipText(), "Turn Off");
    EXPECT_TRUE(accessible->state().checked);
    // A switch a click does not turn off says so while on, and offers to turn on while off.
    toggle.setOnTip(QStringLiteral("Turned off in the desktop's settings"));
    EXPECT_EQ(toggle.tipText(), "Turned off in the desktop's settings");
    EXPECT_EQ(accessible->text(QAccessible::Description), "Turned off in the desktop's settings");
    toggle.setOn(false);
    EXPECT_EQ(toggle.tipText(), "Turn On");
}

TEST(SettingsFeatureToggleTest, CaptionShowsOnlyWhileOff)
{
    SettingsFeatureToggle feature("Enable Dock");
    feature.show();
    EXPECT_FALSE(feature.caption()->isHidden());
    EXPECT_EQ(feature.caption()->text(), "This feature is off");
    QSignalSpy spy(&feature, &SettingsFeatureToggle::toggled);
    QTest::mouseClick(feature.toggle(), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(feature.caption()->isHidden());
    feature.setOn(false);
    EXPECT_FALSE(feature.caption()->isHidden());
    EXPECT_EQ(feature.toggle()->geometry().left() - feature.caption()->geometry().right() - 1, 10);
}

TEST(SettingsDesignSecondaryButtonTest, DisabledAndPressedLooks)
{
    SettingsDesignSecondaryButton button("Export…");
    button.show();
    using Look = SettingsDesignSecondaryButton::Appearance;
    EXPECT_EQ(button.appearance(), (Look{0.88, 0.025, 0.15, 1.0}));
    button.setDown(true);
    EXPECT_EQ(button.appearance(), (Look{0.88, 0.08, 0.15, 1.0}));
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.appearance(), (Look{0.42, 0.025, 0.07, 0.72}));
    EXPECT_GE(button.sizeHint().height(), 27);
}

} // namespace
