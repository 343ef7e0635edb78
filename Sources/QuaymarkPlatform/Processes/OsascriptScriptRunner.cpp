#include "Processes/OsascriptScriptRunner.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QFileInfo>
#include <QStringDecoder>

namespace quaymark::platform {

namespace osascript_script_runner_detail {

// The error text as UTF-8; bytes that do not decode give an empty text.
QString decodedErrorText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace osascript_script_runner_detail

OsascriptScriptRunner::OsascriptScriptRunner(QString program) : m_program(std::move(program)) {}

QStringList OsascriptScriptRunner::arguments(ScriptLanguage language, const QString& source)
{
    if (language == ScriptLanguage::JavaScript)
        return {QStringLiteral("-l"), QStringLiteral("JavaScript"), QStringLiteral("-e"), source};
    return {QStringLiteral("-e"), source};
}

QCoro::Task<ScriptResult> OsascriptScriptRunner::run(ScriptRequest request)
{
    using osascript_script_runner_detail::decodedErrorText;
    ProcessRequest process;
    process.program = m_program;
    process.arguments = arguments(request.language, request.source);
    if (!request.arguments.isEmpty())
        process.arguments << QStringLiteral("--") << request.arguments;
    process.timeout = request.timeout.value_or(defaultTimeout);
    const ProcessResult result = co_await ProcessRunner::run(std::move(process));
    if (!result) {
        switch (result.error().kind) {
        case ProcessErrorKind::ProgramMissing:
        case ProcessErrorKind::FailedToStart:
            co_return std::unexpected(ScriptError{ScriptErrorKind::InterpreterMissing, -1, result.error().message});
        case ProcessErrorKind::TimedOut:
            co_return std::unexpected(ScriptError{ScriptErrorKind::TimedOut, -1, result.error().message});
        case ProcessErrorKind::Crashed:
            co_return std::unexpected(
                ScriptError{ScriptErrorKind::ExitStatus, -1, decodedErrorText(result.error().standardError)});
        }
        co_return std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, -1, result.error().message});
    }
    if (result->exitCode != 0)
        co_return std::unexpected(
            ScriptError{ScriptErrorKind::ExitStatus, result->exitCode, decodedErrorText(result->standardError)});
    co_return QString::fromUtf8(result->standardOutput);
}

} // namespace quaymark::platform
