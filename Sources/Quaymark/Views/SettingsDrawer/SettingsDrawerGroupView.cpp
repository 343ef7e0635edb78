#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Panel/DrawerSectionTitle.hpp"
#include "Support/SettingsDrawer/SettingsItemGridLayout.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"
#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

namespace metrics = SettingsDrawerMetrics;

constexpr double kChevronSize = 9;

} // namespace

SettingsDrawerExpansionButton::SettingsDrawerExpansionButton(const SettingsDrawerRecentUseExpansionInfo& info, double panelFontSize,
                                                             QWidget* parent)
    : QAbstractButton(parent), m_info(info), m_panelFontSize(panelFontSize)
{
    setObjectName(QStringLiteral("settingsDrawerExpansionButton"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setText(info.buttonTitle());
    auto* tip = new QuaymarkTipAnchor(this);
    tip->setTextProvider([expanded = info.isExpanded] {
        return expanded ? QuaymarkL10n::string(QStringLiteral("settingsDrawer.recent.collapse"), QStringLiteral("Collapse Recently Used"))
                        : QuaymarkL10n::string(QStringLiteral("settingsDrawer.recent.showAll"), QStringLiteral("Show All Recently Used"));
    });
}

QFont SettingsDrawerExpansionButton::labelFont() const
{
    return SettingsDrawerFonts::secondary(m_panelFontSize, QFont::DemiBold);
}

QSize SettingsDrawerExpansionButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    return {int(std::ceil(8 + fm.horizontalAdvance(text()) + 3 + kChevronSize + 8)), int(std::ceil(4 + std::max(fm.height(), kChevronSize) + 4))};
}

void SettingsDrawerExpansionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.35, 0.35, -0.35, -0.35);
    painter.setBrush(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::controlBackground().resolve(), 0.18));
    painter.setPen(QPen(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.14), 0.7));
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    const QColor ink = SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.7);
    painter.setFont(labelFont());
    painter.setPen(ink);
    const QFontMetricsF fm(labelFont());
    const double textWidth = fm.horizontalAdvance(text());
    painter.drawText(QRectF(8, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    const QString chevron = m_info.isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    const QPixmap icon = QuaymarkIcons::pixmap(chevron, kChevronSize, ink, devicePixelRatioF());
    painter.drawPixmap(QRectF(8 + textWidth + 3, (height() - kChevronSize) / 2, kChevronSize, kChevronSize), icon, QRectF(icon.rect()));
}

SettingsDrawerTileGrid::SettingsDrawerTileGrid(double itemWidth, int columnCount, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsDrawerTileGrid"));
    m_layout = new SettingsItemGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setGrid({int(std::lround(itemWidth)), std::max(columnCount, 1)});
}

void SettingsDrawerTileGrid::addTile(SettingsDrawerTile* tile)
{
    m_layout->addWidget(tile);
    m_tiles.append(tile);
}

void SettingsDrawerTileGrid::relayout()
{
    m_layout->invalidate();
    setFixedHeight(m_layout->sizeHint().height());
    updateGeometry();
}

QSize SettingsDrawerTileGrid::sizeHint() const
{
    return m_layout->sizeHint();
}

SettingsDrawerCategoryDragPreview::SettingsDrawerCategoryDragPreview(QString title, double panelFontSize, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_font(SettingsDrawerFonts::primary(panelFontSize, QFont::Normal))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QSizeF SettingsDrawerCategoryDragPreview::cardSize() const
{
    const QFontMetricsF metrics(m_font);
    return {std::max(minimumWidth, metrics.horizontalAdvance(m_title) + 2 * horizontalPadding),
            metrics.height() + 2 * verticalPadding};
}

void SettingsDrawerCategoryDragPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF card = cardSize().boundedTo(QSizeF(size()));
    QRectF frame(QPointF(), card);
    frame.moveCenter(QRectF(rect()).center());
    painter.setBrush(SettingsDrawerColors::withAlpha(QuaymarkThemeColors::popupBackground().resolve(), 0.9));
    painter.setPen(QPen(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.18), 1));
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.setFont(m_font);
    painter.setPen(QuaymarkThemeColors::drawerCategoryTitle().resolve());
    const QRectF text = frame.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QString shown = QFontMetricsF(m_font).elidedText(m_title, Qt::ElideMiddle, text.width());
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

SettingsDrawerGroupView::SettingsDrawerGroupView(SettingsDrawerGroup group, double itemWidth, int columnCount, double panelFontSize,
                                                 Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_group(std::move(group)), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("settingsDrawerGroup"));
    setProperty("groupID", m_group.id);
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(metrics::groupHorizontalPadding), 1, int(metrics::groupHorizontalPadding), 1);
    column->setSpacing(int(metrics::categoryHeaderSpacing));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("settingsDrawerGroupHeader"));
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new DrawerSectionTitle(m_group.title, SettingsDrawerFonts::primary(panelFontSize, QFont::DemiBold), m_header);
    QSizePolicy titlePolicy = m_title->sizePolicy();
    titlePolicy.setRetainSizeWhenHidden(true);
    m_title->setSizePolicy(titlePolicy);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    if (m_group.expansionInfo) {
        m_expansion = new SettingsDrawerExpansionButton(*m_group.expansionInfo, panelFontSize, m_header);
        connect(m_expansion, &QAbstractButton::clicked, this, [this] {
            if (m_expansionShown && m_callbacks.toggleExpansion)
                m_callbacks.toggleExpansion();
        });
        row->addWidget(m_expansion, 0, Qt::AlignVCenter);
    }
    column->addWidget(m_header);

    if (!m_group.subsections.isEmpty()) {
        auto* body = new QWidget(this);
        auto* sections = new QVBoxLayout(body);
        sections->setContentsMargins(0, 0, 0, 0);
        sections->setSpacing(int(metrics::rowSpacing));
        for (const SettingsDrawerRecentUseSubsection& subsection : m_group.subsections) {
            const QList<SettingsDrawerItem> items = SettingsDrawerViewRules::subsectionItems(subsection, m_group);
            if (items.isEmpty())
                continue;
            auto* part = new QWidget(body);
            part->setObjectName(QStringLiteral("settingsDrawerSubsection"));
            part->setProperty("subsectionID", subsection.id);
            auto* stack = new QVBoxLayout(part);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(8);
            auto* title = new QLabel(subsection.title, part);
            title->setObjectName(QStringLiteral("settingsDrawerSubsectionTitle"));
            title->setFont(SettingsDrawerFonts::secondary(panelFontSize, QFont::DemiBold));
            QPalette palette = title->palette();
            palette.setColor(QPalette::WindowText, QuaymarkSystemColors::secondaryLabel().resolve());
            title->setPalette(palette);
            stack->addWidget(title);
            stack->addWidget(makeGrid(items, itemWidth, columnCount));
            sections->addWidget(part);
        }
        column->addWidget(body);
    } else {
        column->addWidget(makeGrid(m_group.items, itemWidth, columnCount));
    }
}

