#include "Views/WindowLayout/WindowLayoutPaletteView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/WindowLayout/WindowLayoutTitles.hpp"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace quaymark {

namespace {

// A click target over a part the palette paints itself.
class PaletteHitButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};

const QString kPaletteRestoreIcon = QStringLiteral("arrow.uturn.backward");
const QString kPaletteMoreIcon = QStringLiteral("ellipsis");
constexpr double kPaletteHeaderIconSize = 12;
constexpr double kPaletteAppIconSide = 20;
constexpr double kPaletteTitleSpacing = 8;
constexpr double kPaletteMenuIconSize = 16;

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

// A stroke that lies wholly inside the shape.
void strokeRoundedRectInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width)
{
    const double half = width / 2;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half), std::max(0.0, radius - half));
    painter.strokePath(path, QPen(color, width));
}

} // namespace

WindowLayoutPaletteView::WindowLayoutPaletteView(WindowLayoutPaletteModel* model, Configuration configuration, QWidget* parent)
    : QWidget(parent), m_model(model), m_configuration(configuration)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_restoreButton = new PaletteHitButton(this);
    m_restoreButton->setAccessibleName(
        QuaymarkL10n::text(QStringLiteral("windowLayout.restoreSize.hint"), QStringLiteral("Restore your custom size")));
    connect(m_restoreButton, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->onRestoreSize();
    });
    m_moreButton = new PaletteHitButton(this);
    m_moreButton->setAccessibleName(QuaymarkL10n::text(QStringLiteral("windowLayout.more"), QStringLiteral("More")));
    connect(m_moreButton, &QAbstractButton::pressed, this, [this] {
        QMenu* menu = buildMoreMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
    });
    m_dim = new QVariantAnimation(this);
    m_dim->setDuration(kDimDurationMs);
    m_dim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_dim, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    if (m_model)
        connect(m_model, &WindowLayoutPaletteModel::changed, this, &WindowLayoutPaletteView::modelChanged);
    relayout();
    const bool current = m_model && m_model->currentDisplayID() == m_configuration.displayID;
    m_wasCurrent = current;
    m_opacity = current ? 1.0 : kDimmedOpacity;
    resize(sizeHint());
}

WindowLayoutPaletteView::~WindowLayoutPaletteView() = default;

QSizeF WindowLayoutPaletteView::tileSize() const
{
    return m_configuration.iconSize + QSizeF(2 * kTilePadding, 2 * kTilePadding);
}

double WindowLayoutPaletteView::headerWidth() const
{
    const double tileWidth = tileSize().width();
    if (m_configuration.isPortrait)
        return std::max(kPortraitHeaderMinimumWidth, tileWidth);
    return tileWidth * 3 + 2 * kTileSpacing;
}

QSize WindowLayoutPaletteView::sizeHint() const
{
    const QSizeF tile = tileSize();
    const QSizeF stack = m_configuration.isPortrait ? QSizeF(tile.width(), tile.height() * 3 + 2 * kTileSpacing)
                                                    : QSizeF(tile.width() * 3 + 2 * kTileSpacing, tile.height());
    const double width = std::max(headerWidth(), stack.width()) + 2 * kPadding;
    const double height = kHeaderHeight + kSpacing + stack.height() + 2 * kPadding;
    return QSizeF(width, height).toSize();
}

QRectF WindowLayoutPaletteView::moreFrame() const
{
    const double contentWidth = sizeHint().width() - 2 * kPadding;
    const double headerRight = kPadding + (contentWidth + headerWidth()) / 2;
    return {headerRight - kHeaderButtonSide, kPadding, kHeaderButtonSide, kHeaderButtonSide};
}

QRectF WindowLayoutPaletteView::restoreFrame() const
{
    return moreFrame().translated(-(kHeaderButtonSide + kHeaderButtonSpacing), 0);
}

