#pragma once

#include <QObject>

namespace quaymark {

class NotificationCenter;
class PanelListNavigator;
class PanelListScrollSpy;
class PanelPageTransition;
class PanelRowRemovalTransition;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class Scheduler;
class TabRowFrameRegistry;

// The vertical list's shared navigator, page transition, scroll spy, row frames and row removal on the program's timers and
// stores, installed as the process-wide ones for as long as this object lives.
class PanelListServices : public QObject {
    Q_OBJECT
public:
    PanelListServices(Scheduler& scheduler, QuaymarkConfigurationStore& configuration, QuaymarkRuntimeStore& runtime,
                      NotificationCenter& notifications, QObject* parent = nullptr);
    ~PanelListServices() override;

    PanelListNavigator& navigator() const { return *m_navigator; }
    PanelPageTransition& pageTransition() const { return *m_transition; }
    PanelListScrollSpy& scrollSpy() const { return *m_spy; }
    TabRowFrameRegistry& rowFrames() const { return *m_rowFrames; }

private:
    PanelListScrollSpy* m_spy = nullptr;
    PanelPageTransition* m_transition = nullptr;
    PanelListNavigator* m_navigator = nullptr;
    TabRowFrameRegistry* m_rowFrames = nullptr;
    PanelRowRemovalTransition* m_rowRemoval = nullptr;
};

} // namespace quaymark
