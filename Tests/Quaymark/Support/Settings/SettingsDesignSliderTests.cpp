#include "Support/Settings/SettingsDesignSlider.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace quaymark;

namespace {

class SettingsDesignSliderTest : public ::testing::Test {
protected:
    SettingsDesignSliderTest()
        : slider(SettingsDesignSlider::Configuration{.lower = 240, .upper = 620, .step = 10, .defaultValue = 400,
                                                     .accessibilityLabel = "Panel width"})
    {
        slider.setValue(300);
        slider.show();
    }

    // x of a value in the 150-point slider with its 15-point thumb.
    static double xFor(double value) { return 7.5 + 135 * (value - 240) / 380; }

    void press(double x)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(x, 12), slider.mapToGlobal(QPointF(x, 12)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }
    void drag(double x)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 12), slider.mapToGlobal(QPointF(x, 12)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }
    QList<double> edits(const QSignalSpy& spy)
    {
        QList<double> values;
        for (const auto& args : spy)
            values << args.at(0).toDouble();
        return values;
    }
    void doAction(const QString& name)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(name);
    }

    SettingsDesignSlider slider;
};

TEST_F(SettingsDesignSliderTest, PressAndDragWriteSteppedValuesEvenWhenUnchanged)
{
    QSignalSpy spy(&slider, &SettingsDesignSlider::valueEdited);
    press(2);
    drag(xFor(243));
    drag(xFor(244));
    drag(xFor(255.5));
    drag(149);
    EXPECT_EQ(edits(spy), (QList<double>{240, 240, 240, 260, 620}));
    EXPECT_EQ(slider.value(), 620);
}

TEST_F(SettingsDesignSliderTest, TicksOncePerEntryOntoTheDefault)
{
    QSignalSpy ticks(&slider, &SettingsDesignSlider::defaultReached);
    press(xFor(300));
    drag(xFor(400));
    EXPECT_EQ(ticks.count(), 1);
    drag(xFor(401)); // still 400
    EXPECT_EQ(ticks.count(), 1);
    drag(xFor(420));
    drag(xFor(398));
    EXPECT_EQ(ticks.count(), 2);
    slider.setValue(500);
    EXPECT_EQ(ticks.count(), 2) << "a value set by the owner plays nothing";
}

TEST_F(SettingsDesignSliderTest, DisabledSliderIgnoresDragsAndAccessibilityActions)
{
    QSignalSpy spy(&slider, &SettingsDesignSlider::valueEdited);
    slider.setEnabled(false);
    press(xFor(500));
    drag(xFor(600));
    doAction(QAccessibleActionInterface::increaseAction());
    doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(slider.value(), 300);

    slider.setEnabled(true);
    doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(edits(spy), (QList<double>{310}));
}

TEST_F(SettingsDesignSliderTest, AccessibilityStepsAndTexts)
{
    QSignalSpy spy(&slider, &SettingsDesignSlider::valueEdited);
    slider.setValue(615.5);
    doAction(QAccessibleActionInterface::increaseAction());
    slider.setValue(243);
    doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(edits(spy), (QList<double>{620, 240}));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    slider.setValue(399.9);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Panel width");
    EXPECT_EQ(accessible->text(QAccessible::Value), "399 pixels");
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_EQ(slider.defaultTipText(), "Default: 400");
}

TEST_F(SettingsDesignSliderTest, KeepsItsFixedFrame)
{
    EXPECT_EQ(slider.size(), QSize(150, 24));
}

} // namespace
