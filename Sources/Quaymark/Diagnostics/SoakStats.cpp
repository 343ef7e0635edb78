#include "Diagnostics/SoakStats.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <malloc.h>

namespace quaymark {

HeapFigures SoakStats::heap()
{
    const struct mallinfo2 info = mallinfo2();
    return {qint64(info.uordblks + info.hblkhd), qint64(info.arena + info.hblkhd), qint64(info.hblkhd)};
}

QString SoakStats::line(const HeapFigures& figures)
{
    return QStringLiteral("soak heap: in use %1 kB, held %2 kB, mapped %3 kB")
        .arg(figures.inUseBytes / 1024)
        .arg(figures.heldBytes / 1024)
        .arg(figures.mappedBytes / 1024);
}

std::unique_ptr<SoakStats> SoakStats::fromEnvironment()
{
    if (!qEnvironmentVariableIsSet(environmentVariable))
        return nullptr;
    bool isNumber = false;
    const int seconds = qEnvironmentVariableIntValue(environmentVariable, &isNumber);
    const std::chrono::seconds interval = isNumber && seconds > 0 ? std::chrono::seconds(seconds) : defaultInterval;
    return std::make_unique<SoakStats>(interval);
}

SoakStats::SoakStats(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
    QObject::connect(&m_timer, &QTimer::timeout, this, [] { QuaymarkDiagnostics::info(line(heap())); });
    m_timer.start();
    QuaymarkDiagnostics::info(line(heap()));
}

} // namespace quaymark
