#include "Freedesktop/Settings/GnomeAnimationsSetting.hpp"

#include "Foundation/ProcessRunner.hpp"

namespace quaymark::platform {

GnomeAnimationsSetting::GnomeAnimationsSetting(QString program) : m_program(std::move(program)) {}

std::optional<QByteArray> GnomeAnimationsSetting::run(const QStringList& arguments) const
{
    ProcessRequest request;
    request.program = m_program;
    request.arguments = arguments;
    request.timeout = kToolTimeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    return result->standardOutput;
}

std::optional<bool> GnomeAnimationsSetting::parse(const QByteArray& output)
{
    const QByteArray text = output.trimmed();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

std::optional<bool> GnomeAnimationsSetting::read() const
{
    const std::optional<QByteArray> output = run({QStringLiteral("get"), schema, key});
    return output ? parse(*output) : std::nullopt;
}

bool GnomeAnimationsSetting::write(bool enabled) const
{
    return run({QStringLiteral("set"), schema, key, enabled ? QStringLiteral("true") : QStringLiteral("false")}).has_value();
}

bool GnomeAnimationsSetting::reset() const
{
    return run({QStringLiteral("reset"), schema, key}).has_value();
}

} // namespace quaymark::platform
