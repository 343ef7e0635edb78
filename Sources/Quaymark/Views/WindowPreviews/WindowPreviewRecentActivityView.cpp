#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QFileIconProvider>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>

namespace quaymark {

namespace RecentListMetrics = WindowPreviewRecentActivityListMetrics;

namespace {

QColor recentActivityShade(const QuaymarkThemeColor& color, double opacity)
{
    QColor resolved = color.resolve();
    resolved.setAlphaF(float(resolved.alphaF() * opacity));
    return resolved;
}

void drawFitted(QPainter& painter, const QImage& image, const QRectF& box)
{
    if (image.isNull())
        return;
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
}

} // namespace

QImage WindowPreviewRecentActivityIconProvider::folder()
{
    static const QImage desktopIcon = [] {
        const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
        return icon.isNull() ? QImage() : icon.pixmap(QSize(int(RecentListMetrics::iconBox), int(RecentListMetrics::iconBox)), 2.0).toImage();
    }();
    QImage result = desktopIcon;
    if (result.isNull())
        result = previewIconOrBlank(QStringLiteral("folder"), RecentListMetrics::iconBox, QuaymarkSystemColors::secondaryLabel().resolve(), 2.0)
                     .toImage();
    result.setDevicePixelRatio(2.0);
    return result;
}

// MARK: Row

WindowPreviewRecentActivityRow::WindowPreviewRecentActivityRow(WindowPreviewRecentActivityItem item,
                                                               std::optional<QByteArray> faviconData,
                                                               std::optional<QImage> iconImage, double panelFontSize,
                                                               std::function<void()> perform, QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(int(RecentListMetrics::rowWidth), int(RecentListMetrics::rowHeight));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    m_animation->setEasingCurve(QuaymarkMotion::smallAnimationCurve());
    QObject::connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_highlight = value.toDouble();
        update();
    });
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: what it does may give the row new content, and with it a new function.
        if (const std::function<void()> perform = m_perform)
            perform();
    });
    quaymarkTip(this, [this] { return m_item.title; });
    setContent(std::move(item), std::move(faviconData), std::move(iconImage), panelFontSize, std::move(perform));
    // The line icons are tinted in the theme's colour.
    connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, this, [this] {
        chooseIcon();
        update();
    });
}

void WindowPreviewRecentActivityRow::setContent(WindowPreviewRecentActivityItem item, std::optional<QByteArray> faviconData,
                                                std::optional<QImage> iconImage, double panelFontSize,
                                                std::function<void()> perform)
{
    m_item = std::move(item);
    m_faviconData = std::move(faviconData);
    m_suppliedIcon = std::move(iconImage);
    m_perform = std::move(perform);
    setAccessibleName(m_item.title);
    const QFont font = QuaymarkFont::system(titleFontSize(panelFontSize), QFont::Medium);
    if (!m_title || panelFontSize != m_panelFontSize) {
        delete m_title;
        m_title = new FadingSingleLineTitle(m_item.title, font, RecentListMetrics::titleHeight, this);
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_title->setColor(QuaymarkSystemColors::label());
        const double left = RecentListMetrics::iconBox + RecentListMetrics::iconSpacing;
        m_title->setGeometry(QRectF(left, (RecentListMetrics::rowHeight - RecentListMetrics::titleHeight) / 2, RecentListMetrics::rowWidth - RecentListMetrics::trailingSpace - left,
                                    RecentListMetrics::titleHeight)
                                 .toRect());
        m_title->show();
    }
    m_panelFontSize = panelFontSize;
    m_title->setTitle(m_item.title);
    chooseIcon();
    update();
}

void WindowPreviewRecentActivityRow::chooseIcon()
{
    using Kind = WindowPreviewRecentActivityKind;
    if (m_item.kind == Kind::recentFolder || m_item.kind == Kind::sidebarFolder) {
        m_iconChoice = IconChoice::folder;
        m_icon = WindowPreviewRecentActivityIconProvider::folder();
        return;
    }
    if (m_suppliedIcon && !m_suppliedIcon->isNull()) {
        m_iconChoice = IconChoice::suppliedImage;
        m_icon = *m_suppliedIcon;
        return;
    }
    if (m_faviconData && !m_faviconData->isEmpty()) {
        // The key only addresses the in-memory cache, so the process's own hash of the bytes serves.
        const QString key = QStringLiteral("recent:") + m_item.id + QLatin1Char(':') + QString::number(qHash(*m_faviconData));
        // Decoded off the main thread: the globe until the favicon lands, then chosen again.
        const QSize box = faviconBox(QSizeF(RecentListMetrics::iconBox, RecentListMetrics::iconBox), devicePixelRatioF());
        FaviconImageStore::Answer favicon = FaviconImageCache::images().request(key, *m_faviconData, box, this, [this] {
            chooseIcon();
            update();
        });
        if (favicon.state == FaviconImageStore::State::ready) {
            m_iconChoice = IconChoice::favicon;
            m_icon = std::move(favicon.image);
            return;
        }
    }
    m_iconChoice = IconChoice::globe;
    const qreal ratio = 2.0;
    m_icon = previewIconOrBlank(QStringLiteral("globe"), RecentListMetrics::globeSize, QuaymarkSystemColors::secondaryLabel().resolve(), ratio)
                 .toImage();
    m_icon.setDevicePixelRatio(ratio);
}

