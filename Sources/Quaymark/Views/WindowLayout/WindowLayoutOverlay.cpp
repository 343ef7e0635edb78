#include "Views/WindowLayout/WindowLayoutOverlay.hpp"

#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/WindowLayout/WindowLayoutHostingView.hpp"
#include "Views/WindowLayout/WindowLayoutPaletteView.hpp"

#include <QSet>

#include <cmath>

namespace quaymark {

WindowLayoutOverlay::WindowLayoutOverlay(WindowLayoutPaletteModel& model, std::shared_ptr<platform::Displays> displays,
                                         ViewFactory makeView)
    : m_model(model), m_displays(std::move(displays)), m_makeView(std::move(makeView))
{
    if (!m_makeView)
        m_makeView = [](WindowLayoutPaletteModel& palette, const Content& content) -> QWidget* {
            return new WindowLayoutPaletteView(
                &palette, {content.displayID, content.portrait, content.showsQuarters, content.iconSize, content.visibleSize});
        };
}

WindowLayoutOverlay::~WindowLayoutOverlay()
{
    for (auto& [id, slot] : m_slots)
        delete slot.panel.data();
}

QSizeF WindowLayoutOverlay::iconSize(const QRectF& frame)
{
    if (frame.width() <= 0 || frame.height() <= 0)
        return QSizeF(kIconLongSide, kIconLongSide * 0.6);
    if (frame.width() >= frame.height())
        return QSizeF(kIconLongSide, std::round(frame.height() * kIconLongSide / frame.width()));
    return QSizeF(std::round(frame.width() * kIconLongSide / frame.height()), kIconLongSide);
}

QString WindowLayoutOverlay::contentKey(bool portrait, bool showsQuarters, const QSizeF& iconSize, const QSizeF& visibleSize)
{
    const auto whole = [](double value) { return QString::number(qint64(std::trunc(value))); };
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList{flag(portrait), flag(showsQuarters), whole(iconSize.width()) + u'x' + whole(iconSize.height()),
                       whole(visibleSize.width()) + u'x' + whole(visibleSize.height())}
        .join(u'-');
}

QWidget* WindowLayoutOverlay::prepareSlot(quint32 displayID, const QRectF& frame, const QRectF& visibleFrame, bool showsQuarters)
{
    const bool portrait = frame.width() < frame.height();
    const QSizeF icon = iconSize(frame);
    const QString key = contentKey(portrait, showsQuarters, icon, visibleFrame.size());
    auto it = m_slots.find(displayID);
    if (it != m_slots.end() && it->second.panel && it->second.contentKey == key)
        return it->second.panel;
    QWidget* panel = it != m_slots.end() && it->second.panel ? it->second.panel.data() : WindowLayoutPanels::makePanel(false);
    QWidget* view = m_makeView(m_model, Content{displayID, portrait, showsQuarters, icon, visibleFrame.size()});
    WindowLayoutPanels::setContentView(*panel, new WindowLayoutHostingView(view));
    Slot slot;
    slot.panel = panel;
    slot.contentKey = key;
    m_slots[displayID] = slot;
    return panel;
}

void WindowLayoutOverlay::show(bool showsQuarters)
{
    QSet<quint32> seen;
    const QList<platform::Display> displays = m_displays ? m_displays->displays() : QList<platform::Display>();
    const std::optional<platform::Display> primary = m_displays ? m_displays->primaryDisplay() : std::nullopt;
    const QRectF primaryFrame = primary ? primary->frame : QRectF();
    for (const platform::Display& display : displays) {
        if (display.id == 0)
            continue;
        seen.insert(display.id);
        QWidget* panel = prepareSlot(display.id, display.frame, display.visibleFrame, showsQuarters);
        const WindowLayoutHostingView* content = WindowLayoutPanels::contentView(*panel);
        const QSizeF size = content ? QSizeF(content->sizeHint()) : QSizeF(0, 0);
        const QRectF frame(std::round(display.frame.center().x() - size.width() * 0.5),
                           std::round(display.frame.center().y() - size.height() * 0.5), size.width(), size.height());
        m_slots[display.id].frame = frame;
        panel->setGeometry(QuaymarkScreens::windowGeometry(frame, primaryFrame));
        panel->show();
        panel->raise();
    }
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second.panel) {
            it->second.panel->hide();
            it->second.panel->deleteLater();
        }
        it = m_slots.erase(it);
    }
    m_isVisible = true;
}

void WindowLayoutOverlay::hide()
{
    if (!m_isVisible)
        return;
    for (auto& [id, slot] : m_slots)
        if (slot.panel)
            slot.panel->hide();
    m_isVisible = false;
}

std::optional<WindowLayoutPanelHit> WindowLayoutOverlay::hit(const QPointF& point) const
{
    for (const auto& [id, slot] : m_slots) {
        if (!slot.panel || !slot.panel->isVisible())
            continue;
        const QRectF& frame = slot.frame;
        if (point.x() >= frame.x() && point.x() <= frame.x() + frame.width() && point.y() >= frame.y()
            && point.y() <= frame.y() + frame.height())
            return WindowLayoutPanelHit{id, QPointF(point.x() - frame.x(), frame.y() + frame.height() - point.y())};
    }
    return std::nullopt;
}

} // namespace quaymark
