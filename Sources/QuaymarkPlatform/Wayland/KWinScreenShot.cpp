#include "Wayland/KWinScreenShot.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quaymark::platform {

static_assert(QImage::Format_RGB32 == 4 && QImage::Format_ARGB32 == 5 && QImage::Format_ARGB32_Premultiplied == 6
              && QImage::Format_RGBX8888 == 16 && QImage::Format_RGBA8888 == 17 && QImage::Format_RGBA8888_Premultiplied == 18);

const QString KWinScreenShot::service = QStringLiteral("org.kde.KWin");
const QString KWinScreenShot::path = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString KWinScreenShot::interface = QStringLiteral("org.kde.KWin.ScreenShot2");

namespace {

// Reads exactly size bytes from the pipe before the deadline.
std::expected<QByteArray, QString> readPicture(int fd, qint64 size, QDeadlineTimer deadline)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qint64 at = 0;
    while (at < size) {
        pollfd ready{fd, POLLIN, 0};
        const int waited = ::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return std::unexpected(QStringLiteral("KWin sent %1 of the picture's %2 bytes in time").arg(at).arg(size));
        const ssize_t got = ::read(fd, bytes.data() + at, size_t(size - at));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return std::unexpected(QStringLiteral("KWin ended the picture after %1 of its %2 bytes").arg(at).arg(size));
        at += got;
    }
    return bytes;
}

} // namespace

std::expected<QImage, QString> KWinScreenShot::windowPicture(const QString& uuid, std::chrono::milliseconds timeout) const
{
    if (uuid.isEmpty())
        return std::unexpected(QStringLiteral("KWin told no name of the window"));
    const QVariantMap options{{QStringLiteral("include-cursor"), false},
                              {QStringLiteral("include-decoration"), false},
                              {QStringLiteral("native-resolution"), false}};
    return capture(QStringLiteral("CaptureWindow"), {uuid, options}, timeout);
}

std::expected<QImage, QString> KWinScreenShot::capture(const QString& method, const QVariantList& arguments,
                                                       std::chrono::milliseconds timeout) const
{
    if (!m_bus.isConnected())
        return std::unexpected(QStringLiteral("no session bus"));
    const std::lock_guard lock(m_lock);
    const QDeadlineTimer deadline(timeout);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return std::unexpected(QStringLiteral("no pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const int readEnd = ends[0];
    QDBusMessage answer;
    {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        // The message carries its own copy of the write end; ours closes at once.
        call.setArguments(arguments);
        call << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
        ::close(ends[1]);
        answer = m_bus.call(call, QDBus::Block, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    const auto closeReadEnd = qScopeGuard([readEnd] { ::close(readEnd); });
    if (answer.type() == QDBusMessage::ErrorMessage) {
        const QString refusal = kwin_screenshot::refusalText(answer.errorName());
        if (!refusal.isEmpty()) {
            m_refused.store(true, std::memory_order_relaxed);
            return std::unexpected(refusal);
        }
        return std::unexpected(QStringLiteral("KWin answered %1: %2").arg(answer.errorName(), answer.errorMessage()));
    }
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 1)
        return std::unexpected(QStringLiteral("KWin's answer is no picture"));
    const QVariantMap results = qdbus_cast<QVariantMap>(answer.arguments().first());
    QString why;
    const auto layout = kwin_screenshot::layout(results, &why);
    if (!layout)
        return std::unexpected(why);
    const auto bytes = readPicture(readEnd, layout->bytes, deadline);
    if (!bytes)
        return std::unexpected(bytes.error());
    QImage image(layout->width, layout->height, QImage::Format(layout->format));
    if (image.isNull())
        return std::unexpected(QStringLiteral("no memory for the picture"));
    const qsizetype row = qsizetype(layout->width) * 4;
    for (int y = 0; y < layout->height; ++y)
        std::memcpy(image.scanLine(y), bytes->constData() + qint64(y) * layout->stride, size_t(row));
    return image;
}

} // namespace quaymark::platform
