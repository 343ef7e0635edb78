#include "Services/QuickSwitches/Shell.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QCoreApplication>
#include <QStringDecoder>

#include <qcoro/qcorofuture.h>

namespace quaymark {

namespace {

QString utf8OrEmpty(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QString Shell::defaultsProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/quaymark-defaults");
}

Shell::ProcessResult Shell::runBlocking(const QString& program, const QStringList& arguments, Duration limit)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.timeout = limit;
    const quaymark::ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result) {
        const ProcessError& error = result.error();
        QString output = utf8OrEmpty(error.standardOutput + error.standardError);
        if (!error.message.isEmpty())
            output += (output.isEmpty() ? QString() : QLatin1String("\n")) + error.message;
        return {1, output};
    }
    return {result->exitCode, utf8OrEmpty(result->standardOutput + result->standardError)};
}

QCoro::Task<Shell::ProcessResult> Shell::run(QString program, QStringList arguments)
{
    // No temporaries in the awaited expression: the compiler mishandles their lifetime there.
    std::function<ProcessResult()> job = [program, arguments] { return runBlocking(program, arguments); };
    PoolJob<ProcessResult> waiting(std::move(job));
    const ProcessResult result = co_await waiting;
    co_return result;
}

bool Shell::readBoolDefaults(const QString& domain, const QString& key, bool defaultValue)
{
    const ProcessResult result = runBlocking(defaultsProgram(), {QStringLiteral("read"), domain, key});
    if (result.status != 0)
        return defaultValue;
    return parseBool(result.output).value_or(defaultValue);
}

QString Shell::readStringDefaults(const QString& domain, const QString& key, const QString& defaultValue)
{
    const ProcessResult result = runBlocking(defaultsProgram(), {QStringLiteral("read"), domain, key});
    if (result.status != 0)
        return defaultValue;
    const QString value = result.output.trimmed();
    return value.isEmpty() ? defaultValue : value;
}

QCoro::Task<bool> Shell::boolDefaults(QString domain, QString key, bool defaultValue)
{
    std::function<bool()> job = [domain, key, defaultValue] { return readBoolDefaults(domain, key, defaultValue); };
    PoolJob<bool> waiting(std::move(job));
    const bool value = co_await waiting;
    co_return value;
}

QCoro::Task<std::expected<void, VeroVavoroError>> Shell::writeBoolDefaults(QString domain, QString key, bool value)
{
    QStringList arguments;
    arguments << QLatin1String("write") << domain << key << QLatin1String("-bool") << (value ? QLatin1String("true") : QLatin1String("false"));
    const QString program = defaultsProgram();
    const ProcessResult result = co_await run(program, arguments);
    if (result.status != 0)
        co_return std::unexpected(VeroVavoroError::commandFailed(result.output));
    co_return std::expected<void, VeroVavoroError>{};
}

std::optional<bool> Shell::parseBool(const QString& text)
{
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("0") || value == QLatin1String("false") || value == QLatin1String("no"))
        return false;
    return std::nullopt;
}

} // namespace quaymark
