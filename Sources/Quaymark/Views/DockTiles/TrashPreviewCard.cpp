#include "Views/DockTiles/TrashPreviewCard.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkResources.hpp"
#include "Support/Formatting.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quaymark {

namespace {

constexpr double kCountFontSize = 22;
constexpr double kSizeFontSize = 12;
constexpr double kTextSpacing = 6;
constexpr double kMinimumTextScale = 0.6;
constexpr double kSparklesSide = 36;
constexpr double kTrashSide = 42;
constexpr double kPaperBallSide = 62;

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// The font at `size`, shrunk (not below the smallest scale) until `text` fits `width`.
QFont fittedFont(double size, QFont::Weight weight, const QString& text, double width)
{
    QFont font = QuaymarkFont::system(size, weight);
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width && natural > 0) {
        const double scale = std::max(kMinimumTextScale, width / natural);
        font = QuaymarkFont::system(size * scale, weight);
    }
    return font;
}

} // namespace

TrashPreviewCard::TrashPreviewCard(TrashInfo info, double width, std::function<void()> activate, QWidget* parent)
    : QWidget(parent), m_info(info), m_width(width), m_activate(std::move(activate))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFixedSize(int(width), int(height));
    setToolTip(QuaymarkDesktopWords::text(QStringLiteral("trash.openInFinder"), QStringLiteral("Open in Finder"), QStringLiteral("Open in {fileManager}")));
    setAccessibleName(countText(info));
}

QString TrashPreviewCard::countText(const TrashInfo& info)
{
    return QuaymarkL10n::format(QStringLiteral("trash.summary.items"), QStringLiteral("%d Items"), info.itemCount);
}

std::optional<QString> TrashPreviewCard::sizeText(const TrashInfo& info)
{
    if (info.itemCount < 1)
        return std::nullopt;
    return Formatting::byteCount(info.totalBytes);
}

TrashPreviewCard::Graphic TrashPreviewCard::graphic(const TrashInfo& info, bool hasPaperBall)
{
    if (info.itemCount < 1)
        return Graphic::sparkles;
    return hasPaperBall ? Graphic::paperBall : Graphic::trash;
}

const std::optional<QImage>& TrashPreviewCard::paperBall()
{
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        const QString path = QuaymarkResources::path(QStringLiteral("TrashPaperBall"), QStringLiteral("png"));
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        QImage read(path);
        return read.isNull() ? std::nullopt : std::optional<QImage>(std::move(read));
    }();
    return image;
}

QSize TrashPreviewCard::sizeHint() const
{
    return {int(m_width), int(height)};
}

void TrashPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor primary = QuaymarkThemeColors::primaryText().resolve();
    const QColor secondary = QuaymarkThemeColors::secondaryText().resolve();

    const QRectF card = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, withOpacity(primary, fillOpacity()));
    painter.setPen(QPen(withOpacity(primary, borderOpacity()), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);

    const QString count = countText(m_info);
    const std::optional<QString> size = sizeText(m_info);
    const double textRoom = std::max(card.width() - 2 * horizontalPadding - graphicWidth - spacing, 1.0);
    const QFont countFont = fittedFont(kCountFontSize, QFont::DemiBold, count, textRoom);
    const QFont sizeFont = size ? fittedFont(kSizeFontSize, QFont::Normal, *size, textRoom) : QFont();
    const QFontMetricsF countMetrics(countFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const double textWidth = std::min(textRoom, std::max(countMetrics.horizontalAdvance(count),
                                                         size ? sizeMetrics.horizontalAdvance(*size) : 0.0));
    const double textHeight = countMetrics.height() + (size ? kTextSpacing + sizeMetrics.height() : 0.0);

    // The picture and the texts side by side, centred in the padded card.
    const double rowWidth = graphicWidth + spacing + textWidth;
    const double left = card.left() + horizontalPadding + std::max((card.width() - 2 * horizontalPadding - rowWidth) / 2, 0.0);
    const QRectF graphicFrame(left, card.center().y() - graphicHeight / 2, graphicWidth, graphicHeight);
    const qreal dpr = devicePixelRatioF();
    const auto drawCentred = [&](const QImage& image, double side) {
        const QRectF target(graphicFrame.center().x() - side / 2, graphicFrame.center().y() - side / 2, side, side);
        painter.drawImage(target, image);
    };
    switch (graphic(m_info, paperBall().has_value())) {
    case Graphic::sparkles: {
        const auto image = QuaymarkIcons::tintedImage(QStringLiteral("sparkles"), kSparklesSide, QColor(Qt::cyan).darker(115), dpr);
        if (image)
            drawCentred(*image, kSparklesSide);
        break;
    }
    case Graphic::paperBall: {
        const QImage& ball = *paperBall();
        const QSizeF fitted = QSizeF(ball.size()).scaled(QSizeF(kPaperBallSide, kPaperBallSide), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(graphicFrame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), ball);
        break;
    }
    case Graphic::trash: {
        const auto image = QuaymarkIcons::tintedImage(QStringLiteral("trash"), kTrashSide, secondary, dpr);
        if (image)
            drawCentred(*image, kTrashSide);
        break;
    }
    }

    const double textLeft = graphicFrame.right() + spacing;
    double y = card.center().y() - textHeight / 2;
    painter.setFont(countFont);
    painter.setPen(primary);
    painter.drawText(QRectF(textLeft, y, textWidth, countMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     countMetrics.elidedText(count, Qt::ElideRight, textWidth));
    if (size) {
        y += countMetrics.height() + kTextSpacing;
        painter.setFont(sizeFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(textLeft, y, textWidth, sizeMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         sizeMetrics.elidedText(*size, Qt::ElideRight, textWidth));
    }
}

void TrashPreviewCard::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TrashPreviewCard::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void TrashPreviewCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TrashPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = std::exchange(m_pressed, false) && rect().contains(event->position().toPoint());
    event->accept();
    // The action may close the drawer that holds this card: it runs last.
    if (click && m_activate)
        m_activate();
}

} // namespace quaymark
