#include "Views/Volumes/VolumeCardView.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/DockTiles/VolumeDetailText.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace quaymark {

namespace {

QString volumeMountingText() { return QuaymarkL10n::string(QStringLiteral("volume.mounting"), QStringLiteral("Mounting…")); }

QFont volumeTitleFont(const VolumeCardMetrics& m) { return QuaymarkFont::system(m.titleFontSize(), QFont::DemiBold); }
QFont volumeDetailFont(const VolumeCardMetrics& m) { return QuaymarkFont::system(m.detailFontSize()); }

double volumeLineHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

// Grey, at 40 % opacity: an ejected volume's icon.
void fadeVolumeIconToGrey(QImage& image)
{
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int grey = qGray(qRed(p), qGreen(p), qBlue(p));
            const auto faint = [](int v) { return int(std::lround(v * 0.4)); };
            line[x] = qRgba(faint(grey), faint(grey), faint(grey), faint(qAlpha(p)));
        }
    }
}

// The symbol under the hover target of the stack's front card.
class VolumeCardStackMark final : public QWidget {
public:
    VolumeCardStackMark(double symbolSize, QWidget* parent) : QWidget(parent), m_symbolSize(symbolSize)
    {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QuaymarkL10n::string(QStringLiteral("volume.title"), QStringLiteral("Volumes")));
    }
    void setSymbolSize(double size)
    {
        m_symbolSize = size;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PlayerGlyphs::paintSymbol(painter, rect(), QStringLiteral("square.3.layers.3d"), m_symbolSize,
                                  QuaymarkThemeColors::panelSecondaryText().opacity(0.58).resolve());
    }
    // A click on the mark is not a click on the card.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    double m_symbolSize;
};

} // namespace

VolumeCardView::VolumeCardView(VolumeCardEnvironment environment, MountedVolumeInfo volume, double width,
                               QWidget* stackHoverTarget, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_volume(std::move(volume))
    , m_width(width)
    , m_stackHoverTarget(stackHoverTarget)
{
    setObjectName(QStringLiteral("volumeCard"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    m_panelFontSize.setOwner(this);
    QuaymarkThemeBinding::repaintOnChange(this);

    const VolumeCardMetrics m = metrics();
    m_shownTitleFontSize = m.titleFontSize();
    m_shownDetailFontSize = m.detailFontSize();
    m_title = new FadingSingleLineTitle(m_volume.name, volumeTitleFont(m), std::nullopt, this);
    m_detailPrimary = new FadingSingleLineTitle(QString(), volumeDetailFont(m), std::nullopt, this);
    m_detailSecondary = new FadingSingleLineTitle(QString(), volumeDetailFont(m), std::nullopt, this);
    for (FadingSingleLineTitle* text : {m_title, m_detailPrimary, m_detailSecondary})
        text->setAttribute(Qt::WA_TransparentForMouseEvents); // a click reaches the card behind

    const auto circleButton = [this](const QString& symbol, bool turns) {
        auto* button = new PlayerIconButton(
            [this, symbol, turns](QPainter& painter, const QRectF& box, const QColor& color) {
                painter.save();
                painter.translate(box.center());
                painter.rotate(turns ? ejectSymbolRotation() : 0);
                painter.translate(-box.center());
                PlayerGlyphs::paintSymbol(painter, box, symbol, metrics().buttonSymbolSize(), color);
                painter.restore();
            },
            this);
        button->setCircle(QuaymarkThemeColors::playerButtonBackground(), QuaymarkThemeColors::playerButtonBorder());
        return button;
    };
    m_trash = circleButton(QStringLiteral("trash"), false);
    m_trash->setObjectName(QStringLiteral("volumeCardTrashButton"));
    const QString trashHelp = QuaymarkL10n::string(QStringLiteral("volume.ejectAndDelete"), QStringLiteral("Eject and Delete"));
    m_trash->setAccessibleName(trashHelp);
    quaymarkTip(m_trash, trashHelp);
    connect(m_trash, &QAbstractButton::clicked, this, [this] {
        if (showsTrashButton())
            ejectAndDeleteRequest();
    });
    m_eject = circleButton(QStringLiteral("eject.fill"), true);
    m_eject->setObjectName(QStringLiteral("volumeCardEjectButton"));
    quaymarkTip(m_eject, [this] { return actionHelp(); });
    connect(m_eject, &QAbstractButton::clicked, this, [this] {
        if (isMounting())
            return;
        if (m_volume.isMounted())
            ejectRequest();
        else
            mountRequest();
    });

    if (m_stackHoverTarget) {
        m_stackMark = new VolumeCardStackMark(m.stackSymbolSize(), this);
        m_stackMark->setObjectName(QStringLiteral("volumeCardStackMark"));
        m_stackHoverTarget->setParent(m_stackMark);
        m_stackHoverTarget->show();
    }

    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        m_hoverTint = m_isHovered ? t : 1 - t;
        m_trashOpacity = m_volume.isDiskImage() ? m_hoverTint : 0;
        m_trash->setContentOpacity(m_trashOpacity);
        update();
    });
    connect(m_hoverAnimation, &QVariantAnimation::finished, this, [this] { refresh(); });

    m_panelFontSize.observe(this, [this] { refresh(); });
    if (m_env.observe)
        m_env.observe(this, [this] { refresh(); });
    refresh();
}

void VolumeCardView::setVolume(const MountedVolumeInfo& volume)
{
    m_volume = volume;
    refresh();
}

void VolumeCardView::setCardWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    refresh();
}

