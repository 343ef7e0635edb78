#include "Services/WindowLayout/WindowLayoutSizeRecords.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

bool WindowLayoutSizeRecords::sameSize(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) <= kTolerance && std::abs(a.height() - b.height()) <= kTolerance;
}

void WindowLayoutSizeRecords::remember(quint32 windowID, const QSizeF& current, const QSizeF& applying)
{
    QSizeF own = current;
    if (const auto it = m_records.constFind(windowID); it != m_records.cend() && sameSize(current, it->applied))
        own = it->own;
    if (m_records.size() > kMaximumRecords)
        m_records.clear();
    m_records.insert(windowID, WindowLayoutSizeRecord{own, applying});
}

std::optional<QSizeF> WindowLayoutSizeRecords::restorableSize(quint32 windowID, const QSizeF& current) const
{
    const auto it = m_records.constFind(windowID);
    if (it == m_records.cend())
        return std::nullopt;
    if (sameSize(current, it->applied) && !sameSize(current, it->own))
        return it->own;
    return std::nullopt;
}

std::optional<WindowLayoutSizeRecord> WindowLayoutSizeRecords::record(quint32 windowID) const
{
    const auto it = m_records.constFind(windowID);
    return it == m_records.cend() ? std::nullopt : std::optional(*it);
}

namespace {

double roundedAway(double value)
{
    return std::round(value); // halves away from zero
}

QRectF placedInside(const QRectF& around, double width, double height, const QRectF& visible)
{
    const double x = roundedAway(std::min(std::max(visible.x(), around.center().x() - width * 0.5), visible.x() + visible.width() - width));
    const double y =
        roundedAway(std::min(std::max(visible.y(), around.center().y() - height * 0.5), visible.y() + visible.height() - height));
    return QRectF(x, y, width, height);
}

} // namespace

QRectF WindowLayoutFit::centred(const QRectF& around, const QSizeF& size, const QRectF& visible)
{
    return placedInside(around, std::min(visible.width(), size.width()), std::min(visible.height(), size.height()), visible);
}

QRectF WindowLayoutFit::withinLimits(const QRectF& rect, const QSizeF& minimum, const QSizeF& maximum, const QRectF& visible)
{
    const double width = std::min(visible.width(), std::min(maximum.width(), std::max(minimum.width(), rect.width())));
    const double height = std::min(visible.height(), std::min(maximum.height(), std::max(minimum.height(), rect.height())));
    return placedInside(rect, width, height, visible);
}

} // namespace quaymark
