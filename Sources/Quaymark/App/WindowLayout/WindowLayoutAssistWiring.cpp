#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"

#include <QObject>

namespace quaymark {

namespace {

constexpr const char* windowLayoutAssistObjectName = "Quaymark.windowLayoutAssist";

// Keeps the workspace the assist reads file icons from as long as the assist.
class WindowLayoutAssistHolder final : public QObject {
public:
    WindowLayoutAssistHolder(QObject* owner, Scheduler& scheduler, std::shared_ptr<platform::Workspace> workspace)
        : QObject(owner), m_workspace(std::move(workspace)), m_assist(scheduler, m_workspace.get(), this)
    {
        setObjectName(QString::fromLatin1(windowLayoutAssistObjectName));
    }
    WindowLayoutAssist& assist() { return m_assist; }

private:
    std::shared_ptr<platform::Workspace> m_workspace;
    WindowLayoutAssist m_assist;
};

} // namespace

WindowLayoutAssist& WindowLayoutAssistWiring::install(QObject* owner, Scheduler& scheduler,
                                                      std::shared_ptr<platform::Workspace> workspace)
{
    if (WindowLayoutAssist* existing = of(owner))
        return *existing;
    return (new WindowLayoutAssistHolder(owner, scheduler, std::move(workspace)))->assist();
}

WindowLayoutAssist* WindowLayoutAssistWiring::of(const QObject* owner)
{
    if (!owner)
        return nullptr;
    // Only the holder carries the name.
    QObject* found = owner->findChild<QObject*>(QString::fromLatin1(windowLayoutAssistObjectName), Qt::FindDirectChildrenOnly);
    return found ? &static_cast<WindowLayoutAssistHolder*>(found)->assist() : nullptr;
}

} // namespace quaymark
