#pragma once

#include "Platform/System/SessionCommands.hpp"
#include "Simulated/SimulatedRecordLimit.hpp"

#include <QHash>
#include <QObject>

namespace quaymark::platform {

// The simulated system's sleep, restart, shut down and lock: each command is recorded, nothing is
// powered off. A test may make a command fail. Main thread.
class SimulatedSessionCommands final : public QObject, public SessionCommands {
    Q_OBJECT
public:
    using QObject::QObject;

    QCoro::Task<std::optional<SessionCommandFailure>> run(SessionCommand command) override;

    // Every later run of this command fails so (none: it succeeds again).
    void fail(SessionCommand command, std::optional<SessionCommandFailure> failure);
    // The commands taken, oldest first (failed ones are not recorded).
    const QList<SessionCommand>& taken() const { return m_taken.items(); }

Q_SIGNALS:
    void commandTaken(quaymark::platform::SessionCommand command);

private:
    QHash<SessionCommand, SessionCommandFailure> m_failures;
    RecentRecords<SessionCommand> m_taken{simulatedRecordLimit};
};

} // namespace quaymark::platform
