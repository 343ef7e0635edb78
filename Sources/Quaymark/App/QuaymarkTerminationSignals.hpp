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

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quaymark
