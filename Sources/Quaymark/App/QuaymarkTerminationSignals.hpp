#pragma once

#include <QObject>

class QSocketNotifier;

namespace quaymark {

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl-C, a closed terminal) into a normal quit of the
// application, so the shutdown steps run and the configuration and the log are written.
class QuaymarkTerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit QuaymarkTerminationSignals(QObject* parent = nullptr);
    ~QuaymarkTerminationSignals() override;

    // Whether a signal was heard (its quit is lost when heard before the main loop runs).
    bool received() const { return m_received; }

private:
    QSocketNotifier* m_notifier = nullptr;
    bool m_received = false;
};

} // namespace quaymark