bool WindowPreviewRecentActivityRow::isAnimatingHighlight() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QSize WindowPreviewRecentActivityRow::sizeHint() const
{
    return QSize(int(RecentListMetrics::rowWidth), int(RecentListMetrics::rowHeight));
}

void WindowPreviewRecentActivityRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const double target = hovered ? 1.0 : 0.0;
    m_animation->stop();
    if (QuaymarkMotion::smallAnimationsAllowed()) {
        m_animation->setStartValue(m_highlight);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_highlight = target;
    }
    update();
}

void WindowPreviewRecentActivityRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void WindowPreviewRecentActivityRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void WindowPreviewRecentActivityRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_highlight > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(recentActivityShade(QuaymarkSystemColors::label(), 0.06 * m_highlight));
        painter.drawRoundedRect(QRectF(rect()), RecentListMetrics::rowCornerRadius, RecentListMetrics::rowCornerRadius);
    }
    const QRectF box(0, (RecentListMetrics::rowHeight - RecentListMetrics::iconBox) / 2, RecentListMetrics::iconBox, RecentListMetrics::iconBox);
    if (m_iconChoice == IconChoice::globe) {
        const QSizeF size = QSizeF(m_icon.size()) / m_icon.devicePixelRatio();
        painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), m_icon);
    } else {
        drawFitted(painter, m_icon, box);
    }
}

// MARK: Expand button

WindowPreviewRecentActivityExpandButton::WindowPreviewRecentActivityExpandButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("recentActivityExpandButton"));
    setExpanded(false);
}

void WindowPreviewRecentActivityExpandButton::setExpanded(bool expanded)
{
    m_expanded = expanded;
    setText(expanded ? QuaymarkL10n::string(QStringLiteral("common.collapse"), QStringLiteral("Collapse"))
                     : QuaymarkL10n::string(QStringLiteral("common.all"), QStringLiteral("All")));
    setFixedSize(sizeHint());
    update();
}

