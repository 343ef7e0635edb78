#include "Support/Style/QuaymarkWindowShape.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/OwnNativeWindow.hpp"

#include <QApplication>
#include <QBitmap>
#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <QWindow>

namespace quaymark::QuaymarkWindowShape {

namespace {

constexpr const char* kShapeProperty = "quaymarkWindowShape";
// The native window the shape was given to (the toolkit may make the window again).
constexpr const char* kShapedWindowProperty = "quaymarkWindowShapeNativeID";


class WindowShapeRules final : public QObject {
public:
    explicit WindowShapeRules(std::shared_ptr<platform::OwnWindowCompositing> compositing) : m_compositing(std::move(compositing))
    {
        QObject::connect(m_compositing.get(), &platform::OwnWindowCompositing::compositingChanged, this, [this] { follow(); });
        follow();
    }
    ~WindowShapeRules() override { stopShaping(); }

    bool isShaping() const { return m_shaping; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Paint && type != QEvent::WinIdChange)
            return false;
        if (!object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow() || !widget->testAttribute(Qt::WA_TranslucentBackground))
            return false;
        if (type == QEvent::Paint) {
            if (m_rendering)
                return false;
            // The shape's edge and what is fainter inside it lie on an opaque ground.
            if (widget->property(kShapeProperty).isValid()) {
                QPainter painter(widget);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                QColor ground = QuaymarkThemeColors::windowBackground().resolve();
                ground.setAlpha(255);
                painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), ground);
            }
            // A whole repaint may draw another outline (a tooltip's pointer moved): shaped anew
            // once the loop comes back.
            if (static_cast<QPaintEvent*>(event)->rect().contains(widget->rect()))
                scheduleShape(widget);
            return false;
        }
        if (type == QEvent::WinIdChange) {
            // A new native window (the toolkit made it again) has no shape yet.
            widget->setProperty(kShapedWindowProperty, QVariant());
            scheduleShape(widget);
            return false;
        }
        if (type == QEvent::Resize && !widget->isVisible())
            return false;
        shape(widget);
        return false;
    }

private:
    void follow()
    {
        const bool shaping = !m_compositing->isCompositing();
        if (shaping == m_shaping)
            return;
        if (shaping) {
            m_shaping = true;
            qApp->installEventFilter(this);
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->testAttribute(Qt::WA_TranslucentBackground)) {
                    shape(window);
                    window->update();
                }
        } else {
            stopShaping();
        }
    }

    void stopShaping()
    {
        if (!m_shaping)
            return;
        m_shaping = false;
        qApp->removeEventFilter(this);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->property(kShapeProperty).isValid())
                continue;
            window->setProperty(kShapeProperty, QVariant());
            window->setProperty(kShapedWindowProperty, QVariant());
            if (const WId id = currentNativeWindow(window))
                m_compositing->setVisibleShape(quint64(id), std::nullopt);
            window->update();
        }
    }

    void scheduleShape(QWidget* window)
    {
        if (m_pending.contains(window))
            return;
        m_pending.insert(window, QPointer<QWidget>(window));
        QTimer::singleShot(0, this, [this] {
            const auto pending = std::exchange(m_pending, {});
            for (const QPointer<QWidget>& window : pending)
                if (window && window->isVisible() && m_shaping)
                    shape(window);
        });
    }

    void shape(QWidget* window)
    {
        const WId id = currentNativeWindow(window);
        if (!id || window->size().isEmpty())
            return;
        QRegion region;
        // A window that sets its own mask keeps it; its ground is still made opaque.
        if (!window->mask().isEmpty() && !window->property(kShapeProperty).isValid()) {
            region = window->mask();
        } else {
            QImage rendering(window->size(), QImage::Format_ARGB32_Premultiplied);
            rendering.fill(Qt::transparent);
            m_rendering = true;
            window->render(&rendering, QPoint(), QRegion(), QWidget::DrawChildren);
            m_rendering = false;
            region = visibleRegion(rendering);
        }
        // A window that paints nothing (an edge's hover strip) is left whole: an empty shape
        // would take the pointer from it too.
        if (region.isEmpty())
            return;
        const QVariant last = window->property(kShapeProperty);
        if (last.isValid() && last.value<QRegion>() == region && window->property(kShapedWindowProperty).toULongLong() == quint64(id))
            return;
        window->setProperty(kShapedWindowProperty, quint64(id));
        const bool first = !last.isValid();
        window->setProperty(kShapeProperty, QVariant::fromValue(region));
        const qreal scale = window->devicePixelRatioF();
        m_compositing->setVisibleShape(quint64(id), scale == 1.0 ? region : QTransform::fromScale(scale, scale).map(region));
        if (first)
            window->update();
    }

    std::shared_ptr<platform::OwnWindowCompositing> m_compositing;
    bool m_shaping = false;
    bool m_rendering = false;
    QHash<QWidget*, QPointer<QWidget>> m_pending;
};

// An opaque window (a menu, a tooltip) that inherited a transparent ground from the widget it
// belongs to ("background: transparent" of a drawer's view) would show black where it paints
// nothing: its ground is laid opaque, in the toolkit's colour for its kind, before it paints.
class OpaqueWindowGround final : public QObject {
public:
    OpaqueWindowGround() { qApp->installEventFilter(this); }
    ~OpaqueWindowGround() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow() || widget->testAttribute(Qt::WA_TranslucentBackground))
            return false;
        if (widget->palette().color(widget->backgroundRole()).alpha() == 255)
            return false;
        QColor ground = QApplication::palette(widget).color(widget->backgroundRole());
        ground.setAlpha(255);
        QPainter painter(widget);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), ground);
        return false;
    }
};

std::unique_ptr<WindowShapeRules>& rules()
{
    static std::unique_ptr<WindowShapeRules> installed;
    return installed;
}

std::unique_ptr<OpaqueWindowGround>& grounds()
{
    static std::unique_ptr<OpaqueWindowGround> installed;
    return installed;
}

} // namespace

void install(std::shared_ptr<platform::OwnWindowCompositing> compositing)
{
    rules().reset();
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (widgets && !grounds())
        grounds() = std::make_unique<OpaqueWindowGround>();
    if (compositing && widgets)
        rules() = std::make_unique<WindowShapeRules>(std::move(compositing));
}

void uninstall()
{
    rules().reset();
    grounds().reset();
}

bool isShaping()
{
    return rules() && rules()->isShaping();
}

QRegion visibleRegion(const QImage& rendering)
{
    if (rendering.isNull())
        return {};
    const QImage argb = rendering.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage bits(argb.size(), QImage::Format_MonoLSB);
    bits.setColor(0, qRgb(255, 255, 255));
    bits.setColor(1, qRgb(0, 0, 0));
    bits.fill(0);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* out = bits.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) >= kShapeAlpha)
                out[x >> 3] |= uchar(1u << (x & 7));
    }
    return QRegion(QBitmap::fromImage(bits));
}

std::optional<QRegion> shapeOf(const QWidget* window)
{
    const QVariant shape = window ? window->property(kShapeProperty) : QVariant();
    if (!shape.isValid())
        return std::nullopt;
    return shape.value<QRegion>();
}

} // namespace quaymark::QuaymarkWindowShape
