#include "Views/Conversations/DivedNewThreadButton.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

namespace quaymark {

PanelListActionButtonStyle DivedNewThreadButton::buttonStyle()
{
    PanelListActionButtonStyle style;
    style.size = 24;
    style.color = QuaymarkSystemColors::label().opacity(0.42);
    style.hoverColor = QuaymarkThemeColors::controlAccent();
    style.showsHoverChrome = false;
    return style;
}

DivedNewThreadButton::DivedNewThreadButton(DivedSidebarProjectInfo project, bool isVisible,
                                           DivedNewThreadActions actions, QWidget* parent)
    : PanelListActionButton(QString(), iconSize, buttonStyle(), parent)
    , m_project(std::move(project))
    , m_actions(std::move(actions))
{
    setIconImage(QuaymarkIcons::chatGPTNewChatImage());
    setFixedSize(frameSize, frameSize);
    quaymarkTip(this, [] { return QuaymarkL10n::text(QStringLiteral("dived.task.new"), QStringLiteral("New Task")); });
    setShownInRow(isVisible);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_shown)
            start(m_project, m_actions);
    });
}

void DivedNewThreadButton::setShownInRow(bool isVisible)
{
    m_shown = isVisible;
    setEnabled(isVisible);
    update();
}

void DivedNewThreadButton::start(const DivedSidebarProjectInfo& project, const DivedNewThreadActions& actions)
{
    const auto call = [](const auto& action, const auto&... arguments) {
        if (action)
            action(arguments...);
    };
    if (project.id.startsWith(QStringLiteral("workbuddy:")))
        return call(actions.newWorkBuddySession);
    if (project.id.startsWith(QStringLiteral("claude:")))
        return call(actions.newClaudeSession, project);
    if (project.id.startsWith(QStringLiteral("dsh:")))
        return call(actions.newDSHSession);
    call(actions.prepareForContentActivation);
    if (project.isCustomSection)
        return call(actions.newDivedThreadInSection, project);
    if (project.path && !project.path->isEmpty())
        return call(actions.openDivedNewThread, *project.path);
    call(actions.newProjectlessDivedThread);
}

void DivedNewThreadButton::paintEvent(QPaintEvent* event)
{
    if (!m_shown)
        return; // opacity 0: the place is kept, nothing drawn
    PanelListActionButton::paintEvent(event);
}

} // namespace quaymark
