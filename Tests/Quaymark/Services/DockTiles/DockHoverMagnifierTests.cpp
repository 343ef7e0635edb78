#include "Services/DockTiles/DockHoverMagnifier.hpp"

#include "Foundation/Clock.hpp"
#include "Support/HoverDiagnostics.hpp"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

class DockHoverMagnifierTest : public ::testing::Test {
protected:
    void SetUp() override { HoverDiagnostics::install(&trace); }
    void TearDown() override { HoverDiagnostics::install(nullptr); }

    QString traceText()
    {
        trace.waitUntilWritten();
        QFile file(trace.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
    ManualClock clock;
    HoverDiagnosticsLog trace{dir.filePath("hover-diag.log"), clock};
    bool allowed = true;
    bool dragging = false;
    DockHoverMagnifier magnifier{{[this] { return allowed; }, [this] { return dragging; }}};
};

TEST_F(DockHoverMagnifierTest, ALateReleaseOfTheTileLeftNeverClearsTheTileEnteredSince)
{
    magnifier.magnify("A", QRectF(0, 0, 40, 40));
    magnifier.magnify("B", QRectF(50, 0, 40, 40));
    magnifier.release("A");
    EXPECT_EQ(magnifier.magnifiedKey(), std::optional<QString>("B"));
    EXPECT_DOUBLE_EQ(magnifier.scale("B"), DockHoverMagnifier::kMagnifiedScale);
    EXPECT_DOUBLE_EQ(magnifier.scale("A"), 1.0);
    magnifier.release("B");
    EXPECT_EQ(magnifier.magnifiedKey(), std::nullopt);
    magnifier.release("B"); // nothing magnified: logged, not cleared
    const QString text = traceText();
    EXPECT_TRUE(text.contains("enter A\n"));
    EXPECT_TRUE(text.contains("exit A cleared=false\n"));
    EXPECT_EQ(text.count("exit B cleared=true\n"), 1);
    EXPECT_EQ(text.count("exit B cleared=false\n"), 1);
}

TEST_F(DockHoverMagnifierTest, EnteringWithoutMotionClearsTheRecordAndIsStillLogged)
{
    magnifier.magnify("A");
    allowed = false; // reduced motion, or the panel animation switched off
    magnifier.magnify("B");
    EXPECT_EQ(magnifier.magnifiedKey(), std::nullopt);
    EXPECT_DOUBLE_EQ(magnifier.scale("B"), 1.0);
    EXPECT_FALSE(magnifier.animation().has_value());
    EXPECT_TRUE(traceText().contains("enter B\n"));
}

TEST_F(DockHoverMagnifierTest, TheScaleFollowsTheGateAndDragsWhileTheRecordKeepsItsKey)
{
    struct Case {
        bool allowed;
        bool dragging;
        double scale;
    };
    const Case cases[] = {{true, false, 1.14}, {false, false, 1.0}, {true, true, 1.0}, {false, true, 1.0}};
    magnifier.magnify("A");
    for (const Case& c : cases) {
        allowed = c.allowed;
        dragging = c.dragging;
        EXPECT_DOUBLE_EQ(magnifier.scale("A"), c.scale) << c.allowed << c.dragging;
        EXPECT_EQ(magnifier.magnifiedKey(), std::optional<QString>("A"));
    }
}

TEST_F(DockHoverMagnifierTest, TheSameKeyTwicePublishesOnce)
{
    QSignalSpy changes(&magnifier, &DockHoverMagnifier::magnifiedKeyChanged);
    magnifier.magnify("A");
    magnifier.magnify("A");
    EXPECT_EQ(changes.count(), 1);
    allowed = false;
    magnifier.magnify("C");
    magnifier.magnify("D"); // none to none: no change
    EXPECT_EQ(changes.count(), 2);
}

} // namespace
