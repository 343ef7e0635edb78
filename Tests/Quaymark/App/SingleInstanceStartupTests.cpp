// The program's single instance on the demo desktop: a later start that hands its arguments over
// is a reopen of the running program, which shows its panel again.
#include "App/SingleInstance.hpp"
#include "DemoDesktopStartup.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"

#include <QTest>

namespace quaymark {
namespace {

class SingleInstanceStartup : public DemoDesktopStartup {
protected:
    SingleInstance::Location location() const
    {
        return {dir.filePath("data/instance.lock"), dir.filePath("instance.sock")};
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    // A later start of the program: its claim, with the running one given time to read it.
    SingleInstance::Claim laterStart()
    {
        SingleInstance later(location());
        return later.claim({QStringLiteral("Quaymark")}, 5000);
    }
};

TEST_F(SingleInstanceStartup, ALaterStartShowsTheRunningProgramsPanel)
{
    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    SingleInstance instance(location());
    ASSERT_EQ(instance.claim({QStringLiteral("Quaymark")}), SingleInstance::Claim::primary);
    startDelegate();
    ASSERT_TRUE(delegate->didStart());
    delegate->followLaterStarts(instance);
    panel().hide(PanelDisplayReason::menu(), false, false);
    ASSERT_FALSE(panel().isShown());

    EXPECT_EQ(laterStart(), SingleInstance::Claim::handedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().isShown(); }, 10000)) << "the running program did not answer";
}

} // namespace
} // namespace quaymark
