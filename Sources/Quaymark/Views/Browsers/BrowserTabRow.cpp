#include "Views/Browsers/BrowserTabRow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Browsers/BrowserTabListModel.hpp"
#include "Views/Browsers/BrowserTabRowHost.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/Browsers/Favicons/FaviconViews.hpp"
#include "Views/Browsers/PrivateWindowBadge.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace quaymark {

namespace {

constexpr int kIconSide = int(BrowserTabRowModel::iconSize);

constexpr double kChromeTitleHeight = 20;

// A row's accessible name is its title, read when a screen reader asks: no name is set (each set
// makes and announces the row's accessible object, hundreds when a window of many tabs arrives).
class BrowserTabRowAccessible : public QAccessibleWidget {
public:
    explicit BrowserTabRowAccessible(BrowserTabRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const BrowserTabRow*>(widget())->drawn().title;
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* browserTabRowAccessible(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<BrowserTabRow*>(object))
        return new BrowserTabRowAccessible(row);
    return nullptr;
}

void installAccessibleFactoryOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(browserTabRowAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

BrowserTabRow::BrowserTabRow(BrowserTabRowHost* host, ChromeTabRowIdentity identity, QWidget* parent)
    : LocalHoverRow(parent)
    , m_host(host)
    , m_identity(std::move(identity))
{
    setObjectName(QStringLiteral("chromeTabRow"));
    init();
}

BrowserTabRow::BrowserTabRow(BrowserTabRowHost* host, GenericTabRowIdentity identity, QWidget* parent)
    : LocalHoverRow(parent)
    , m_host(host)
    , m_identity(std::move(identity))
{
    setObjectName(QStringLiteral("genericTabRow"));
    init();
}

BrowserTabRow::~BrowserTabRow()
{
    TabRowFrameRegistry::shared().unregisterRow(m_drawn.rowID, this);
}

void BrowserTabRow::init()
{
    installAccessibleFactoryOnce();
    // The pointing hand comes from the tab list the row stands in.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_rowHeight);
    onHover = [this](bool hovering) {
        // Hidden with its window, which may be going away: no new child widgets until events run.
        if (!hovering && !isVisible())
            QTimer::singleShot(0, this, [this] { refresh(); });
        else
            refresh();
        if (m_host)
            m_host->hoverChanged(*this, hovering);
    };
    refresh();
    TabRowFrameRegistry::shared().registerRow(m_drawn.rowID, this);
    // The tab-preview drawer finds the row, and the tab it stands for, on screen.
    m_frameReader = new BrowserTabPreviewRowFrameReader(this);
    m_frameReader->update(m_drawn.rowID, target());
    if (m_drawn.tooltip)
        quaymarkTip(this, [this] { return m_drawn.tooltip.value_or(QString()); });
}

const QString& BrowserTabRow::tabID() const
{
    if (const auto* chrome = chromeIdentity())
        return chrome->tab.id;
    return genericIdentity()->tab.id;
}

bool BrowserTabRow::isActiveTab() const
{
    if (const auto* chrome = chromeIdentity())
        return chrome->tab.isActive;
    return genericIdentity()->tab.isSelected;
}

BrowserTabPreviewTarget BrowserTabRow::target() const
{
    if (const auto* chrome = chromeIdentity())
        return BrowserTabPreviewTarget::chrome(chrome->tab, chrome->window, chrome->app.pid, chrome->systemWindow.frame);
    return BrowserTabPreviewTarget::accessibility(genericIdentity()->tab);
}

BrowserTabSelectionGroup BrowserTabRow::group() const
{
    if (const auto* chrome = chromeIdentity())
        return BrowserTabRowModel::group(chrome->window);
    return BrowserTabRowModel::group(genericIdentity()->window);
}

QStringList BrowserTabRow::windowTabIDs() const
{
    QStringList ids;
    if (const auto* chrome = chromeIdentity()) {
        for (const ChromeTabInfo& tab : chrome->window.tabs)
            ids.append(tab.id);
    } else {
        for (const GenericTabInfo& tab : BrowserTabListModel::visibleGenericTabs(genericIdentity()->window))
            ids.append(tab.id);
    }
    return ids;
}

QString BrowserTabRow::dropOwnerID() const
{
    if (const auto* chrome = chromeIdentity())
        return BrowserTabRowModel::dropOwnerID(chrome->tab);
    return BrowserTabRowModel::dropOwnerID(genericIdentity()->tab);
}

void BrowserTabRow::setIdentity(ChromeTabRowIdentity identity)
{
    m_identity = std::move(identity);
    refresh();
    m_frameReader->update(m_drawn.rowID, target());
}

void BrowserTabRow::setIdentity(GenericTabRowIdentity identity)
{
    m_identity = std::move(identity);
    refresh();
    m_frameReader->update(m_drawn.rowID, target());
}

void BrowserTabRow::setTitleFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void BrowserTabRow::setRowHeight(int height)
{
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    setFixedHeight(height);
}

bool BrowserTabRow::refresh()
{
    static const BrowserTabRowListState noList;
    const BrowserTabRowListState& list = m_host ? m_host->listState() : noList;
    BrowserTabRowDrawn drawn;
    if (const auto* chrome = chromeIdentity())
        drawn = BrowserTabRowModel::chrome(chrome->tab, chrome->window, chrome->systemWindow, list, isHovering());
    else
        drawn = BrowserTabRowModel::generic(genericIdentity()->tab, genericIdentity()->window,
                                            genericIdentity()->systemWindow, list, isHovering());
    if (drawn == m_drawn)
        return false;
    const BrowserTabRowBackground before = m_drawn.background;
    const bool trailingChanged = drawn.trailing != m_drawn.trailing;
    const bool retitled = drawn.title != m_drawn.title;
    const bool noted = drawn.note && drawn.note != m_drawn.note;
    m_drawn = std::move(drawn);
    ++m_redraws;
    // A shown row's new title is told to a screen reader that listens; the name is read from the row.
    if (retitled && isVisible() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (trailingChanged)
        rebuildTrailing();
    backgroundMayHaveChanged(before);
    update();
    // Why the row's action did nothing, told at once beside the row.
    if (noted && isVisible())
        showAnchoredTip(this, [this] { return m_drawn.tooltip.value_or(QString()); }, QRectF(rect()));
    return true;
}

QWidget* BrowserTabRow::trailingItem(BrowserTabTrailingItem item) const
{
    if (!m_trailing)
        return nullptr;
    for (QWidget* child : m_trailing->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property("trailingItem").toInt() == int(item))
            return child;
    return nullptr;
}

void BrowserTabRow::rebuildTrailing()
{
    // The close button may be under the pointer, handling its own click.
    retireWidget(m_trailing);
    m_trailing = nullptr;
    m_close = nullptr;
    if (m_drawn.trailing.isEmpty())
        return;
    m_trailing = new QWidget(this);
    m_trailing->setObjectName(QStringLiteral("tabTrailing"));
    auto* layout = new QHBoxLayout(m_trailing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (BrowserTabTrailingItem item : std::as_const(m_drawn.trailing)) {
        QWidget* widget = nullptr;
        switch (item) {
        case BrowserTabTrailingItem::close: {
            PanelListActionButtonStyle style;
            style.size = BrowserTabRowModel::iconSize;
            style.color = QuaymarkSystemColors::secondaryLabel().opacity(0.72);
            style.hoverColor = QuaymarkThemeColor::srgb(255, 59, 48, 0.85);
            style.showsHoverChrome = true;
            auto* button = new PanelListActionButton(QStringLiteral("xmark"), BrowserTabRowModel::closeIconSize, style,
                                                     m_trailing);
            button->setObjectName(QStringLiteral("tabCloseButton"));
            quaymarkTip(button, QuaymarkL10n::string(QStringLiteral("browser.closeTab"), QStringLiteral("Close Tab")));
            connect(button, &QAbstractButton::clicked, this, [this] {
                if (m_host)
                    m_host->close(*this);
            });
            m_close = button;
            widget = button;
            break;
        }
        case BrowserTabTrailingItem::audio: {
            auto* label = new QLabel(m_trailing);
            label->setObjectName(QStringLiteral("tabAudioIndicator"));
            label->setAlignment(Qt::AlignCenter);
            QuaymarkThemeBinding::follow(label, [label] {
                label->setPixmap(QuaymarkIcons::pixmap(QStringLiteral("speaker.wave.2.fill"), 12,
                                                       QuaymarkThemeColors::panelSecondaryText().resolve(),
                                                       label->devicePixelRatioF()));
            });
            quaymarkTip(label, QuaymarkL10n::string(QStringLiteral("browser.audio.playing"), QStringLiteral("Playing Audio")));
            widget = label;
            break;
        }
        case BrowserTabTrailingItem::loading: {
            RunningAppsState* state = m_host ? m_host->state() : nullptr;
            if (state) {
                widget = new DivedRunningIndicator(state->scheduler(), false, m_trailing);
                // It turns on the state's timers: it goes with the state, also when the row
                // itself is deleted only later.
                connect(state, &QObject::destroyed, widget, [widget] { delete widget; });
            } else {
                widget = new QWidget(m_trailing);
            }
            widget->setObjectName(QStringLiteral("tabLoadingIndicator"));
            quaymarkTip(widget, QuaymarkL10n::string(QStringLiteral("browser.tab.loading"), QStringLiteral("Loading")));
            break;
        }
        }
        widget->setProperty("trailingItem", int(item));
        widget->setFixedSize(kIconSide, kIconSide);
        layout->addWidget(widget);
    }
    const int width = int(m_drawn.trailing.size()) * kIconSide;
    m_trailing->setGeometry(this->width() - width, (height() - kIconSide) / 2, width, kIconSide);
    m_trailing->show();
}

void BrowserTabRow::backgroundMayHaveChanged(BrowserTabRowBackground before)
{
    if (before == m_drawn.background)
        return;
    // The section behind draws the background past the row's edges.
    QWidget* host = parentWidget();
    while (host && !host->property("quaymarkRowBackgroundHost").toBool())
        host = host->parentWidget();
    if (!host)
        return;
    const QRect area(mapTo(host, QPoint(0, 0)), size());
    const int inset = int(RunningAppsMetrics::rowHoverInset) + 1;
    const int outset = int(RunningAppsMetrics::windowHoverVerticalOutset) + 2;
    host->update(area.adjusted(-inset, -outset, inset, outset));
}

void BrowserTabRow::paintBackground(QPainter& painter, const QRectF& area) const
{
    const double radius = RunningAppsMetrics::rowHoverCornerRadius;
    switch (m_drawn.background) {
    case BrowserTabRowBackground::none:
        return;
    case BrowserTabRowBackground::multiSelected:
        painter.setBrush(QuaymarkThemeColors::controlAccent().opacity(BrowserTabRowModel::multiSelectedOpacity).resolve());
        break;
    case BrowserTabRowBackground::current:
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.08)));
        painter.drawRoundedRect(area.translated(0, 0.5), radius, radius);
        painter.setBrush(QuaymarkThemeColors::currentItemCard().resolve());
        break;
    case BrowserTabRowBackground::hover:
        painter.setBrush(QuaymarkSystemColors::label().opacity(RunningAppsMetrics::rowHoverOpacity).resolve());
        break;
    }
    painter.drawRoundedRect(area, radius, radius);
}

BrowserTabRow::Icon BrowserTabRow::icon() const
{
    // The favicon is decoded off the main thread: until it lands (and for data that is no image)
    // the row shows the placeholder, and the landing repaints it. Asking repaints only.
    auto* self = const_cast<BrowserTabRow*>(this);
    const QSizeF box(BrowserTabRowModel::iconSize, BrowserTabRowModel::iconSize);
    if (const auto* chrome = chromeIdentity()) {
        if (chrome->tab.faviconData && m_drawn.faviconKey)
            if (auto image = faviconForView(self, *m_drawn.faviconKey, *chrome->tab.faviconData, box))
                return {*image, false};
        return {ChromeDefaultFaviconImage::image(), true};
    }
    const auto& tab = genericIdentity()->tab;
    if (tab.iconData && m_drawn.faviconKey)
        if (auto image = faviconForView(self, *m_drawn.faviconKey, *tab.iconData, box))
            return {*image, false};
    // The line icon, or an empty image where the icon set has none.
    return {QuaymarkIcons::image(QStringLiteral("rectangle.topthird.inset.filled"), 16, devicePixelRatioF())
                .value_or(QImage()),
            true};
}

void BrowserTabRow::setBadge(std::optional<Badge> badge)
{
    if (badge == m_badge)
        return;
    m_badge = std::move(badge);
    update();
}

QRectF BrowserTabRow::badgeFrame(const QRectF& iconFrame)
{
    constexpr double side = 11;
    constexpr double offset = 4;
    return QRectF(iconFrame.right() - side + offset, iconFrame.bottom() - side + offset, side, side);
}

QImage BrowserTabRow::iconImage() const
{
    return icon().image;
}

void BrowserTabRow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // A repaint of a small part (the trailing spinner's frames) draws only what it touches; a
    // margin takes in antialiased edges and glyphs that reach past their box.
    const QRectF exposed = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
    const double side = BrowserTabRowModel::iconSize;
    const QRectF iconFrame(0, (height() - side) / 2, side, side);
    const Icon shown = exposed.intersects(iconFrame) ? icon() : Icon{};
    if (!shown.image.isNull()) {
        if (!shown.isTemplate) {
            paintImageFitted(painter, iconFrame, shown.image);
        } else if (isChrome()) {
            // The default page icon, in the primary colour.
            paintTemplateImageFitted(painter, iconFrame, shown.image, QuaymarkSystemColors::label().resolve());
        } else {
            const QRectF symbol(iconFrame.center() - QPointF(8, 8), QSizeF(16, 16));
            paintTemplateImageFitted(painter, symbol, shown.image, QuaymarkThemeColors::panelSecondaryText().resolve());
        }
    }
    if (m_badge && exposed.intersects(badgeFrame(iconFrame))) {
        const QRectF frame = badgeFrame(iconFrame);
        if (m_badge->isPrivate)
            PrivateWindowBadge::paint(painter, frame.topLeft(), frame.width());
        else if (!m_badge->appIcon.isNull())
            paintImageFitted(painter, frame, m_badge->appIcon);
    }
    const double left = side + BrowserTabRowModel::titleGap;
    const double width = std::max(0.0, this->width() - left - m_drawn.trailingReserve);
    // Chrome titles stand in a 20-point box, the others' in one line of text, centred.
    const double boxHeight = isChrome() ? kChromeTitleHeight : QFontMetricsF(m_font).height();
    const QRectF titleBox(left, (height() - boxHeight) / 2, width, boxHeight);
    if (!exposed.intersects(titleBox))
        return;
    // A tab of a browser that does not answer is drawn in the secondary colour until it answers.
    const QColor titleColor = m_drawn.isStale ? QuaymarkThemeColors::panelSecondaryText().resolve()
                                              : QuaymarkSystemColors::label().resolve();
    FadingSingleLineTitle::paint(painter, titleBox, m_drawn.title, m_font, titleColor, isChrome(), devicePixelRatioF());
}

void BrowserTabRow::resizeEvent(QResizeEvent* event)
{
    LocalHoverRow::resizeEvent(event);
    if (m_trailing)
        m_trailing->move(width() - m_trailing->width(), (height() - kIconSide) / 2);
}

void BrowserTabRow::mousePressEvent(QMouseEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Linux keyboards: Control stands for Command, the Meta key for Control.
    const bool menuClick = event->button() == Qt::RightButton
                        || (event->button() == Qt::LeftButton && modifiers.testFlag(Qt::MetaModifier));
    if (menuClick) {
        event->accept();
        if (m_host)
            m_host->contextMenu(*this, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) {
        LocalHoverRow::mousePressEvent(event);
        return;
    }
    event->accept();
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (command || shift) {
        if (m_host)
            m_host->modifiedClick(*this, command, shift);
        return;
    }
    m_pressed = true;
}

void BrowserTabRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        LocalHoverRow::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    if (rect().contains(event->position().toPoint()) && m_host)
        m_host->plainClick(*this); // the row may be gone afterwards
}

void BrowserTabRow::contextMenuEvent(QContextMenuEvent* event)
{
    // The row's menu opened on the press already: the panel's own menu must not follow.
    event->accept();
}

QSize BrowserTabRow::sizeHint() const
{
    return {200, m_rowHeight};
}

QSize BrowserTabRow::minimumSizeHint() const
{
    return {kIconSide, m_rowHeight};
}

} // namespace quaymark
