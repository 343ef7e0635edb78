#include "Views/RunningAppsView.hpp"

#include "Views/PanelListNavigator.hpp"
#include "Views/PanelListScrollSpy.hpp"
#include "Views/PanelPageTransition.hpp"
#include "Views/RunningAppsListModel.hpp"

namespace quaymark {

void RunningAppsView::switchVerticalListMode(const QString& mode, bool towardNext)
{
    PanelListNavigator& navigator = PanelListNavigator::shared();
    if (navigator.mode() == mode)
        return;
    PanelPageTransition& transition = navigator.pageTransition();
    if (transition.blocksNewTransition())
        return;
    // The time list is not built: both modes list the applications, so both pages count them.
    const int total = m_model ? int(m_model->verticalApps().size()) : 0;
    QPointer<PanelListNavigator> target(&navigator);
    transition.run(
        towardNext,
        [target, mode, total] {
            if (!target)
                return;
            target->scrollSpy().clearPendingGroupID();
            target->switchMode(mode, total);
        },
        [target] {
            if (target)
                target->listReplaced();
        });
}

} // namespace quaymark
