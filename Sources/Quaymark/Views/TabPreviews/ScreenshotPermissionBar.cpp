#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quaymark {

ScreenshotPermissionBar::ScreenshotPermissionBar(ScreenRecordingEffectiveState state, double panelFontSize, bool isWindow,
                                                 std::function<void()> onGranted, Request request, QWidget* parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_isWindow(isWindow)
    , m_onGranted(std::move(onGranted))
    , m_request(std::move(request))
{
    setObjectName(QStringLiteral("screenshotPermissionBar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(barHeight));
    setState(state, panelFontSize);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_request)
            m_request(featureName(), m_onGranted);
    });
}

void ScreenshotPermissionBar::setState(ScreenRecordingEffectiveState state, double panelFontSize)
{
    m_state = state;
    m_panelFontSize = panelFontSize;
    setText(state == ScreenRecordingEffectiveState::needsRestart
                ? QuaymarkL10n::string(QStringLiteral("permission.restart"), QStringLiteral("Restart Quaymark"))
                : QuaymarkL10n::string(QStringLiteral("permission.screenshot.window"), QStringLiteral("Show Window Contents")));
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString ScreenshotPermissionBar::featureName() const
{
    return m_isWindow ? QuaymarkL10n::string(QStringLiteral("feature.windowPreviews"), QStringLiteral("Window Previews"))
                      : QuaymarkL10n::string(QStringLiteral("feature.browserTabPreviews"), QStringLiteral("Browser Tab Previews"));
}

QFont ScreenshotPermissionBar::labelFont() const
{
    return QuaymarkFont::system(std::max(m_panelFontSize - 2, 10.0), QFont::DemiBold);
}

QSize ScreenshotPermissionBar::sizeHint() const
{
    const double width = 12 + 14 + 7 + QFontMetricsF(labelFont()).horizontalAdvance(text()) + 12;
    return QSize(int(std::ceil(width)), int(barHeight));
}

void ScreenshotPermissionBar::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ScreenshotPermissionBar::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ScreenshotPermissionBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QuaymarkSystemColors::label().resolve();
    fill.setAlphaF(float(fill.alphaF() * (m_hovered ? 0.1 : 0.06)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    const QColor ink = QuaymarkSystemColors::secondaryLabel().resolve();
    const QPixmap eye = previewIconOrBlank(QStringLiteral("eye-off"), 14, ink, devicePixelRatioF());
    const QSizeF eyeSize = eye.size() / eye.devicePixelRatio();
    painter.drawPixmap(QPointF(12, (barHeight - eyeSize.height()) / 2), eye);
    painter.setFont(labelFont());
    painter.setPen(ink);
    const QRectF textRect(12 + 14 + 7, 0, std::max(0.0, width() - 12 - 14 - 7 - 12.0), barHeight);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(labelFont()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quaymark
