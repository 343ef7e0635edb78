#include "Services/Panel/PanelKeepWarm.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Support/Panel/PanelVerticalFade.hpp"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

namespace quaymark {

PanelKeepWarm::PanelKeepWarm(PanelController& panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
{
}

void PanelKeepWarm::tick()
{
    const Duration now = m_panel.scheduler().clock().monotonic();
    if (m_lastWarmAt && now - *m_lastWarmAt < kSpacing)
        return;
    if (isDragActive && isDragActive())
        return;
    const QRectF clearance = AppKitRect::grown(m_panel.restingFrame(), kPointerClearance);
    if (AppKitRect::contains(clearance, m_panel.displays().pointerLocation()))
        return;
    render();
}

Duration PanelKeepWarm::dueIn() const
{
    if (!m_lastWarmAt)
        return Duration(0);
    return std::max(Duration(0), *m_lastWarmAt + kSpacing - m_panel.scheduler().clock().monotonic());
}

bool PanelKeepWarm::render()
{
    PanelWindow* window = m_panel.panel();
    QWidget* content = window ? window->contentView() : nullptr;
    if (!content)
        return false;
    const QSize size = content->size();
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    const qreal scale = content->devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * scale).toSize();
    // The bitmap of the last turn is drawn into again while the panel keeps its size: a new one
    // would cost the system a fresh page of memory for every 4 kB of it, each minute.
    if (m_bitmap.size() != pixels || m_bitmap.devicePixelRatio() != scale) {
        m_bitmap = QImage();
        m_bitmap = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (m_bitmap.isNull())
            return false;
        m_bitmap.setDevicePixelRatio(scale);
    }
    QImage& image = m_bitmap;
    image.fill(Qt::transparent);

    m_lastWarmAt = m_panel.scheduler().clock().monotonic();
    QElapsedTimer timer;
    timer.start();
    {
        // Every view paints as on screen; only the list's fade, a picture of its own that warms
        // nothing, is left out.
        const EdgeFadeEffect::UnmaskedScope unmasked;
        content->render(&image);
    }
    const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QuaymarkDiagnostics::debug(QStringLiteral("keep warm took %1 ms").arg(milliseconds, 0, 'f', 1));
    return true;
}

} // namespace quaymark
