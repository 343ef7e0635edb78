#include "Views/RunningAppsView.hpp"

#include "Views/PanelListNavigator.hpp"
#include "Views/PanelListScrollSpy.hpp"
#include "Views/PanelPageTransition.hpp"
#include "Views/PanelTimelineView.hpp"
#include "Views/RunningAppsState.hpp"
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