double VolumeCardView::height(double width, double panelFontSize, double panelCardWidth)
{
    return VolumeCardMetrics::make(width, panelFontSize, panelCardWidth).height();
}

double VolumeCardView::panelFontSize() const { return m_panelFontSize.value(); }

VolumeCardMetrics VolumeCardView::metrics() const
{
    const double panelWidth = m_env.panelCardWidth ? m_env.panelCardWidth() : std::numeric_limits<double>::infinity();
    return VolumeCardMetrics::make(m_width, panelFontSize(), panelWidth);
}

bool VolumeCardView::isMounting() const
{
    return !m_volume.isMounted() && m_env.mountingVolumeIDs && m_env.mountingVolumeIDs().contains(m_volume.id);
}

bool VolumeCardView::looksMounted() const { return m_volume.isMounted() || isMounting(); }

QString VolumeCardView::actionHelp() const
{
    if (!m_volume.isMounted())
        return QuaymarkL10n::string(QStringLiteral("volume.mountShort"), QStringLiteral("Mount"));
    if (m_volume.isNetwork)
        return QuaymarkL10n::string(QStringLiteral("volume.disconnectShort"), QStringLiteral("Disconnect"));
    return QuaymarkL10n::string(QStringLiteral("volume.ejectShort"), QStringLiteral("Eject"));
}

std::optional<QUrl> VolumeCardView::revealURL() const
{
    if (m_volume.sourceImageURL)
        return m_volume.sourceImageURL;
    if (m_volume.isMounted())
        return m_volume.mountURL;
    return std::nullopt;
}

ActionMenu VolumeCardView::contextMenu() const
{
    ActionMenu menu;
    menu.objectName = QStringLiteral("volumeCardMenu");
    const std::optional<QUrl> url = revealURL();
    if (!url)
        return menu;
    menu.items.append(ActionMenuItem::action(QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")),
                                             [reveal = m_env.reveal, target = *url] {
                                                 if (reveal)
                                                     reveal(target);
                                             }));
    return menu;
}

QStringList VolumeCardView::detailTexts() const
{
    QStringList texts;
    for (const FadingSingleLineTitle* view : {m_detailPrimary, m_detailSecondary})
        if (!view->isHidden() && !view->title().isEmpty())
            texts.append(view->title());
    return texts;
}

