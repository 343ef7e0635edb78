#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Workspace/PinnedApplicationsSource.hpp"

#include <QStringList>

namespace quaymark::platform {

// GNOME Shell's favourite applications: `gsettings get org.gnome.shell favorite-apps` (argv, no
// shell, in the C locale, with a time-out). A desktop without that schema or key keeps no list.
class GsettingsPinnedApplications final : public PinnedApplicationsSource {
public:
    static constexpr Duration kToolTimeout = seconds(5);
    static inline const QString schema = QStringLiteral("org.gnome.shell");
    static inline const QString key = QStringLiteral("favorite-apps");

    // program: the tool to run (a name looked up on PATH, or a path).
    explicit GsettingsPinnedApplications(QString program = QStringLiteral("gsettings"), Duration timeout = kToolTimeout);

    std::expected<std::optional<QStringList>, PinnedApplicationsError> pinnedDesktopIDs() const override;

    // The tool's answer: its exit code, standard output and error.
    static std::expected<std::optional<QStringList>, PinnedApplicationsError>
    interpret(int exitCode, const QByteArray& standardOutput, const QByteArray& standardError);

private:
    QString m_program;
    Duration m_timeout;
};

} // namespace quaymark::platform
