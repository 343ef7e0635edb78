// The reporter of a window that keeps the panel shown: a window on its way to the screen is
// judged once the window system shows it, and a hidden one is inactive.
#include "Support/Panel/PanelPreviewReporter.hpp"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct Reports {
    QList<bool> active;
    PanelPreviewReporter::Sink sink()
    {
        return [this](bool isActive, std::optional<QuaymarkDisplay>) { active.append(isActive); };
    }
};

} // namespace

TEST(PanelPreviewReporter, AWindowOnItsWayToTheScreenIsJudgedOnceShownThenHiddenIsInactive)
{
    QWidget window;
    window.resize(240, 160);
    Reports reports;
    PanelPreviewReporter reporter(&window, reports.sink());
    window.show();
    window.activateWindow();
    // The window system shows it and gives it the keyboard in its own time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.active.contains(true); }, 10000)) << "never reported active";
    EXPECT_EQ(reports.active.indexOf(false), -1) << "reported inactive before it was on the screen";

    reports.active.clear();
    window.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports.active.isEmpty(); }, 10000));
    EXPECT_EQ(reports.active.last(), false);
}