QImage VolumeCardView::renderedIcon() const
{
    const VolumeCardMetrics m = metrics();
    const qreal ratio = devicePixelRatioF();
    const double side = m.iconSide();
    QImage image(QSize(int(std::ceil(side * ratio)), int(std::ceil(side * ratio))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double pad = m.iconPadding();
    const QRectF inner(pad, pad, side - 2 * pad, side - 2 * pad);
    if (m_volume.icon && !m_volume.icon->isNull()) {
        const QSize wanted(int(std::ceil(inner.width() * ratio)), int(std::ceil(inner.height() * ratio)));
        QPixmap pixmap = m_volume.icon->pixmap(wanted);
        QSizeF shown = QSizeF(pixmap.size()).scaled(inner.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRectF(inner.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), pixmap,
                           QRectF(pixmap.rect()));
    } else {
        PlayerGlyphs::paintSymbol(painter, QRectF(0, 0, side, side), QStringLiteral("internaldrive"), m.placeholderSymbolSize(),
                                  QuaymarkThemeColors::secondaryText().resolve());
    }
    painter.end();
    if (!looksMounted())
        fadeVolumeIconToGrey(image);
    return image;
}

QSize VolumeCardView::sizeHint() const
{
    return QSize(int(std::lround(m_width)), int(std::ceil(metrics().height())));
}

void VolumeCardView::refresh()
{
    const VolumeCardMetrics m = metrics();
    const bool mounting = isMounting();
    const bool mountedLook = looksMounted();
    setFixedSize(sizeHint());

    // The title views take their font at creation: a new panel font size makes new ones.
    if (m.titleFontSize() != m_shownTitleFontSize || m.detailFontSize() != m_shownDetailFontSize) {
        m_shownTitleFontSize = m.titleFontSize();
        m_shownDetailFontSize = m.detailFontSize();
        const auto remake = [this](FadingSingleLineTitle*& view, const QFont& font) {
            auto* replacement = new FadingSingleLineTitle(view->title(), font, std::nullopt, this);
            replacement->setAttribute(Qt::WA_TransparentForMouseEvents); // a click reaches the card behind
            replacement->stackUnder(m_trash);
            replacement->show();
            delete std::exchange(view, replacement);
        };
        remake(m_title, volumeTitleFont(m));
        remake(m_detailPrimary, volumeDetailFont(m));
        remake(m_detailSecondary, volumeDetailFont(m));
    }
    m_title->setTitle(m_volume.name);
    m_title->setColor(mountedLook ? QuaymarkThemeColors::playerPrimaryText() : QuaymarkThemeColors::panelSecondaryText());

    QString primary;
    QString secondary;
    std::optional<QuaymarkThemeColor> primaryColor = QuaymarkThemeColors::panelSecondaryText();
    if (mounting) {
        primary = volumeMountingText();
    } else if (const std::optional<VolumeDetailText::Detail> detail = VolumeDetailText::detail(m_volume)) {
        if (const auto* text = std::get_if<VolumeDetailText::Text>(&*detail)) {
            primary = text->text;
        } else {
            const auto& capacity = std::get<VolumeDetailText::Capacity>(*detail);
            primary = capacity.free;
            secondary = capacity.total;
            if (capacity.isLow)
                primaryColor = QuaymarkThemeColor::srgb(255, 59, 48, 0.62);
        }
    }
    m_detailPrimary->setTitle(primary);
    m_detailPrimary->setColor(primaryColor);
    m_detailPrimary->setVisible(!primary.isEmpty());
    m_detailSecondary->setTitle(secondary);
    m_detailSecondary->setColor(QuaymarkThemeColors::panelSecondaryText().opacity(0.55));
    m_detailSecondary->setVisible(!secondary.isEmpty());

    m_eject->setAccessibleName(actionHelp());
    m_eject->setVisible(!mounting); // invisible and deaf while mounting
    const bool trash = showsTrashButton();
    if (m_hoverAnimation->state() != QAbstractAnimation::Running) {
        m_hoverTint = m_isHovered ? 1 : 0;
        m_trashOpacity = trash ? 1 : 0;
        m_trash->setContentOpacity(m_trashOpacity);
    }
    m_trash->setVisible(!mounting && (trash || m_trashOpacity > 0));
    m_trash->setAttribute(Qt::WA_TransparentForMouseEvents, !trash);
    if (auto* mark = static_cast<VolumeCardStackMark*>(m_stackMark))
        mark->setSymbolSize(m.stackSymbolSize());
    relayout();
    update();
}

void VolumeCardView::relayout()
{
    const VolumeCardMetrics m = metrics();
    const QRectF column = m.textColumn();
    const double titleHeight = volumeLineHeight(volumeTitleFont(m));
    const double detailHeight = volumeLineHeight(volumeDetailFont(m));
    const bool hasDetail = !m_detailPrimary->isHidden();
    const double block = titleHeight + (hasDetail ? VolumeCardMetrics::textSpacing + detailHeight : 0);
    const double top = column.y() + (column.height() - block) / 2;
    const double titleWidth = std::max(0.0, column.width() - m.titleTrailingPadding(m_stackMark != nullptr));
    m_title->setGeometry(QRectF(column.x(), top, titleWidth, titleHeight).toRect());

    const double detailTop = top + titleHeight + VolumeCardMetrics::textSpacing;
    const double detailWidth = std::max(0.0, column.width() - m.detailTrailingPadding(isMounting(), showsTrashButton()));
    if (m_detailSecondary->isHidden()) {
        m_detailPrimary->setGeometry(QRectF(column.x(), detailTop, detailWidth, detailHeight).toRect());
    } else {
        // The free space keeps its width; the total yields and fades.
        const double primaryWidth = std::min(std::ceil(m_detailPrimary->naturalTextWidth()), detailWidth);
        m_detailPrimary->setGeometry(QRectF(column.x(), detailTop, primaryWidth, detailHeight).toRect());
        const double secondaryX = column.x() + primaryWidth + VolumeCardMetrics::textSpacing;
        m_detailSecondary->setGeometry(
            QRectF(secondaryX, detailTop, std::max(0.0, column.x() + detailWidth - secondaryX), detailHeight).toRect());
    }
    m_eject->setGeometry(m.ejectButtonRect().toRect());
    m_trash->setGeometry(m.trashButtonRect().toRect());
    if (m_stackMark) {
        m_stackMark->setGeometry(m.stackMarkRect(titleHeight).toRect());
        if (m_stackHoverTarget)
            m_stackHoverTarget->setGeometry(m_stackMark->rect());
        m_stackMark->raise();
    }
}

bool VolumeCardView::cardShapeContains(const QPointF& point) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), VolumeCardMetrics::cornerRadius, VolumeCardMetrics::cornerRadius);
    return shape.contains(point);
}

