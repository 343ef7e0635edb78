#pragma once

#include <QObject>

namespace quaymark {

// What a scripted run waits for: a signal of its own, which (unlike a timer's) carries no private
// tag for an awaiting coroutine's queued call to lack.
class AppUninstallRunGate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

} // namespace quaymark
