#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Conversations/AssistantAccessibilityControls.hpp"

// The program's own start-up on the demo desktop hands out the assistant controls, and a call
// through them changes what the assistants show.

using namespace quaymark;

namespace {

constexpr qint32 divedPid = 1012;
constexpr qint32 dshPid = 1040;

class AssistantControlsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        controls = delegate->appState()->assistantControls();
        ASSERT_NE(controls, nullptr);
    }
    template <typename T>
    T await(QFuture<T> future)
    {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.result();
    }

    // The texts of the rows below an element of the simulated application, "*" before the selected one.
    QStringList rows(qint32 pid, const QString& identifier)
    {
        const auto guard = desktop->lock();
        QStringList result;
        std::function<void(const platform::SimulatedElement&)> collect = [&](const platform::SimulatedElement& element) {
            for (const auto& child : element.children) {
                if (child.role == QLatin1String("AXRow") && !child.isHidden) {
                    bool selected = false;
                    for (const auto& [name, value] : child.attributes)
                        selected = selected || (name == QLatin1String("AXSelected") && value.toBool() == true);
                    result << (selected ? QStringLiteral("*") : QString()) + child.children.value(0).value->toString().value_or(QString());
                }
                collect(child);
            }
        };
        if (const auto* element = desktop->elementWithIdentifier(pid, identifier))
            collect(*element);
        return result;
    }

    AssistantAccessibilityControls* controls = nullptr;
};

} // namespace

TEST_F(AssistantControlsStartup, OpensASessionInAFoldedWorkspaceAndStartsANewOneInDSH)
{
    // Workspace headers included; "Trip budget" is in the folded "Personal".
    EXPECT_EQ(rows(dshPid, "sessions"), QStringList({"Work", "*Refactor the platform layer", "Release notes draft", "Personal"}));

    EXPECT_TRUE(await(controls->selectDSHSessionInBackground(dshPid, "Trip budget")));
    EXPECT_EQ(rows(dshPid, "sessions"),
              QStringList({"Work", "Refactor the platform layer", "Release notes draft", "Personal", "*Trip budget"}));

    EXPECT_EQ(await(controls->startNewDSHSessionInBackground(dshPid)), AssistantAccessibilityControls::SessionStart::confirmed);
    EXPECT_EQ(rows(dshPid, "sessions"), QStringList({"Work", "Refactor the platform layer", "Release notes draft", "Personal",
                                                     "Trip budget", "*New session"}));
}

TEST_F(AssistantControlsStartup, StartsANewChatInADivedProject)
{
    EXPECT_TRUE(await(controls->pressDivedSectionNewThreadButtonInBackground(divedPid, "Travel")));
    EXPECT_EQ(rows(divedPid, "project-travel"), QStringList({"*New chat"}));
    EXPECT_TRUE(rows(divedPid, "project-quaymark").isEmpty());
}
