#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark::platform {

namespace {

// The backing scale of the display holding the window's Space (the first display otherwise).
double simulatedPictureScale(const SimulatedDesktopState& state, const SimulatedWindow& window)
{
    for (const auto& display : state.displays)
        for (const auto& space : display.spaces)
            if (space.id == window.space)
                return std::max(1.0, display.display.backingScale);
    return state.displays.isEmpty() ? 1.0 : std::max(1.0, state.displays.first().display.backingScale);
}

// A browser window's page: its frame within the window (points) and the colour of its address.
struct SimulatedPagePicture {
    QRectF frame;
    QColor colour;
};

QImage simulatedPicture(const SimulatedWindow& window, QColor base, double scale,
                        const std::optional<SimulatedPagePicture>& page)
{
    const int width = std::max(1, static_cast<int>(std::lround(window.bounds.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(window.bounds.height() * scale)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Each window gets its own shade of its application's colour.
    const QColor own = QColor::fromHsv((base.hsvHue() + static_cast<int>(window.number % 7) * 23) % 360,
                                       std::clamp(base.hsvSaturation(), 60, 200), std::clamp(base.value(), 90, 220));
    image.fill(own.darker(160));
    QPainter painter(&image);
    painter.scale(scale, scale);
    const QSizeF size = window.bounds.size();
    const double bar = std::min(28.0, size.height());
    // Content: stripes spaced by the window number, so neighbours differ at a glance.
    painter.setPen(Qt::NoPen);
    painter.setBrush(own);
    const double step = 12.0 + static_cast<double>(window.number % 5) * 4.0;
    for (double y = bar + 6.0; y < size.height(); y += step * 2)
        painter.drawRect(QRectF(8.0, y, std::max(0.0, size.width() - 16.0), step));
    // Title bar: light, with a mark that follows the title and the title itself where fonts exist.
    painter.setBrush(QColor(0xe8, 0xe8, 0xea));
    painter.drawRect(QRectF(0, 0, size.width(), bar));
    const size_t titleHash = qHash(window.title);
    painter.setBrush(QColor::fromHsv(static_cast<int>(titleHash % 360), 180, 200));
    painter.drawRect(QRectF(std::max(0.0, size.width() - 40.0), 6.0, 28.0, std::max(0.0, bar - 12.0)));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(QRectF(12.0, 0, std::max(0.0, size.width() - 60.0), bar), Qt::AlignVCenter | Qt::AlignLeft,
                         window.title);
    }
    // The page of a browser window, one flat colour per address.
    if (page) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(page->colour);
        painter.drawRect(page->frame);
    }
    painter.end();
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace

QColor SimulatedWindowServer::pagePictureColour(const QString& url)
{
    return QColor(QColor::fromHsv(static_cast<int>(qHash(url) % 360), 110, 240).rgb());
}

QImage SimulatedWindowServer::drawWindowPicture(quint32 number) const
{
    SimulatedWindow window;
    QColor colour;
    double scale = 1.0;
    std::optional<SimulatedPagePicture> page;
    {
        const auto guard = m_desktop.lock();
        const auto* found = m_desktop.window(number);
        if (!found || found->bounds.width() < 1 || found->bounds.height() < 1)
            return {};
        window = *found;
        window.elements.clear();
        const auto* app = m_desktop.runningApplication(found->ownerPid);
        colour = app ? app->icon.color : QColor(0x8e, 0x8e, 0x93);
        scale = simulatedPictureScale(m_desktop.state(), *found);
        if (const auto* browserWindow = m_desktop.browserWindowFor(number);
            browserWindow && browserWindow->activeTabIndex >= 1 && browserWindow->activeTabIndex <= browserWindow->tabs.size()) {
            const QRectF area = m_desktop.tabStrip().pageArea(*found).translated(-found->bounds.topLeft());
            page = SimulatedPagePicture{area, pagePictureColour(browserWindow->tabs.at(browserWindow->activeTabIndex - 1).url)};
        }
    }
    return simulatedPicture(window, colour, scale, page);
}

std::optional<QImage> SimulatedWindowServer::hardwareCaptureWindow(quint32 number) const
{
    {
        const auto guard = m_desktop.lock();
        const auto* window = m_desktop.window(number);
        if (!m_available || !m_hardwareCaptureAvailable || !window || window->isMinimized)
            return std::nullopt;
    }
    QImage picture = drawWindowPicture(number);
    return picture.isNull() ? std::nullopt : std::optional<QImage>(std::move(picture));
}

std::optional<QImage> SimulatedWindowServer::windowImage(quint32 number, WindowImageOptions options) const
{
    Q_UNUSED(options)
    {
        const auto guard = m_desktop.lock();
        const auto* window = m_desktop.window(number);
        if (!m_available || !m_windowImageAvailable || !window || !m_desktop.isWindowOnScreen(*window))
            return std::nullopt;
    }
    QImage picture = drawWindowPicture(number);
    return picture.isNull() ? std::nullopt : std::optional<QImage>(std::move(picture));
}

std::optional<QList<WindowServerShareableWindow>> SimulatedWindowServer::shareableWindows() const
{
    const auto guard = m_desktop.lock();
    if (!m_available || !m_screenCaptureAvailable)
        return std::nullopt;
    QList<WindowServerShareableWindow> result;
    for (const auto& window : m_desktop.state().windows)
        if (window.layer > desktopElementLayerLimit)
            result.append(WindowServerShareableWindow{window.number, window.bounds});
    return result;
}

std::optional<QImage> SimulatedWindowServer::screenshotWindow(quint32 number, QSize pixelSize) const
{
    {
        const auto guard = m_desktop.lock();
        if (!m_available || !m_screenCaptureAvailable || !m_desktop.window(number) || pixelSize.isEmpty())
            return std::nullopt;
    }
    const QImage picture = drawWindowPicture(number);
    if (picture.isNull())
        return std::nullopt;
    return picture.scaled(pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace quaymark::platform