void WindowLayoutPaletteView::relayout()
{
    const bool keepsSize = m_model && m_model->keepsSize();
    const bool canRestore = m_model && m_model->canRestoreSize();
    if (m_laidOut && keepsSize == m_laidOutKeepsSize && canRestore == m_laidOutCanRestore)
        return;
    m_laidOut = true;
    m_laidOutKeepsSize = keepsSize;
    m_laidOutCanRestore = canRestore;

    // A tile's own click may have led here: its button goes once that click is over.
    for (const Tile& tile : std::as_const(m_tiles)) {
        tile.button->hide();
        tile.button->deleteLater();
    }
    m_tiles.clear();
    m_regions.clear();
    using Region = WindowLayoutPaletteModel::Region;
    using Control = WindowLayoutPaletteModel::Control;

    m_restoreButton->setVisible(canRestore);
    m_restoreButton->setGeometry(restoreFrame().toRect());
    m_moreButton->setGeometry(moreFrame().toRect());
    if (canRestore)
        m_regions.append(Region{restoreFrame(), std::nullopt, std::nullopt, Control::restore});
    m_regions.append(Region{moreFrame(), std::nullopt, std::nullopt, Control::more});

    const QSizeF tile = tileSize();
    const double contentWidth = sizeHint().width() - 2 * kPadding;
    const double top = kPadding + kHeaderHeight + kSpacing;
    const double rowWidth = m_configuration.isPortrait ? tile.width() : tile.width() * 3 + 2 * kTileSpacing;
    const double left = kPadding + (contentWidth - rowWidth) / 2;
    const auto options = WindowLayoutOption::options(m_configuration.isPortrait, m_configuration.showsQuarters, keepsSize);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QPointF origin = m_configuration.isPortrait ? QPointF(left, top + double(i) * (tile.height() + kTileSpacing))
                                                          : QPointF(left + double(i) * (tile.width() + kTileSpacing), top);
        Tile made{options[i], QRectF(origin, tile), new PaletteHitButton(this)};
        made.button->setGeometry(made.frame.toRect());
        made.button->setAccessibleName(windowlayout::title(made.option.layout));
        made.button->show();
        const WindowLayout layout = made.option.layout;
        connect(made.button, &QAbstractButton::clicked, this, [this, layout] {
            if (m_model)
                m_model->pick(layout, m_configuration.displayID);
        });
        m_regions.append(Region{made.frame, layout, std::nullopt, std::nullopt});
        const QRectF area = made.frame.adjusted(kTilePadding + 3, kTilePadding + 3, -kTilePadding - 3, -kTilePadding - 3);
        for (const WindowLayoutOption::Sub& sub : made.option.subs) {
            const QSizeF size(area.width() * sub.hit.width(), area.height() * sub.hit.height());
            const QPointF centre(area.x() + area.width() * sub.hit.center().x(), area.y() + area.height() * sub.hit.center().y());
            m_regions.append(Region{QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), layout, sub.layout,
                                    std::nullopt});
        }
        m_tiles.append(made);
    }
    if (m_model)
        m_model->setRegions(m_configuration.displayID, m_regions);
}

void WindowLayoutPaletteView::modelChanged()
{
    relayout();
    const bool current = m_model && m_model->currentDisplayID() == m_configuration.displayID;
    if (m_wasCurrent != current) {
        m_wasCurrent = current;
        m_dim->stop();
        m_dim->setStartValue(m_opacity);
        m_dim->setEndValue(current ? 1.0 : kDimmedOpacity);
        m_dim->start();
    }
    update();
}

std::optional<WindowLayoutPaletteModel::Hover> WindowLayoutPaletteView::hoverHere() const
{
    if (!m_model || !m_model->hover() || m_model->hover()->displayID != m_configuration.displayID)
        return std::nullopt;
    return m_model->hover();
}

std::optional<WindowLayoutPaletteModel::Control> WindowLayoutPaletteView::controlHere() const
{
    if (!m_model || m_model->currentDisplayID() != m_configuration.displayID)
        return std::nullopt;
    return m_model->hoveredControl();
}

QString WindowLayoutPaletteView::caption() const
{
    if (controlHere() == WindowLayoutPaletteModel::Control::restore)
        return QuaymarkL10n::text(QStringLiteral("windowLayout.restoreSize.hint"), QStringLiteral("Restore your custom size"));
    std::optional<WindowLayout> layout;
    if (const auto hover = hoverHere())
        layout = hover->sub.value_or(hover->layout);
    if (m_model && m_model->keepsSize()) {
        if (!layout)
            return QuaymarkL10n::text(QStringLiteral("windowLayout.keepSize"), QStringLiteral("Keep Size"));
        return QuaymarkL10n::format(QStringLiteral("windowLayout.keepSize.caption"), QStringLiteral("Keep size, %@"),
                                    windowlayout::positionTitle(*layout));
    }
    if (layout)
        return windowlayout::title(*layout);
    return m_model ? m_model->appName() : QString();
}

QRectF WindowLayoutPaletteView::previewRect(const WindowLayoutOption& option) const
{
    std::optional<WindowLayout> hoveredSub;
    if (const auto hover = hoverHere(); hover && hover->layout == option.layout)
        hoveredSub = hover->sub;
    const WindowLayout previewed = hoveredSub.value_or(option.layout);
    const QSizeF visible = m_configuration.visibleSize;
    if (m_model && m_model->keepsSize() && m_model->windowSize() && visible.width() > 0 && visible.height() > 0)
        return windowlayout::alignedUnitRect(previewed, {m_model->windowSize()->width() / visible.width(),
                                                         m_model->windowSize()->height() / visible.height()});
    return windowlayout::unitRect(previewed);
}

QMenu* WindowLayoutPaletteView::buildMoreMenu()
{
    auto* menu = new QMenu(this);
    const QColor iconColor = WindowLayoutColors::current().text;
    QAction* keepSize = menu->addAction(QuaymarkIcons::icon(QStringLiteral("pin"), kPaletteMenuIconSize, iconColor),
                                        QuaymarkL10n::text(QStringLiteral("windowLayout.keepSize"), QStringLiteral("Keep Size")));
    keepSize->setCheckable(true);
    keepSize->setChecked(m_model && m_model->keepsSize());
    connect(keepSize, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->onToggleKeepsSize();
    });
    menu->addSeparator();
    QAction* settings = menu->addAction(QuaymarkIcons::icon(QStringLiteral("gearshape"), kPaletteMenuIconSize, iconColor),
                                        QuaymarkL10n::text(QStringLiteral("windowLayout.settings"), QStringLiteral("Settings")));
    connect(settings, &QAction::triggered, this, [this] {
        if (m_model)
            m_model->onOpenSettings();
    });
    return menu;
}

