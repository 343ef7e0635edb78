#pragma once

#include "Models/Conversations/DivedNewThreadActions.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Views/Panel/List/PanelListActionButton.hpp"

#include <functional>

namespace quaymark {

// The small trailing button of an assistant project row that starts a new conversation in the
// project; the project's id prefix names the assistant ("workbuddy:", "claude:", "dsh:", else
// Dived). An invisible button keeps its 18 pt square, draws nothing and ignores clicks.
class DivedNewThreadButton : public PanelListActionButton {
    Q_OBJECT
public:
    static constexpr int frameSize = 18; // the row icon size
    static constexpr double iconSize = 14;

    DivedNewThreadButton(DivedSidebarProjectInfo project, bool isVisible, DivedNewThreadActions actions,
                         QWidget* parent = nullptr);

    void setShownInRow(bool isVisible);
    bool isShownInRow() const { return m_shown; }
    const DivedSidebarProjectInfo& project() const { return m_project; }

    // What a press does for the project, by its id prefix.
    static void start(const DivedSidebarProjectInfo& project, const DivedNewThreadActions& actions);
    static PanelListActionButtonStyle buttonStyle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DivedSidebarProjectInfo m_project;
    DivedNewThreadActions m_actions;
    bool m_shown = false;
};

} // namespace quaymark
