#include "Support/Panel/DrawerSectionTitle.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>

namespace quaymark {

namespace {
constexpr double kTitleGap = 8;
}

DrawerSectionTitle::DrawerSectionTitle(const QString& title, const QFont& font, QWidget* parent)
    : QWidget(parent), m_title(title)
{
    setFont(font);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double DrawerSectionTitle::titleWidth() const
{
    // The hairline takes what remains, so the title gives way only when there is no room at all.
    const double natural = QFontMetricsF(font()).horizontalAdvance(m_title);
    return std::min(natural, std::max(0.0, width() - kTitleGap));
}

QString DrawerSectionTitle::shownTitle() const
{
    return QFontMetricsF(font()).elidedText(m_title, Qt::ElideRight, titleWidth());
}

QRectF DrawerSectionTitle::hairlineRect() const
{
    const double x = titleWidth() + kTitleGap;
    return {x, height() / 2.0 - 0.5, std::max(0.0, width() - x), 1};
}

QSize DrawerSectionTitle::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(m_title) + kTitleGap)),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize DrawerSectionTitle::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void DrawerSectionTitle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(QuaymarkThemeColors::drawerCategoryTitle().resolve());
    p.drawText(QRectF(0, 0, titleWidth() + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               shownTitle());
    p.fillRect(hairlineRect(), QuaymarkSystemColors::label().opacity(0.045).resolve());
}

} // namespace quaymark
