#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace quaymark;

namespace {

class IconFlightTest : public ::testing::Test {
protected:
    ManualClock clock;
    void SetUp() override
    {
        IconFlight::setClock(&clock);
        IconFlight::clearPendingPin();
        IconFlight::pendingUnpin.reset();
    }
    void TearDown() override
    {
        IconFlight::clearPendingPin();
        IconFlight::pendingUnpin.reset();
        IconFlight::setClock(nullptr);
    }
    static IconFlight::Source source(std::optional<QString> path)
    {
        return IconFlight::Source{"bundle:a", std::move(path), QRectF(0, 0, 40, 40), QImage()};
    }
};

TEST_F(IconFlightTest, APendingPinIsTakenOnlyYoungWithAMatchingPath)
{
    struct Case {
        const char* name;
        std::optional<QString> recorded;
        double age;
        QStringList paths;
        bool taken;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"same path, other case and dots", "/usr/share/applications/A.desktop", 0.5, {"/usr/share/./applications/a.desktop"}, true, false},
        {"no match stays", "/apps/a.desktop", 0.2, {"/apps/b.desktop"}, false, true},
        {"no path stays", std::nullopt, 0.2, {"/apps/a.desktop"}, false, true},
        {"a second old is cleared", "/apps/a.desktop", 1.0, {"/apps/a.desktop"}, false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        IconFlight::recordPendingPin(source(entry.recorded));
        clock.advance(seconds(entry.age));
        const std::optional<IconFlight::Source> taken = IconFlight::takePendingPin(entry.paths);
        EXPECT_EQ(taken.has_value(), entry.taken);
        EXPECT_EQ(IconFlight::hasPendingPin(), entry.stays);
        IconFlight::clearPendingPin();
    }
}

TEST_F(IconFlightTest, AnUnpinRecordsTheNormalisedPathAndItsTime)
{
    IconFlight::vanishFromPinned(std::nullopt, QStringLiteral("/Apps//Editor.desktop"));
    ASSERT_TRUE(IconFlight::pendingUnpin);
    EXPECT_EQ(IconFlight::pendingUnpin->path, std::optional<QString>("/apps/editor.desktop"));
    EXPECT_EQ(IconFlight::pendingUnpin->date, clock.now());
}

TEST_F(IconFlightTest, AFlightLastsWithItsDistanceUpToThreeQuarters)
{
    EXPECT_DOUBLE_EQ(IconFlight::duration(QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10)), 0.45);
    EXPECT_DOUBLE_EQ(IconFlight::duration(QRectF(0, 0, 10, 10), QRectF(500, 0, 10, 10)), 0.65);
    EXPECT_DOUBLE_EQ(IconFlight::duration(QRectF(0, 0, 10, 10), QRectF(3000, 0, 10, 10)), 0.75);
}

TEST_F(IconFlightTest, WithoutMotionAFlightLandsAtOnce)
{
    QuaymarkMotion::setReduceMotionOverride(true);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    int landed = 0;
    IconFlight::fly(image, QRectF(0, 0, 40, 40), QRectF(100, 100, 40, 40), false, [&] { ++landed; });
    EXPECT_EQ(landed, 1);
    QuaymarkMotion::setReduceMotionOverride(std::nullopt);
}

TEST_F(IconFlightTest, WithMotionTheIconFliesInItsOwnWindowAndThenLands)
{
    QuaymarkMotion::setReduceMotionOverride(false);
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    int landed = 0;
    const auto flightWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += widget->isVisible() && widget->testAttribute(Qt::WA_TransparentForMouseEvents);
        return count;
    };
    const int before = flightWindows();
    IconFlight::fly(image, QRectF(0, 0, 40, 40), std::nullopt, false, [&] { ++landed; });
    EXPECT_EQ(landed, 0);
    EXPECT_EQ(flightWindows(), before + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return landed == 1; }, 20000));
    EXPECT_EQ(flightWindows(), before);
    QuaymarkMotion::setReduceMotionOverride(std::nullopt);
}

} // namespace