SettingsDrawerTileGrid* SettingsDrawerGroupView::makeGrid(const QList<SettingsDrawerItem>& items, double itemWidth, int columnCount)
{
    auto* grid = new SettingsDrawerTileGrid(itemWidth, columnCount, this);
    const QHash<QString, bool> flags = SettingsDrawerViewRules::rowSwitchFlags(SettingsDrawerViewRules::itemRows(items, columnCount));
    for (const SettingsDrawerItem& item : items)
        if (m_callbacks.makeTile)
            if (SettingsDrawerTile* tile = m_callbacks.makeTile(item, m_group, itemWidth, flags.value(item.id, false)))
                grid->addTile(tile);
    grid->relayout();
    m_grids.append(grid);
    return grid;
}

QList<SettingsDrawerTile*> SettingsDrawerGroupView::tiles() const
{
    QList<SettingsDrawerTile*> all;
    for (SettingsDrawerTileGrid* grid : m_grids)
        all.append(grid->tiles());
    return all;
}

void SettingsDrawerGroupView::relayoutTiles()
{
    for (SettingsDrawerTileGrid* grid : m_grids)
        grid->relayout();
}

void SettingsDrawerGroupView::setExpansionControlShown(bool shown)
{
    m_expansionShown = shown;
    if (!m_expansion)
        return;
    // Hidden, the control keeps its place in the row but draws and takes nothing.
    QSizePolicy policy = m_expansion->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_expansion->setSizePolicy(policy);
    m_expansion->setVisible(shown);
    m_expansion->setEnabled(shown);
}

void SettingsDrawerGroupView::setHeaderHidden(bool hidden)
{
    m_title->setVisible(!hidden);
    if (m_expansion && hidden)
        m_expansion->setVisible(false);
}

void SettingsDrawerGroupView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_callbacks.hoverChanged)
        m_callbacks.hoverChanged(true);
}

void SettingsDrawerGroupView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_callbacks.hoverChanged)
        m_callbacks.hoverChanged(false);
}

} // namespace quaymark
