#include "Freedesktop/Applications/GsettingsPinnedApplications.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Settings/GVariantStringArrayText.hpp"
#include "Freedesktop/Settings/SystemToolAnswers.hpp"

#include <QProcessEnvironment>

namespace quaymark::platform {

GsettingsPinnedApplications::GsettingsPinnedApplications(QString program, Duration timeout)
    : m_program(std::move(program))
    , m_timeout(timeout)
{
}

std::expected<std::optional<QStringList>, PinnedApplicationsError> GsettingsPinnedApplications::pinnedDesktopIDs() const
{
    ProcessRequest request;
    request.program = m_program;
    request.arguments = {QStringLiteral("get"), schema, key};
    request.timeout = m_timeout;
    // The tool's messages in English, so that "No such schema" reads the same in every language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));
    request.environment = environment.toStringList();
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result) {
        switch (result.error().kind) {
        case ProcessErrorKind::ProgramMissing:
            return std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::ToolMissing, result.error().message});
        case ProcessErrorKind::TimedOut:
            return std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::TimedOut, result.error().message});
        case ProcessErrorKind::FailedToStart:
        case ProcessErrorKind::Crashed:
            break;
        }
        return std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::Failed, result.error().message});
    }
    return interpret(result->exitCode, result->standardOutput, result->standardError);
}

std::expected<std::optional<QStringList>, PinnedApplicationsError>
GsettingsPinnedApplications::interpret(int exitCode, const QByteArray& standardOutput, const QByteArray& standardError)
{
    if (exitCode != 0) {
        if (GsettingsAnswers::isMissingKey(standardError))
            return std::optional<QStringList>();
        return std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::Failed,
                                                       QStringLiteral("gsettings ended with %1").arg(exitCode)});
    }
    std::optional<QStringList> ids = gvariant_string_array_text::parse(standardOutput);
    if (!ids)
        return std::unexpected(PinnedApplicationsError{PinnedApplicationsErrorKind::Unreadable,
                                                       QStringLiteral("gsettings printed no list of strings")});
    return ids;
}

} // namespace quaymark::platform