void WindowLayoutPaletteView::paintHeaderButton(QPainter& painter, const QRectF& rect, const QString& icon, bool hovered,
                                                const WindowLayoutColors& colors) const
{
    if (hovered)
        fillRoundedRect(painter, rect, 7, windowLayoutFaded(colors.ink, 0.12));
    const qreal ratio = devicePixelRatioF();
    const auto image = QuaymarkIcons::tintedImage(icon, kPaletteHeaderIconSize, colors.secondaryText, ratio);
    if (!image)
        return; // an empty 12 by 12 image
    const QRectF target(rect.center() - QPointF(kPaletteHeaderIconSize / 2, kPaletteHeaderIconSize / 2),
                        QSizeF(kPaletteHeaderIconSize, kPaletteHeaderIconSize));
    painter.drawImage(target, *image);
}

void WindowLayoutPaletteView::paintHeader(QPainter& painter, const WindowLayoutColors& colors) const
{
    const double contentWidth = sizeHint().width() - 2 * kPadding;
    const QRectF header(kPadding + (contentWidth - headerWidth()) / 2, kPadding, headerWidth(), kHeaderHeight);
    const QRectF titleArea = header.adjusted(kTitleInset, 0, -kTitleInset, 0);
    const QFont font = QuaymarkFont::system(13, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const bool hasIcon = m_model && !m_model->appIcon().isNull();
    const double iconPart = hasIcon ? kPaletteAppIconSide + kPaletteTitleSpacing : 0;
    const QString text = metrics.elidedText(caption(), Qt::ElideRight, std::max(0.0, titleArea.width() - iconPart));
    const double rowWidth = iconPart + metrics.horizontalAdvance(text);
    double x = titleArea.center().x() - rowWidth / 2;
    if (hasIcon) {
        const QRectF iconRect(x, header.center().y() - kPaletteAppIconSide / 2, kPaletteAppIconSide, kPaletteAppIconSide);
        m_model->appIcon().paint(&painter, iconRect.toRect());
        x += iconPart;
    }
    painter.setFont(font);
    painter.setPen(colors.text);
    painter.drawText(QRectF(x, header.y(), rowWidth - iconPart + 1, header.height()), Qt::AlignLeft | Qt::AlignVCenter, text);

    const auto control = controlHere();
    if (m_model && m_model->canRestoreSize())
        paintHeaderButton(painter, restoreFrame(), kPaletteRestoreIcon, control == WindowLayoutPaletteModel::Control::restore,
                          colors);
    paintHeaderButton(painter, moreFrame(), kPaletteMoreIcon, control == WindowLayoutPaletteModel::Control::more, colors);
}

void WindowLayoutPaletteView::paintTile(QPainter& painter, const Tile& tile, const WindowLayoutColors& colors) const
{
    const auto hover = hoverHere();
    const bool hovered = hover && hover->layout == tile.option.layout;
    std::optional<WindowLayout> hoveredSub;
    if (hovered && hover->sub)
        hoveredSub.emplace(*hover->sub);
    if (hovered)
        fillRoundedRect(painter, tile.frame, 10,
                        windowLayoutFaded(QuaymarkThemeColors::controlAccent().resolve(), colors.hoverStrength));
    const QRectF face = tile.frame.adjusted(kTilePadding, kTilePadding, -kTilePadding, -kTilePadding);
    strokeRoundedRectInside(painter, face, 5, windowLayoutFaded(colors.ink, 0.4), 1.5);
    const QRectF area = face.adjusted(3, 3, -3, -3);
    const QRectF unit = previewRect(tile.option);
    fillRoundedRect(painter,
                    QRectF(area.x() + area.width() * unit.x(), area.y() + area.height() * unit.y(), area.width() * unit.width(),
                           area.height() * unit.height()),
                    4, windowLayoutFaded(colors.ink, 0.3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(windowLayoutFaded(colors.ink, 0.45));
    for (const WindowLayoutOption::Sub& sub : tile.option.subs) {
        if (sub.layout == hoveredSub)
            continue;
        const QPointF centre(area.x() + area.width() * sub.hit.center().x(), area.y() + area.height() * sub.hit.center().y());
        painter.drawEllipse(centre, 2.5, 2.5);
    }
}

void WindowLayoutPaletteView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const WindowLayoutColors colors = WindowLayoutColors::current();
    const QRectF box(QPointF(0, 0), QSizeF(sizeHint()));
    fillRoundedRect(painter, box, kCornerRadius, colors.background);
    strokeRoundedRectInside(painter, box, kCornerRadius, colors.border, 1);
    paintHeader(painter, colors);
    for (const Tile& tile : std::as_const(m_tiles))
        paintTile(painter, tile, colors);
}

} // namespace quaymark
