#include "Freedesktop/Settings/GtkShowHiddenSetting.hpp"

#include "Foundation/ProcessRunner.hpp"

#include <QCoreApplication>
#include <QThread>

namespace quaymark::platform {

namespace {

std::optional<QByteArray> readWithGsettings()
{
    ProcessRequest request;
    request.program = QStringLiteral("gsettings");
    request.arguments = {QStringLiteral("get"), QStringLiteral("org.gtk.Settings.FileChooser"), QStringLiteral("show-hidden")};
    request.timeout = GtkShowHiddenSetting::kToolTimeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    return result->standardOutput;
}

bool isOnMainThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

GtkShowHiddenSetting::GtkShowHiddenSetting(Reader reader, const Clock* clock)
    : m_reader(reader ? std::move(reader) : Reader(readWithGsettings))
    , m_clock(clock ? clock : &SystemClock::shared())
{
}

GtkShowHiddenSetting& GtkShowHiddenSetting::shared()
{
    static GtkShowHiddenSetting setting;
    return setting;
}

bool GtkShowHiddenSetting::value()
{
    if (isOnMainThread())
        return m_value.load();
    std::lock_guard lock(m_mutex);
    const Duration now = m_clock->monotonic();
    if (m_readAt && now - *m_readAt < kCacheLifetime)
        return m_value.load();
    const std::optional<QByteArray> output = m_reader();
    const bool value = output && parse(*output);
    m_value.store(value);
    m_readAt = m_clock->monotonic();
    return value;
}

bool GtkShowHiddenSetting::parse(const QByteArray& output)
{
    return output.trimmed() == "true";
}

} // namespace quaymark::platform
