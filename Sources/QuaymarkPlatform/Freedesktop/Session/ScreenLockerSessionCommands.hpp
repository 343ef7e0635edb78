#pragma once

#include "Platform/System/SessionCommands.hpp"

#include <QString>
#include <QStringList>

namespace quaymark::platform {

// The session commands of a machine where no login manager answers on the system bus: locking
// through xdg-screensaver where it is installed; sleep, restart and shut down say why they can't
// run. Nothing is pretended.
class ScreenLockerSessionCommands final : public SessionCommands {
public:
    // `searchPath`: where xdg-screensaver is looked for ($PATH's folders).
    explicit ScreenLockerSessionCommands(QStringList searchPath);

    QCoro::Task<std::optional<SessionCommandFailure>> run(SessionCommand command) override;

    static inline const QString lockProgram = QStringLiteral("xdg-screensaver");

private:
    QStringList m_searchPath;
};

} // namespace quaymark::platform
