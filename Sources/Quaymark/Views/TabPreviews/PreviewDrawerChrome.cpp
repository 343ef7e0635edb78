#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace quaymark {

QPixmap previewIconOrBlank(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio)
{
    if (std::optional<QImage> image = QuaymarkIcons::tintedImage(name, pointSize, color, devicePixelRatio)) {
        QPixmap pixmap = QPixmap::fromImage(*image);
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    const int side = int(std::ceil(pointSize * devicePixelRatio));
    QPixmap blank(side, side);
    blank.fill(Qt::transparent);
    blank.setDevicePixelRatio(devicePixelRatio);
    return blank;
}

// MARK: Title

PreviewDrawerTitle::PreviewDrawerTitle(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PreviewDrawerTitle::setContent(std::optional<QIcon> icon, QString title, bool clipsIcon, double panelFontSize)
{
    m_icon = std::move(icon);
    m_title = std::move(title);
    m_clipsIcon = clipsIcon;
    m_panelFontSize = panelFontSize;
    setAccessibleName(m_title);
    updateGeometry();
    update();
}

QFont PreviewDrawerTitle::textFont() const
{
    return QuaymarkFont::system(fontSize(m_panelFontSize), QFont::DemiBold);
}

QSize PreviewDrawerTitle::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const double width = textLeft() + std::ceil(metrics.horizontalAdvance(m_title));
    return QSize(int(std::ceil(width)), int(std::ceil(std::max(iconSide, metrics.height()))));
}

QSize PreviewDrawerTitle::minimumSizeHint() const
{
    return QSize(int(textLeft()), sizeHint().height());
}

void PreviewDrawerTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double middle = height() / 2.0;
    if (hasIcon()) {
        const QRectF box(0, middle - iconSide / 2, iconSide, iconSide);
        const qreal ratio = devicePixelRatioF();
        const QPixmap pixmap = m_icon->pixmap(QSize(int(iconSide), int(iconSide)), ratio);
        QSizeF fitted = QSizeF(pixmap.size() / pixmap.devicePixelRatio()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.save();
        if (m_clipsIcon) {
            QPainterPath clip;
            clip.addRoundedRect(target, clippedIconRadius, clippedIconRadius);
            painter.setClipPath(clip);
        }
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        painter.restore();
    }
    const QFont font = textFont();
    painter.setFont(font);
    painter.setPen(QuaymarkThemeColors::primaryText().resolve());
    const QRectF textRect(textLeft(), 0, std::max(0.0, width() - textLeft()), height());
    const QString shown = QFontMetricsF(font).elidedText(m_title, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// MARK: Caption

PreviewCardCaption::PreviewCardCaption(QString title, double width, double panelFontSize, QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setContent(title, width, panelFontSize);
}

void PreviewCardCaption::setContent(const QString& title, double width, double panelFontSize)
{
    const QFont font = QuaymarkFont::system(fontSize(panelFontSize), QFont::Medium);
    if (!m_text || m_text->font() != font) {
        delete m_text;
        m_text = new FadingSingleLineTitle(title, font, textHeight, this);
        m_text->setColor(QuaymarkThemeColors::primaryText());
        m_text->show();
    }
    m_text->setTitle(title);
    m_width = width;
    setFixedSize(int(std::round(width)), int(captionHeight));
    m_text->setGeometry(textBox().toRect());
}

QString PreviewCardCaption::title() const
{
    return m_text ? m_text->title() : QString();
}

QRectF PreviewCardCaption::textBox() const
{
    const double boxWidth = std::max(m_width - 2 * sideInset, 0.0);
    return QRectF(sideInset, (captionHeight - textHeight) / 2, boxWidth, textHeight);
}

// MARK: Traffic lights

PreviewTrafficLightButton::PreviewTrafficLightButton(PreviewTrafficLight light, QWidget* parent)
    : QAbstractButton(parent)
    , m_light(std::move(light))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(int(side), int(side));
    setCursor(Qt::ArrowCursor);
    setLight(m_light);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_light.isEnabled && m_light.action)
            m_light.action();
    });
}

void PreviewTrafficLightButton::setLight(PreviewTrafficLight light)
{
    m_light = std::move(light);
    setEnabled(m_light.isEnabled);
    setAccessibleName(m_light.help);
    quaymarkTip(this, m_light.help);
    update();
}

QColor PreviewTrafficLightButton::fillColor() const
{
    if (m_light.isEnabled)
        return m_light.color;
    QColor grey(142, 142, 147);
    grey.setAlphaF(0.55f);
    return grey;
}

bool PreviewTrafficLightButton::hitButton(const QPoint& pos) const
{
    const QPointF offset = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(offset.x(), offset.y()) <= side / 2;
}

void PreviewTrafficLightButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(QRectF(0, 0, side, side));
    if (!showsSymbol())
        return;
    QColor ink(0, 0, 0);
    ink.setAlphaF(0.6f);
    const QPixmap symbol = previewIconOrBlank(m_light.symbol, symbolSize, ink, devicePixelRatioF());
    const QSizeF size = symbol.size() / symbol.devicePixelRatio();
    painter.drawPixmap(QPointF((side - size.width()) / 2, (side - size.height()) / 2), symbol);
}

PreviewTrafficLights::PreviewTrafficLights(QList<PreviewTrafficLight> lights, QWidget* parent)
    : QWidget(parent)
{
    setLights(std::move(lights));
}

void PreviewTrafficLights::setLights(QList<PreviewTrafficLight> lights)
{
    while (m_buttons.size() > lights.size()) {
        PreviewTrafficLightButton* gone = m_buttons.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < lights.size(); ++i) {
        if (i < m_buttons.size()) {
            m_buttons[i]->setLight(std::move(lights[i]));
            continue;
        }
        auto* button = new PreviewTrafficLightButton(std::move(lights[i]), this);
        button->move(int(inset + double(i) * (PreviewTrafficLightButton::side + spacing)), int(inset));
        button->show();
        m_buttons.append(button);
    }
    setFixedSize(rowSize(int(m_buttons.size())));
}

QSize PreviewTrafficLights::rowSize(int count)
{
    const double controls = count > 0 ? count * PreviewTrafficLightButton::side + (count - 1) * spacing : 0;
    const double rowHeight = count > 0 ? PreviewTrafficLightButton::side : 0;
    return QSize(int(controls + 2 * inset), int(rowHeight + 2 * inset));
}

// MARK: More button

PreviewHeaderMoreButton::PreviewHeaderMoreButton(RunningAppInfo app, StandardMenu standardMenu, MenuProvider menuProvider,
                                                 std::function<void(bool)> onMenuOpenChange, QWidget* parent)
    : QWidget(parent)
    , m_app(std::move(app))
    , m_standardMenu(std::move(standardMenu))
    , m_menuProvider(std::move(menuProvider))
    , m_onMenuOpenChange(std::move(onMenuOpenChange))
{
    setFixedSize(int(side), int(side));
    setAttribute(Qt::WA_Hover);
    // The hover follows the pointer inside the circle, so it is told of moves within the square.
    setMouseTracking(true);
    setObjectName(QStringLiteral("previewHeaderMoreButton"));
    quaymarkTip(this, [] { return QuaymarkL10n::string(QStringLiteral("appMenu.moreActions"), QStringLiteral("More App Actions")); });
    setAccessibleName(QuaymarkL10n::string(QStringLiteral("appMenu.moreActions"), QStringLiteral("More App Actions")));
}

PreviewHeaderMoreButton::~PreviewHeaderMoreButton()
{
    if (m_menu) {
        // The report of the closing still arrives, so the owner never keeps a menu as open.
        QObject::disconnect(m_menu, nullptr, this, nullptr);
        m_menu->close();
        m_menu->deleteLater();
        if (m_isMenuOpen && m_onMenuOpenChange)
            m_onMenuOpenChange(false);
    }
}

QColor PreviewHeaderMoreButton::iconColor() const
{
    return (m_isMenuOpen || m_isHovered) ? QuaymarkThemeColors::controlAccent().resolve()
                                         : QuaymarkSystemColors::secondaryLabel().resolve();
}

bool PreviewHeaderMoreButton::isInVisibleWindow() const
{
    return isVisible() && window() && window()->isVisible();
}

void PreviewHeaderMoreButton::presentMenu(QWidget* from, const QPointF& at, bool reportsButtonState)
{
    Q_UNUSED(reportsButtonState);
    present(from, at);
}

void PreviewHeaderMoreButton::present(QWidget* from, std::optional<QPointF> at)
{
    if (m_menu)
        return;
    QMenu* menu = m_menuProvider ? m_menuProvider() : nullptr;
    if (!menu && m_standardMenu)
        menu = m_standardMenu(m_app);
    if (!menu)
        return;
    const QPoint global = from && at ? from->mapToGlobal(at->toPoint())
                                     : mapToGlobal(QPoint(0, int(side + menuGap)));
    m_menu = menu;
    m_isMenuOpen = true;
    update();
    if (m_onMenuOpenChange)
        m_onMenuOpenChange(true);
    QObject::connect(menu, &QMenu::aboutToHide, this, [this] { menuClosed(); }, Qt::QueuedConnection);
    // Shown on the next turn, after the owner heard that the menu opens.
    QTimer::singleShot(0, menu, [menu, global] { menu->popup(global); });
}