void VolumeCardView::paintEvent(QPaintEvent*)
{
    const VolumeCardMetrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.setClipRect(frame);
    const double r = VolumeCardMetrics::cornerRadius;
    const bool mountedLook = looksMounted();
    QPainterPath shape;
    shape.addRoundedRect(frame, r, r);
    if (mountedLook)
        painter.fillPath(shape, QuaymarkThemeColors::playerCardBackground().resolve());
    if (m_hoverTint > 0)
        painter.fillPath(shape, QuaymarkSystemColors::label().opacity(0.03 * m_hoverTint).resolve());
    if (mountedLook) {
        painter.setPen(QPen(QuaymarkThemeColors::playerBorder().resolve(), 0.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.3, 0.3, -0.3, -0.3), r - 0.3, r - 0.3);
    } else {
        QPen dashed(QuaymarkThemeColors::panelSecondaryText().opacity(0.2).resolve(), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({4, 3});
        dashed.setMiterLimit(10);
        dashed.setDashOffset(0);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
    painter.drawImage(m.iconRect().topLeft(), renderedIcon());

    // The buttons' shadows, radius 3 and one point down, under the buttons themselves.
    const QColor shadow = QuaymarkThemeColors::playerButtonShadow().resolve();
    const auto paintShadow = [&](const QRectF& box, double opacity) {
        if (opacity <= 0 || shadow.alpha() == 0)
            return;
        painter.setPen(Qt::NoPen);
        for (int step = 3; step >= 1; --step) {
            QColor layer = shadow;
            layer.setAlphaF(float(shadow.alphaF() * opacity / 3));
            painter.setBrush(layer);
            painter.drawEllipse(box.translated(0, 1).adjusted(-step, -step, step, step));
        }
    };
    if (m_eject->isVisible())
        paintShadow(m.ejectButtonRect(), 1);
    if (m_trash->isVisible())
        paintShadow(m.trashButtonRect(), m_trashOpacity);
}

void VolumeCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void VolumeCardView::setHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    m_hoverAnimation->stop();
    if (QuaymarkMotion::smallAnimationsAllowed()) {
        m_hoverAnimation->setStartValue(0.0);
        m_hoverAnimation->setEndValue(1.0);
        m_hoverAnimation->start();
    }
    refresh();
}

void VolumeCardView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void VolumeCardView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void VolumeCardView::mousePressEvent(QMouseEvent* event)
{
    m_pressedInside = event->button() == Qt::LeftButton && cardShapeContains(event->position());
    event->accept();
}

void VolumeCardView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressedInside && event->button() == Qt::LeftButton && cardShapeContains(event->position());
    m_pressedInside = false;
    event->accept();
    if (click)
        cardClicked();
}

void VolumeCardView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    const ActionMenu menu = contextMenu();
    if (!menu.items.isEmpty())
        ActionMenuView::popUpAt(menu, event->globalPos(), this);
}

void VolumeCardView::cardClicked()
{
    if (isMounting())
        return;
    if (m_volume.isMounted()) {
        if (m_env.open)
            m_env.open(m_volume);
        return;
    }
    mountRequest();
}

void VolumeCardView::mountRequest()
{
    if (m_env.mount)
        m_env.mount(m_volume);
}

void VolumeCardView::ejectRequest()
{
    if (m_env.eject)
        m_env.eject(m_volume);
}

void VolumeCardView::ejectAndDeleteRequest()
{
    if (m_env.ejectAndDelete)
        m_env.ejectAndDelete(m_volume);
}

} // namespace quaymark