QString WindowPreviewRecentActivityExpandButton::chevronName() const
{
    return m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

QSize WindowPreviewRecentActivityExpandButton::sizeHint() const
{
    const QFontMetricsF metrics(QuaymarkFont::system(10, QFont::DemiBold));
    const double width = sidePadding + metrics.horizontalAdvance(text()) + spacing + chevronSize + sidePadding;
    return QSize(int(std::ceil(width)), int(buttonHeight));
}

void WindowPreviewRecentActivityExpandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(recentActivityShade(QuaymarkSystemColors::controlBackground(), 0.18));
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(recentActivityShade(QuaymarkSystemColors::label(), 0.14), 0.7));
    painter.drawRoundedRect(shape.adjusted(0.35, 0.35, -0.35, -0.35), cornerRadius, cornerRadius);

    const QColor ink = recentActivityShade(QuaymarkSystemColors::label(), 0.7);
    const QFont font = QuaymarkFont::system(10, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(ink);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    painter.drawText(QRectF(sidePadding, 0, textWidth + 1, buttonHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QPixmap chevron = previewIconOrBlank(chevronName(), chevronSize, ink, devicePixelRatioF());
    const QSizeF size = chevron.size() / chevron.devicePixelRatio();
    painter.drawPixmap(QPointF(sidePadding + textWidth + spacing, (buttonHeight - size.height()) / 2), chevron);
}

// MARK: List

WindowPreviewRecentActivityList::WindowPreviewRecentActivityList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windowPreviewRecentActivity"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_groups = new QWidget;
    setClearScrollContent(m_scroll, m_groups);
    m_expand = new WindowPreviewRecentActivityExpandButton(m_groups);
    m_expand->hide();
    // Copies: the owner answers with new content, which replaces the functions being run.
    QObject::connect(m_expand, &QAbstractButton::clicked, this, [this] {
        if (const std::function<void()> toggle = m_content.toggleExpanded)
            toggle();
    });

    QuaymarkSetting<double> fontSetting(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSetting.setOwner(this);
    fontSetting.observe(this, [this] { rebuild(); });
    rebuild();
}

WindowPreviewRecentActivityList::~WindowPreviewRecentActivityList() = default;

double WindowPreviewRecentActivityList::panelFontSize() const
{
    QuaymarkSetting<double> setting(QStringLiteral("Quaymark.panelFontSize"), 14);
    setting.setOwner(this);
    return setting.value();
}

QString WindowPreviewRecentActivityList::groupTitle(WindowPreviewRecentActivityKind kind)
{
    using Kind = WindowPreviewRecentActivityKind;
    switch (kind) {
    case Kind::recentVisit: return QuaymarkL10n::string(QStringLiteral("windowPreview.recentVisits"), QStringLiteral("Recent Visits"));
    case Kind::recentlyClosed:
        return QuaymarkL10n::string(QStringLiteral("windowPreview.recentlyClosed"), QStringLiteral("Recently Closed"));
    case Kind::recentFolder: return QuaymarkL10n::string(QStringLiteral("windowPreview.recentFolders"), QStringLiteral("Recent Folders"));
    case Kind::sidebarFolder: return QuaymarkL10n::string(QStringLiteral("finderSidebar.title"), QStringLiteral("Sidebar"));
    }
    return {};
}

void WindowPreviewRecentActivityList::setContent(Content content)
{
    m_content = std::move(content);
    rebuild();
}

double WindowPreviewRecentActivityList::naturalHeight() const
{
    WindowPreviewRecentActivityMetrics metrics;
    for (const WindowPreviewRecentActivitySection& section : m_content.sections)
        metrics.sectionItemCounts.append(int(section.items.size()));
    return WindowPreviewRecentActivityLayoutPolicy::naturalHeight(metrics, m_content.columns);
}

double WindowPreviewRecentActivityList::listHeight() const
{
    if (m_content.sections.isEmpty() || !(m_content.maximumHeight > 0))
        return 0;
    return std::min(m_content.maximumHeight, naturalHeight());
}

bool WindowPreviewRecentActivityList::scrolls() const
{
    return listHeight() > 0 && m_content.maximumHeight < naturalHeight();
}

WindowPreviewRecentActivityExpandButton* WindowPreviewRecentActivityList::expandButton() const
{
    return m_expand->isVisibleTo(this) ? m_expand : nullptr;
}

QWidget* WindowPreviewRecentActivityList::firstHeader() const
{
    return m_groupViews.isEmpty() ? nullptr : m_groupViews.first().header;
}

QList<WindowPreviewRecentActivityRow*> WindowPreviewRecentActivityList::rows() const
{
    QList<WindowPreviewRecentActivityRow*> all;
    for (const Group& group : m_groupViews)
        all.append(group.rows);
    return all;
}

QStringList WindowPreviewRecentActivityList::groupTitles() const
{
    QStringList titles;
    for (const Group& group : m_groupViews)
        if (auto* label = group.header->findChild<QLabel*>())
            titles.append(label->text());
    return titles;
}

QSize WindowPreviewRecentActivityList::sizeHint() const
{
    const int columns = std::max(1, m_content.columns);
    const double width = columns * RecentListMetrics::rowWidth + (columns - 1) * RecentListMetrics::columnGap;
    return QSize(int(width), int(std::ceil(listHeight())));
}

QSize WindowPreviewRecentActivityList::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(listHeight())));
}

