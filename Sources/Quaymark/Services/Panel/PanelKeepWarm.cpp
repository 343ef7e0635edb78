#include "Services/Panel/PanelKeepWarm.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Support/Panel/PanelVerticalFade.hpp"

#include <QElapsedTimer>
#include <QEvent>
#include <QMetaMethod>
#include <QImage>
#include <QWidget>

namespace quaymark {

PanelKeepWarm::PanelKeepWarm(PanelController& panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
{
}

void PanelKeepWarm::watchChanges(const QObject* source)
{
    if (!source)
        return;
    m_watchesChanges = true;
    const QMetaObject* meta = source->metaObject();
    const int note = staticMetaObject.indexOfMethod("noteChange()");
    // Every signal of the class and its bases but QObject's own (destroyed, objectNameChanged).
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            QMetaObject::connect(source, i, this, note);
    }
}

void PanelKeepWarm::noteChange()
{
    noteContentChanged();
}

bool PanelKeepWarm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::ScreenChangeInternal:
        noteContentChanged();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool PanelKeepWarm::unchangedSinceRender(const QWidget* content) const
{
    return m_watchesChanges && m_lastWarmAt && content == m_renderedContent && m_contentChanges == m_renderedChanges
        && content->size() == m_renderedSize && content->devicePixelRatioF() == m_renderedScale;
}

void PanelKeepWarm::tick()
{
    // A shown panel draws as it shows: nothing is kept warm, and the pointer is not asked for.
    if (m_panel.isShown())
        return;
    const Duration now = m_panel.scheduler().clock().monotonic();
    if (m_lastLookAt && now - *m_lastLookAt < kSpacing)
        return;
    if (isDragActive && isDragActive()) {
        // What the drag moves may look otherwise once it ends.
        noteContentChanged();
        return;
    }
    const QRectF clearance = AppKitRect::grown(m_panel.restingFrame(), kPointerClearance);
    if (AppKitRect::contains(clearance, m_panel.displays().pointerLocation()))
        return;
    PanelWindow* window = m_panel.panel();
    if (const QWidget* content = window ? window->contentView() : nullptr; content && unchangedSinceRender(content)) {
        m_lastLookAt = now;
        ++m_unchangedLooks;
        return;
    }
    render();
}

Duration PanelKeepWarm::dueIn() const
{
    if (m_panel.isShown())
        return Duration::max();
    if (!m_lastLookAt)
        return Duration(0);
    return std::max(Duration(0), *m_lastLookAt + kSpacing - m_panel.scheduler().clock().monotonic());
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
    // Drawing every minute, the bitmap of the last turn is drawn into again while the panel keeps
    // its size: a new one would cost the system a fresh page of memory for every 4 kB of it, each
    // minute. Drawing only after a change, it goes after each render (a panel-sized picture).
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
    m_lastLookAt = m_lastWarmAt;
    if (m_watchesChanges && content != m_renderedContent) {
        // A change of the content's look tells of itself to the content alone.
        if (m_renderedContent)
            m_renderedContent->removeEventFilter(this);
        content->installEventFilter(this);
    }
    m_renderedContent = content;
    m_renderedChanges = m_contentChanges;
    m_renderedSize = size;
    m_renderedScale = scale;
    QElapsedTimer timer;
    timer.start();
    {
        // Every view paints as on screen; only the list's fade, a picture of its own that warms
        // nothing, is left out.
        const EdgeFadeEffect::UnmaskedScope unmasked;
        content->render(&image);
    }
    if (m_watchesChanges)
        m_bitmap = QImage();
    const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QuaymarkDiagnostics::debug(QStringLiteral("keep warm took %1 ms").arg(milliseconds, 0, 'f', 1));
    return true;
}

} // namespace quaymark
