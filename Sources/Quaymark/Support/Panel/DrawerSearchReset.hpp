#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>

#include <functional>

namespace quaymark {

// Decides when a drawer's query is thrown away after the drawer closes: 0.23 s after a close when
// a result was opened (or at once when the drawer shows again before that), 5 s otherwise.
// A drawer keeps one for the life of its view; main thread only.
class DrawerSearchReset final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration clearDelayAfterUse = seconds(0.23);
    static constexpr Duration clearDelayWithoutUse = seconds(5);

    explicit DrawerSearchReset(Scheduler& scheduler, QObject* parent = nullptr);

    void drawerDidShow();
    // `clear` empties the drawer's query; it replaces an action handed over earlier without running it.
    void drawerDidClose(std::function<void()> clear);
    void markResultUsed();

    bool isWaiting() const { return m_clearTask.isPending(); }

private:
    void flush();

    Scheduler& m_scheduler;
    bool m_didUseResult = false;
    ScheduledTask m_clearTask;
    std::function<void()> m_pendingClear;
};

} // namespace quaymark
