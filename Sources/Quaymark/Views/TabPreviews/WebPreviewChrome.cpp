#include "Views/TabPreviews/WebPreviewChrome.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

// MARK: Toolbar background

WebPreviewToolbarBackground::WebPreviewToolbarBackground(QWidget* content, double horizontalBleed, double topInset,
                                                         QWidget* parent)
    : QWidget(parent), m_content(content)
{
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(int(std::round(horizontalBleed)), int(std::round(topInset)), int(std::round(horizontalBleed)),
                            int(bottomBleed));
    box->setSpacing(0);
    if (m_content)
        box->addWidget(m_content);
}

QRectF WebPreviewToolbarBackground::dividerRect() const
{
    return QRectF(0, height() - dividerHeight, width(), dividerHeight);
}

void WebPreviewToolbarBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QuaymarkThemeColors::webToolbarBackground().resolve());
    painter.fillRect(dividerRect(), QuaymarkThemeColors::webToolbarDivider().resolve());
}

// MARK: Address pill

WebAddressPill::WebAddressPill(Scheduler* scheduler, QWidget* parent) : QWidget(parent)
{
    if (!scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        scheduler = m_ownScheduler.get();
    }
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The tip belongs to the ring's frame; the ring turns only while shown.
    m_indicatorHost = new QWidget(this);
    m_indicatorHost->setFixedSize(int(indicatorSide), int(indicatorSide));
    m_indicator = new DivedRunningIndicator(*scheduler, false, m_indicatorHost);
    m_indicator->move((m_indicatorHost->width() - m_indicator->width()) / 2,
                      (m_indicatorHost->height() - m_indicator->height()) / 2);
    quaymarkTip(m_indicatorHost, [] { return QuaymarkL10n::string(QStringLiteral("browser.tab.loading"), QStringLiteral("Loading")); });
    m_indicatorHost->hide();
}

WebAddressPill::~WebAddressPill()
{
    // The ring stops before the pill's own scheduler goes.
    delete m_indicatorHost;
}

void WebAddressPill::setContent(std::optional<QString> title, std::optional<QString> domain, bool isLoading, QImage icon)
{
    m_title = std::move(title);
    m_domain = std::move(domain);
    m_isLoading = isLoading;
    m_icon = std::move(icon);
    m_indicatorHost->setVisible(m_isLoading);
    m_indicatorHost->setGeometry(row().indicator.toRect());
    QStringList spoken;
    if (showsTitle())
        spoken << *m_title;
    if (m_domain)
        spoken << *m_domain;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

QFont WebAddressPill::titleFont() const
{
    return QuaymarkFont::system(fontSize, QFont::DemiBold);
}

QFont WebAddressPill::domainFont() const
{
    return QuaymarkFont::system(fontSize, showsTitle() ? QFont::Normal : QFont::DemiBold);
}

QColor WebAddressPill::domainColor() const
{
    return showsTitle() ? QuaymarkSystemColors::secondaryLabel().resolve() : QuaymarkSystemColors::label().resolve();
}

WebAddressPill::Row WebAddressPill::row() const
{
    Row parts;
    double x = leadingPadding;
    const double middle = height / 2;
    parts.icon = QRectF(x, middle - iconSide / 2, iconSide, iconSide);
    x += iconSide;
    double right = width() - trailingPadding;
    if (m_isLoading) {
        parts.indicator = QRectF(right - indicatorSide, middle - indicatorSide / 2, indicatorSide, indicatorSide);
        right = parts.indicator.left() - spacing;
    }
    // The title keeps its whole width first; the domain takes what is left.
    if (showsTitle()) {
        x += spacing;
        const double natural = std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(*m_title));
        const double shown = std::clamp(right - x, 0.0, natural);
        parts.title = QRectF(x, 0, shown, height);
        x += shown;
    }
    if (m_domain) {
        x += spacing;
        const double natural = std::ceil(QFontMetricsF(domainFont()).horizontalAdvance(*m_domain));
        parts.domain = QRectF(x, 0, std::clamp(right - x, 0.0, natural), height);
    }
    return parts;
}

QRectF WebAddressPill::iconRect() const
{
    return row().icon;
}

QRectF WebAddressPill::titleRect() const
{
    return row().title;
}

QRectF WebAddressPill::domainRect() const
{
    return row().domain;
}

QSize WebAddressPill::sizeHint() const
{
    double width = leadingPadding + iconSide + trailingPadding;
    if (showsTitle())
        width += spacing + std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(*m_title));
    if (m_domain)
        width += spacing + std::ceil(QFontMetricsF(domainFont()).horizontalAdvance(*m_domain));
    if (m_isLoading)
        width += spacing + indicatorSide;
    return QSize(int(std::ceil(width)), int(height));
}

QSize WebAddressPill::minimumSizeHint() const
{
    return QSize(int(leadingPadding + iconSide + trailingPadding), int(height));
}