void WindowPreviewRecentActivityList::rebuild()
{
    const double fontSize = panelFontSize();
    QHash<QString, QPointer<WindowPreviewRecentActivityRow>> unused = std::exchange(m_rowsByID, {});
    // Later, not at once: a press on a row or on the expand button may be what rebuilds the list.
    for (Group& group : m_groupViews) {
        group.header->hide();
        group.header->deleteLater();
    }
    m_groupViews.clear();

    const bool shows = listHeight() > 0;
    if (shows) {
        for (int index = 0; index < m_content.sections.size(); ++index) {
            const WindowPreviewRecentActivitySection& section = m_content.sections[index];
            Group group;
            group.header = new QWidget(m_groups);
            group.header->setObjectName(QStringLiteral("recentActivityHeader.") + section.id());
            auto* title = new QLabel(groupTitle(section.kind), group.header);
            title->setFont(QuaymarkFont::system(RecentListMetrics::headerFontSize, QFont::DemiBold));
            QuaymarkThemeBinding::setColor(title, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
            title->adjustSize();
            for (const WindowPreviewRecentActivityItem& item : section.items) {
                std::optional<QByteArray> favicon = m_content.faviconData ? m_content.faviconData(item) : std::nullopt;
                QPointer<WindowPreviewRecentActivityRow> row = unused.take(item.id);
                std::function<void()> perform = [this, item] {
                    if (const auto performItem = m_content.perform)
                        performItem(item);
                };
                if (row)
                    row->setContent(item, std::move(favicon), m_content.iconImage, fontSize, std::move(perform));
                else
                    row = new WindowPreviewRecentActivityRow(item, std::move(favicon), m_content.iconImage, fontSize,
                                                             std::move(perform), m_groups);
                row->setObjectName(QStringLiteral("recentActivityRow.") + item.id);
                m_rowsByID.insert(item.id, row);
                group.rows.append(row);
            }
            group.header->show();
            m_groupViews.append(group);
        }
    }
    for (const QPointer<WindowPreviewRecentActivityRow>& row : std::as_const(unused)) {
        if (row) {
            row->hide();
            row->deleteLater();
        }
    }
    m_expand->setExpanded(m_content.isExpanded);
    m_expand->raise();
    setFixedHeight(int(std::ceil(listHeight())));
    m_scroll->setVisible(shows);
    updateGeometry();
    layoutGroups();
    updateExpandButton();
    update();
}

void WindowPreviewRecentActivityList::layoutGroups()
{
    const double top = RecentListMetrics::dividerSpace + RecentListMetrics::dividerHeight;
    const double contentHeight = std::max(0.0, naturalHeight() - top);
    const int columns = std::max(1, m_content.columns);
    const double gridWidth = columns * RecentListMetrics::rowWidth + (columns - 1) * RecentListMetrics::columnGap;
    const double width = std::max<double>(this->width(), gridWidth);
    m_groups->resize(int(width), int(std::ceil(contentHeight)));
    m_scroll->setGeometry(0, int(top), this->width(), std::max(0, height() - int(top)));
    double y = RecentListMetrics::groupsTop;
    for (const Group& group : m_groupViews) {
        group.header->setGeometry(QRectF(0, y, std::max<double>(this->width(), 0), RecentListMetrics::headerHeight).toRect());
        if (auto* label = group.header->findChild<QLabel*>())
            label->move(0, int((RecentListMetrics::headerHeight - label->height()) / 2));
        y += RecentListMetrics::headerHeight + RecentListMetrics::headerGap;
        for (int i = 0; i < group.rows.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            group.rows[i]->move(int(column * (RecentListMetrics::rowWidth + RecentListMetrics::columnGap)), int(y + row * (RecentListMetrics::rowHeight + RecentListMetrics::rowGap)));
            group.rows[i]->show();
        }
        const int rowCount = int((group.rows.size() + columns - 1) / columns);
        if (rowCount > 0)
            y += rowCount * RecentListMetrics::rowHeight + (rowCount - 1) * RecentListMetrics::rowGap;
        y += RecentListMetrics::sectionGap;
    }
    if (QWidget* header = firstHeader())
        m_expand->move(header->geometry().right() + 1 - m_expand->width(),
                       header->y() + int((RecentListMetrics::headerHeight - m_expand->height()) / 2));
}

void WindowPreviewRecentActivityList::updateExpandButton()
{
    // Only in the first group's header, only while hovered, only when the list can expand.
    m_expand->setVisible(firstHeader() && m_content.canExpand && m_isHistoryHovered);
}

void WindowPreviewRecentActivityList::setHistoryHovered(bool hovered)
{
    if (m_isHistoryHovered == hovered)
        return;
    m_isHistoryHovered = hovered;
    updateExpandButton();
    if (const auto report = m_content.onHoverChange)
        report(hovered);
}

void WindowPreviewRecentActivityList::enterEvent(QEnterEvent* event)
{
    setHistoryHovered(true);
    QWidget::enterEvent(event);
}

void WindowPreviewRecentActivityList::leaveEvent(QEvent* event)
{
    setHistoryHovered(false);
    QWidget::leaveEvent(event);
}

void WindowPreviewRecentActivityList::hideEvent(QHideEvent* event)
{
    // The owner hears that the pointer left; the list's own hover flag stays as it was.
    if (const auto report = m_content.onHoverChange)
        report(false);
    QWidget::hideEvent(event);
}

void WindowPreviewRecentActivityList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGroups();
}

void WindowPreviewRecentActivityList::paintEvent(QPaintEvent*)
{
    if (listHeight() <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, RecentListMetrics::dividerSpace, width(), RecentListMetrics::dividerHeight),
                     recentActivityShade(QuaymarkSystemColors::secondaryLabel(), 0.08));
}

} // namespace quaymark
