#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"

namespace quaymark {

void RunningAppsView::switchVerticalListMode(const QString& mode, bool towardNext)
{
    PanelListNavigator& navigator = PanelListNavigator::shared();
    if (navigator.mode() == mode)
        return;
    PanelPageTransition& transition = navigator.pageTransition();
    if (transition.blocksNewTransition())
        return;
    // The page's rows: the time list's entries, or the listed applications.
    int total = m_model ? int(m_model->verticalApps().size()) : 0;
    if (mode == PanelListNavigator::timeMode && m_timeline) {
        PanelTimelineSources sources = m_state ? m_state->timelineSources() : PanelTimelineSources{};
        total = int(PanelTimelineMerge::timelineEntries(m_model ? m_model->unlockedApps() : QList<RunningAppInfo>{},
                                                        true, sources)
                        .entries.size());
    }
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