void WebAddressPill::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_indicatorHost->setGeometry(row().indicator.toRect());
}

void WebAddressPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath field;
    field.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(field, QuaymarkThemeColors::webAddressBackground().resolve());

    const Row parts = row();
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(parts.icon, iconRadius, iconRadius);
    painter.setClipPath(clip);
    if (!m_icon.isNull()) {
        const QSizeF fitted = QSizeF(m_icon.size()).scaled(parts.icon.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(parts.icon.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_icon);
    } else {
        QColor tint = QuaymarkSystemColors::secondaryLabel().resolve();
        tint.setAlphaF(tint.alphaF() * 0.7);
        painter.drawPixmap(parts.icon.topLeft(), QuaymarkIcons::pixmap(QStringLiteral("globe"), iconSide, tint, devicePixelRatioF()));
    }
    painter.restore();

    if (showsTitle() && parts.title.width() > 0) {
        painter.setFont(titleFont());
        painter.setPen(QuaymarkSystemColors::label().resolve());
        painter.drawText(parts.title, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(painter.font()).elidedText(*m_title, Qt::ElideRight, parts.title.width()));
    }
    if (m_domain && parts.domain.width() > 0) {
        painter.setFont(domainFont());
        painter.setPen(domainColor());
        painter.drawText(parts.domain, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(painter.font()).elidedText(*m_domain, Qt::ElideMiddle, parts.domain.width()));
    }
}

// MARK: Favicon plate

WebFaviconPlate::WebFaviconPlate(double size, QWidget* parent) : QWidget(parent), m_size(size)
{
    const int side = int(std::ceil(size + 2 * padding + 2 * shadowMargin));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WebFaviconPlate::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

QRectF WebFaviconPlate::plateRect() const
{
    const double side = m_size + 2 * padding;
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

QRectF WebFaviconPlate::iconRect() const
{
    return plateRect().adjusted(padding, padding, -padding, -padding);
}

QColor WebFaviconPlate::globeColor()
{
    QColor tint(0, 0, 0);
    tint.setAlphaF(0.38f);
    return tint;
}

void WebFaviconPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF plate = plateRect();
    // The shadow: black at 8 %, 3 points soft, 1 point down, as a few widening rings.
    for (int ring = 3; ring >= 1; --ring) {
        QPainterPath shadow;
        const QRectF spread = plate.translated(0, 1).adjusted(-ring, -ring, ring, ring);
        shadow.addRoundedRect(spread, cornerRadius + ring, cornerRadius + ring);
        QColor shade(0, 0, 0);
        shade.setAlphaF(0.08f / 3.0f);
        painter.fillPath(shadow, shade);
    }
    QPainterPath round;
    round.addRoundedRect(plate, cornerRadius, cornerRadius);
    QColor white(255, 255, 255);
    white.setAlphaF(0.96f);
    painter.fillPath(round, white);
    const QRectF box = iconRect();
    if (!m_image.isNull()) {
        const QSizeF fitted = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), m_image);
        return;
    }
    const QPixmap globe = QuaymarkIcons::pixmap(QStringLiteral("globe"), globeSize, globeColor(), devicePixelRatioF());
    const QSizeF drawn = QSizeF(globe.size() / globe.devicePixelRatio()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawPixmap(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), globe,
                       QRectF(globe.rect()));
}

// MARK: Tab controls

WebTabTrafficLights::WebTabTrafficLights(bool isCopied, Action close, Action reload, Action copy, QWidget* parent)
    : QWidget(parent)
{
    m_row = new PreviewTrafficLights(lights(isCopied, std::move(close), std::move(reload), std::move(copy)), this);
    setFixedSize(m_row->size());
}

QList<PreviewTrafficLight> WebTabTrafficLights::lights(bool isCopied, Action close, Action reload, Action copy)
{
    return {
        {PreviewTrafficLight::red(), QStringLiteral("xmark"),
         QuaymarkL10n::string(QStringLiteral("browser.closeTab"), QStringLiteral("Close Tab")), true, std::move(close)},
        {PreviewTrafficLight::yellow(), QStringLiteral("arrow.clockwise"),
         QuaymarkL10n::string(QStringLiteral("browser.reload"), QStringLiteral("Reload")), true, std::move(reload)},
        {PreviewTrafficLight::green(), isCopied ? QStringLiteral("checkmark") : QStringLiteral("link"),
         QuaymarkL10n::string(QStringLiteral("browser.copyTitleAndLink"), QStringLiteral("Copy Title and Link")), true,
         std::move(copy)},
    };
}

void WebTabTrafficLights::setContent(bool isCopied, Action close, Action reload, Action copy)
{
    m_row->setLights(lights(isCopied, std::move(close), std::move(reload), std::move(copy)));
}

} // namespace quaymark
