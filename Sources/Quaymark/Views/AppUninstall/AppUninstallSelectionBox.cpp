#include "Views/AppUninstall/AppUninstallSelectionBox.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

bool selectionBoxDark()
{
    return QuaymarkColorEnvironment::current().dark;
}

} // namespace

AppUninstallSelectionBox::Look AppUninstallSelectionBox::look(bool isSelected, bool dark)
{
    QuaymarkColorEnvironment environment = QuaymarkColorEnvironment::current();
    environment.dark = dark;
    if (isSelected)
        return {QuaymarkThemeColors::controlAccent().resolve(environment), QColor(Qt::transparent)};
    if (dark)
        return {QuaymarkThemeColors::cardBackground().resolve(environment), QuaymarkThemeColors::strongBorder().resolve(environment)};
    QColor faint = QuaymarkSystemColors::label().resolve(environment);
    faint.setAlphaF(faint.alphaF() * 0.08);
    return {QuaymarkSystemColors::controlBackground().resolve(environment), faint};
}

void AppUninstallSelectionBox::paint(QPainter& painter, const QPointF& origin, bool isSelected, bool dark)
{
    const Look colours = look(isSelected, dark);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke lies on the edge, half of it inside.
    const QRectF box(origin + QPointF(0.5, 0.5), QSizeF(side - 1, side - 1));
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(path, colours.background);
    if (colours.border.alpha() > 0) {
        painter.setPen(QPen(colours.border, 1));
        painter.drawPath(path);
    }
    if (isSelected) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QPixmap mark = QuaymarkIcons::pixmap(QStringLiteral("checkmark"), checkmarkPointSize, Qt::white, ratio);
        const QSizeF size(checkmarkPointSize, checkmarkPointSize);
        const QPointF at = origin + QPointF((side - size.width()) / 2, (side - size.height()) / 2);
        if (!mark.isNull())
            painter.drawPixmap(QRectF(at, size), mark, QRectF(mark.rect()));
    }
    painter.restore();
}

AppUninstallSelectionBox::AppUninstallSelectionBox(QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void AppUninstallSelectionBox::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

void AppUninstallSelectionBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_isSelected, selectionBoxDark());
}

AppUninstallSelectionButton::AppUninstallSelectionButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(frameSide, frameSide);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    quaymarkTip(this, [self = QPointer(this)] { return self ? self->tipText() : QString(); });
}

void AppUninstallSelectionButton::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

QString AppUninstallSelectionButton::tipText() const
{
    return m_isSelected ? QuaymarkL10n::string(QStringLiteral("common.deselect"), QStringLiteral("Deselect"))
                        : QuaymarkL10n::string(QStringLiteral("common.select"), QStringLiteral("Select"));
}

void AppUninstallSelectionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(AppUninstallAllSelectionButton::disabledOpacity);
    // Centred across, at the top of its frame.
    AppUninstallSelectionBox::paint(painter, QPointF((frameSide - AppUninstallSelectionBox::side) / 2.0, 0), m_isSelected,
                                    selectionBoxDark());
}

AppUninstallAllSelectionButton::AppUninstallAllSelectionButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFont(QuaymarkFont::system(AppUninstallTextStyle::body, QFont::DemiBold));
    quaymarkTip(this, [self = QPointer(this)] { return self ? self->tipText() : QString(); });
    setFixedSize(sizeHint());
}

QString AppUninstallAllSelectionButton::label() const
{
    return QuaymarkL10n::string(QStringLiteral("common.all"), QStringLiteral("All"));
}

void AppUninstallAllSelectionButton::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

QString AppUninstallAllSelectionButton::tipText() const
{
    return m_isSelected ? QuaymarkL10n::string(QStringLiteral("common.deselectAll"), QStringLiteral("Deselect All"))
                        : QuaymarkL10n::string(QStringLiteral("common.selectAll"), QStringLiteral("Select All"));
}

QSize AppUninstallAllSelectionButton::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(label());
    return {AppUninstallSelectionButton::frameSide + spacing + text + 2,
            std::max(AppUninstallSelectionButton::frameSide, fontMetrics().height())};
}

void AppUninstallAllSelectionButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void AppUninstallAllSelectionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : disabledOpacity);
    const int frame = AppUninstallSelectionButton::frameSide;
    const double boxOffset = (frame - AppUninstallSelectionBox::side) / 2.0;
    AppUninstallSelectionBox::paint(painter, QPointF(boxOffset, (height() - frame) / 2.0 + boxOffset), m_isSelected,
                                    selectionBoxDark());
    painter.setPen(QuaymarkSystemColors::label().resolve());
    painter.setFont(font());
    painter.drawText(QRectF(frame + spacing, 0, width() - frame - spacing, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
}

} // namespace quaymark