void PreviewHeaderMoreButton::menuClosed()
{
    if (!m_isMenuOpen)
        return;
    if (m_menu)
        m_menu->deleteLater();
    m_menu = nullptr;
    m_isMenuOpen = false;
    update();
    if (m_onMenuOpenChange)
        m_onMenuOpenChange(false);
}

void PreviewHeaderMoreButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        event->accept();
        present();
        return;
    }
    QWidget::mousePressEvent(event);
}

bool PreviewHeaderMoreButton::inCircle(const QPointF& point)
{
    const QPointF offset = point - QPointF(side / 2, side / 2);
    return std::hypot(offset.x(), offset.y()) <= side / 2;
}

void PreviewHeaderMoreButton::setHovered(bool hovered)
{
    if (hovered == m_isHovered)
        return;
    m_isHovered = hovered;
    update();
}

void PreviewHeaderMoreButton::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(inCircle(event->position()));
    QWidget::mouseMoveEvent(event);
}

void PreviewHeaderMoreButton::enterEvent(QEnterEvent* event)
{
    setHovered(inCircle(event->position()));
    QWidget::enterEvent(event);
}

void PreviewHeaderMoreButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PreviewHeaderMoreButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = previewIconOrBlank(QStringLiteral("ellipsis"), iconSize, iconColor(), devicePixelRatioF());
    const QSizeF size = icon.size() / icon.devicePixelRatio();
    painter.drawPixmap(QPointF((side - size.width()) / 2, (side - size.height()) / 2), icon);
}

// --- feedback bubble ----------------------------------------------------------------------------

namespace {

// The text broken into lines `width` wide at word boundaries.
QStringList wrappedLines(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

QFont bubbleFont(double size)
{
    return QuaymarkFont::system(size, QFont::Medium);
}

} // namespace

PreviewFeedbackBubble::PreviewFeedbackBubble(double textWidth, int maximumLines, QWidget* parent)
    : QWidget(parent), m_textWidth(textWidth), m_maximumLines(std::max(maximumLines, 1))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PreviewFeedbackBubble::setText(const QString& text)
{
    m_text = text;
    resize(sizeHint());
    update();
}

void PreviewFeedbackBubble::setTextWidth(double width)
{
    m_textWidth = std::max(width, 1.0);
    resize(sizeHint());
    update();
}

QFont PreviewFeedbackBubble::fittedFont() const
{
    QFont font = bubbleFont(12);
    for (double size = 12; size >= 9; size -= 0.5) {
        font = bubbleFont(size);
        const bool fits = m_maximumLines == 1 ? QFontMetricsF(font).horizontalAdvance(m_text) <= m_textWidth
                                              : wrappedLines(m_text, font, m_textWidth).size() <= m_maximumLines;
        if (fits)
            break;
    }
    return font;
}

QStringList PreviewFeedbackBubble::shownLines() const
{
    const QFont font = fittedFont();
    const QFontMetricsF metrics(font);
    QStringList lines = m_maximumLines == 1 ? QStringList{m_text} : wrappedLines(m_text, font, m_textWidth);
    if (lines.size() > m_maximumLines) {
        QString rest;
        for (qsizetype i = m_maximumLines - 1; i < lines.size(); ++i)
            rest += lines[i];
        lines = lines.mid(0, m_maximumLines - 1);
        lines.append(rest);
    }
    for (QString& line : lines)
        line = metrics.elidedText(line.trimmed(), Qt::ElideRight, m_textWidth);
    return lines;
}

QSize PreviewFeedbackBubble::sizeHint() const
{
    const QFontMetricsF metrics(bubbleFont(12));
    const qsizetype lines = std::max<qsizetype>(shownLines().size(), 1);
    const double textHeight = metrics.height() + double(lines - 1) * metrics.lineSpacing();
    return QSize(int(m_textWidth + 2 * horizontalInset), int(std::ceil(textHeight)) + int(2 * verticalInset));
}

void PreviewFeedbackBubble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    QColor fill = QuaymarkSystemColors::controlBackground().resolve();
    fill.setAlphaF(fill.alphaF() * 0.96);
    painter.fillPath(shape, fill);
    QColor border = QuaymarkSystemColors::label().resolve();
    border.setAlphaF(0.1);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(shape);
    const QFont font = fittedFont();
    const QStringList lines = shownLines();
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    painter.setFont(font);
    painter.setPen(QuaymarkSystemColors::label().resolve());
    const QRectF textBox = QRectF(rect()).adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    double top = textBox.center().y() - lineHeight * double(lines.size()) / 2;
    for (const QString& line : lines) {
        painter.drawText(QRectF(textBox.left(), top, textBox.width(), lineHeight), Qt::AlignCenter, line);
        top += lineHeight;
    }
}

} // namespace quaymark
