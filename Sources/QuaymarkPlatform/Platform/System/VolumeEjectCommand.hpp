#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// A program whose run ejects a volume: exit status 0 means ejected.
struct EjectCommand {
    QString program;
    QStringList arguments;
};

// A volume source that ejects through a child process, which the caller runs without holding a
// thread and kills when it takes too long. Sources without it eject in-process (Volumes::eject).
class EjectCommandSource {
public:
    virtual ~EjectCommandSource() = default;
    // The command for the volume mounted at the path; none when this source does not list it.
    // Any thread.
    virtual std::optional<EjectCommand> ejectCommand(const QString& path) const = 0;
};

} // namespace quaymark::platform
