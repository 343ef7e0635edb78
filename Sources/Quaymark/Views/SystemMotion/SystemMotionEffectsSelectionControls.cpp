#include "Views/SystemMotion/SystemMotionEffectsSelectionControls.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

} // namespace

SystemMotionEffectsSelectionBox::SystemMotionEffectsSelectionBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SystemMotionEffectsSelectionBox::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SystemMotionEffectsSelectionBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    painter.fillPath(path, m_selected ? accent : QuaymarkSystemColors::controlBackground().resolve());
    painter.setPen(QPen(m_selected ? accent : withAlpha(QuaymarkSystemColors::label().resolve(), 0.18), 1));
    painter.drawPath(path);
    if (m_selected) {
        const double size = 11.5;
        const QPixmap tick = QuaymarkIcons::pixmap(QStringLiteral("checkmark"), size, Qt::white, devicePixelRatioF());
        const QSizeF logical = QSizeF(tick.size()) / tick.devicePixelRatio();
        painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), tick);
    }
}

SystemMotionEffectsAllSelectionButton::SystemMotionEffectsAllSelectionButton(QWidget* parent)
    : QAbstractButton(parent), m_box(new SystemMotionEffectsSelectionBox(this))
{
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("motion.selectAll"));
    setText(QuaymarkL10n::text(QStringLiteral("common.all"), QStringLiteral("All")));
    setToolTip(QuaymarkL10n::text(QStringLiteral("motion.selectAll"), QStringLiteral("Select All")));
    setAccessibleName(toolTip());
    QFont font = QuaymarkFont::system(13, QFont::DemiBold);
    setFont(font);
    m_box->setFixedSize(18, 18);
}

void SystemMotionEffectsAllSelectionButton::setSelected(bool selected)
{
    m_selected = selected;
    m_box->setSelected(selected);
}

QSize SystemMotionEffectsAllSelectionButton::sizeHint() const
{
    return QSize(18 + 8 + fontMetrics().horizontalAdvance(text()) + 2, std::max(22, fontMetrics().height()));
}

void SystemMotionEffectsAllSelectionButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // The tick box dims with the label.
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(m_box->graphicsEffect());
        if (!dim) {
            dim = new QGraphicsOpacityEffect(m_box);
            m_box->setGraphicsEffect(dim);
        }
        dim->setOpacity(isEnabled() ? 1.0 : 0.55);
        update();
    }
    QAbstractButton::changeEvent(event);
}

void SystemMotionEffectsAllSelectionButton::paintEvent(QPaintEvent*)
{
    m_box->move(0, (height() - 18) / 2);
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.55);
    painter.setPen(QuaymarkSystemColors::label().resolve());
    painter.setFont(font());
    painter.drawText(QRect(26, 0, width() - 26, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

SystemMotionEffectsOptionCard::SystemMotionEffectsOptionCard(QString optionID, const QString& title, const QString& symbolName,
                                                             double fontSize, QWidget* parent)
    : QAbstractButton(parent), m_optionID(std::move(optionID)), m_tick(new QuaymarkSymbolView(QStringLiteral("circle"), 15))
{
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("motion.option.") + m_optionID);
    setText(title);
    setAccessibleName(title);
    setCheckable(false);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 11, 12, 11);
    layout->setSpacing(10);
    m_tick->setFixedSize(18, 18);
    m_tick->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_tick, 0, Qt::AlignVCenter);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("title"));
    label->setFont(QuaymarkFont::system(std::max(fontSize - 1, 12.0), QFont::Medium));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    auto* symbol = new QuaymarkSymbolView(symbolName, 13);
    symbol->setObjectName(QStringLiteral("symbol"));
    symbol->setFixedSize(16, 16);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    symbol->setColor(QuaymarkSystemColors::secondaryLabel().opacity(0.55));
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    updateTick();
}

QSize SystemMotionEffectsOptionCard::sizeHint() const
{
    return QSize(QAbstractButton::sizeHint().width(), 48);
}

void SystemMotionEffectsOptionCard::setTicked(bool ticked)
{
    if (m_ticked == ticked)
        return;
    m_ticked = ticked;
    updateTick();
    update();
}

void SystemMotionEffectsOptionCard::updateTick()
{
    m_tick->setSymbolName(m_ticked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    if (m_ticked) {
        m_tick->setColor(QuaymarkThemeColors::controlAccent());
    } else {
        m_tick->setColor(QuaymarkSystemColors::secondaryLabel().opacity(0.6));
    }
}

void SystemMotionEffectsOptionCard::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    Q_EMIT hoverChanged(true);
    QAbstractButton::enterEvent(event);
}

void SystemMotionEffectsOptionCard::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    Q_EMIT hoverChanged(false);
    QAbstractButton::leaveEvent(event);
}

void SystemMotionEffectsOptionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    QColor border = m_ticked    ? withAlpha(accent, 0.42)
                    : m_hovered ? withAlpha(accent, 0.28)
                                : withAlpha(QuaymarkSystemColors::label().resolve(), 0.12);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    if (!isEnabled())
        painter.setOpacity(0.6);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

} // namespace quaymark
