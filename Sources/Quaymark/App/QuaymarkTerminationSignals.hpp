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

Q_SIGNALS:
    // A signal was heard: a wait of the start-up's own, before the main loop runs, ends on it
    // (the application's quit reaches only the main loop).
    void requested();

private:
    QSocketNotifier* m_notifier = nullptr;
    bool m_received = false;
};

} // namespace quaymark
