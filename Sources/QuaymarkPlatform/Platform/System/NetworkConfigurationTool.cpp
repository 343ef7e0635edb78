#include "Platform/System/NetworkConfigurationTool.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QStringDecoder>

namespace quaymark::platform {

QString ProcessNetworkConfigurationTool::run(const QStringList& arguments, Duration timeout)
{
    ProcessRequest request;
    request.program = m_program;
    request.arguments = arguments;
    request.timeout = timeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(result->standardOutput);
    if (decoder.hasError())
        return {};
    return text;
}

} // namespace quaymark::platform
