#include "Views/RunningAppsView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/AppIconView.hpp"
#include "Support/QuaymarkAppearance.hpp"
#include "Support/QuaymarkFont.hpp"
#include "Support/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsState.hpp"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

namespace RunningAppsMetrics {
double clampedIconSize(double size)
{
    if (!std::isfinite(size))
        return 34;
    return std::clamp(size, 22.0, 64.0);
}
double primaryFontSize(double panelFontSize) { return std::max(panelFontSize, 10.0); }
double secondaryFontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }
} // namespace RunningAppsMetrics

namespace {

// The widest overhang an icon of this size may have: the enlarged artwork and a three-digit badge.
int iconOverhang(double iconSize, double visibleScale)
{
    AppIconView probe;
    probe.setIconSize(iconSize);
    probe.setVisibleScale(visibleScale);
    probe.setBadgeCount(100);
    const QMarginsF margins = probe.overhang();
    return int(std::ceil(std::max({margins.left(), margins.top(), margins.right(), margins.bottom()})));
}

std::optional<QPixmap> pixmapFor(const RunningAppInfo& app, double side, double devicePixelRatio)
{
    if (!app.icon || app.icon->isNull())
        return std::nullopt;
    const int pixels = int(std::ceil(side * devicePixelRatio));
    QPixmap pixmap = app.icon->pixmap(QSize(pixels, pixels));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

// --- Tile strip ----------------------------------------------------------------------------------

HorizontalTileStrip::HorizontalTileStrip(RunningAppsListModel* model, RunningAppsState* state,
                                         RunningAppsViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_callbacks(std::move(callbacks))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setIconSize(34);
    if (m_model)
        connect(m_model, &RunningAppsListModel::tilesChanged, this, &HorizontalTileStrip::reload);
    connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, this, qOverload<>(&QWidget::update));
    reload();
}

void HorizontalTileStrip::setIconSize(double iconSize)
{
    const double size = RunningAppsMetrics::clampedIconSize(iconSize);
    m_layout.iconSize = size;
    m_layout.itemHeight = size + 6;
    m_layout.minimumColumnSpacing = RunningAppsMetrics::baseHorizontalAppGridSpacing;
    m_layout.rowSpacing = RunningAppsMetrics::baseHorizontalAppGridSpacing;
    m_overhang = iconOverhang(size, RunningAppsMetrics::tileVisibleScale);
    setContentsMargins(m_overhang, m_overhang, m_overhang, m_overhang);
    m_pixmaps.clear();
    updateGeometry();
    update();
}

void HorizontalTileStrip::reload()
{
    m_apps = m_model ? m_model->horizontalApps() : QList<RunningAppInfo>{};
    const bool countChanged = m_layout.appCount != int(m_apps.size());
    m_layout.appCount = int(m_apps.size());
    m_hovered = -1;
    if (countChanged)
        updateGeometry();
    update();
}

QStringList HorizontalTileStrip::tileIDs() const
{
    QStringList ids;
    for (const auto& app : m_apps)
        ids.append(app.id);
    return ids;
}

double HorizontalTileStrip::gridWidth() const
{
    return std::max(0, width() - 2 * m_overhang);
}

QRect HorizontalTileStrip::tileFrame(int index) const
{
    const QRectF frame = m_layout.tileFrame(index, gridWidth());
    return QRectF(frame.x() + m_overhang, frame.y() + m_overhang, m_layout.iconSize, m_layout.iconSize).toRect();
}

int HorizontalTileStrip::tileIndexAt(QPoint point) const
{
    for (int i = 0; i < m_apps.size(); ++i) {
        const QRectF frame = m_layout.tileFrame(i, gridWidth()).translated(m_overhang, m_overhang);
        if (QRectF(frame.x(), frame.y(), m_layout.iconSize, m_layout.iconSize).contains(point))
            return i;
    }
    return -1;
}

int HorizontalTileStrip::heightForWidth(int width) const
{
    return int(std::ceil(m_layout.size(std::max(0, width - 2 * m_overhang)).height())) + 2 * m_overhang;
}

QSize HorizontalTileStrip::sizeHint() const
{
    const int width = std::max(this->width(), int(m_layout.iconSize) + 2 * m_overhang);
    return {width, heightForWidth(width)};
}

QSize HorizontalTileStrip::minimumSizeHint() const
{
    return {int(m_layout.iconSize) + 2 * m_overhang, heightForWidth(width())};
}

void HorizontalTileStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double ratio = devicePixelRatioF();
    const QColor lightColor = QuaymarkThemeColors::panelSecondaryText().resolve();
    for (int i = 0; i < m_apps.size(); ++i) {
        const auto& app = m_apps[i];
        const QRectF cell = m_layout.tileFrame(i, gridWidth()).translated(m_overhang, m_overhang);
        const QRectF iconFrame(cell.x(), cell.y(), m_layout.iconSize, m_layout.iconSize);
        std::optional<QPixmap> pixmap;
        if (app.icon) {
            const qint64 key = app.icon->cacheKey();
            auto found = m_pixmaps.find(key);
            if (found == m_pixmaps.end()) {
                auto made = pixmapFor(app, m_layout.iconSize * RunningAppsMetrics::tileVisibleScale, ratio);
                found = m_pixmaps.insert(key, made.value_or(QPixmap()));
            }
            if (!found->isNull())
                pixmap = *found;
        }
        AppIconPainter::paintIcon(painter, iconFrame, pixmap, RunningAppsMetrics::tileVisibleScale);
        AppIconPainter::paintBadge(painter, iconFrame, app.notificationBadgeCount);
        if (app.isRunning) {
            // The running light, 6 points below the icon's bottom edge.
            painter.setPen(Qt::NoPen);
            painter.setBrush(lightColor);
            painter.drawEllipse(QPointF(iconFrame.center().x(), iconFrame.bottom() + 3), 2, 2);
        }
    }
}

void HorizontalTileStrip::mousePressEvent(QMouseEvent* event)
{
    const int index = tileIndexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const RunningAppInfo app = m_apps[index];
    if (m_callbacks.onHorizontalAppClick)
        m_callbacks.onHorizontalAppClick(app);
    if (m_state)
        m_state->activateLikeDock(app);
    event->accept();
}

void HorizontalTileStrip::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(tileIndexAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void HorizontalTileStrip::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QWidget::leaveEvent(event);
}

void HorizontalTileStrip::setHovered(int index)
{
    if (index == m_hovered)
        return;
    auto report = [this](int i, bool hovering) {
        if (i < 0 || i >= m_apps.size() || !m_callbacks.onHorizontalAppHover)
            return;
        const QRect frame = tileFrame(i);
        const QRectF screen(mapToGlobal(frame.topLeft()), QSizeF(frame.size()));
        const RunningAppInfo app = m_apps[i];
        HorizontalAppHoverPresentation presentation{[name = app.name]() -> std::optional<QString> { return name; }};
        m_callbacks.onHorizontalAppHover(app, hovering, screen, presentation);
    };
    report(m_hovered, false);
    m_hovered = index;
    report(m_hovered, true);
}

// --- List rows -----------------------------------------------------------------------------------

namespace {

constexpr char kCurrentRowProperty[] = "quaymarkCurrentRow";

// The padded stack of a section's rows. It draws the current-item card behind a row marked
// current, reaching past the row on the left and right and a little above and below it.
class SectionContent final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto rows = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* row : rows) {
            if (!row->isVisible() || !row->property(kCurrentRowProperty).toBool())
                continue;
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const double inset = RunningAppsMetrics::rowHoverInset;
            const double outset = RunningAppsMetrics::windowHoverVerticalOutset;
            const QRectF card = QRectF(row->geometry()).adjusted(-inset, -outset, inset, outset);
            const double radius = RunningAppsMetrics::rowHoverCornerRadius;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.08)));
            painter.drawRoundedRect(card.translated(0, 0.5), radius, radius);
            painter.setBrush(QuaymarkThemeColors::currentItemCard().resolve());
            painter.drawRoundedRect(card, radius, radius);
        }
    }
};

} // namespace

RunningAppListRow::RunningAppListRow(RunningAppsState* state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    const int overhang = RunningAppsVerticalList::horizontalOverhang;
    m_title = new QWidget(this);
    m_title->setObjectName(QStringLiteral("appTitleRow"));
    m_title->setCursor(Qt::PointingHandCursor);
    m_title->installEventFilter(this);
    auto* titleLayout = new QHBoxLayout(m_title);
    titleLayout->setContentsMargins(overhang, int(RunningAppsMetrics::appRowVerticalInset), overhang,
                                    int(RunningAppsMetrics::appRowVerticalInset));
    titleLayout->setSpacing(int(RunningAppsMetrics::titleGap));
    m_icon = new AppIconView(m_title);
    m_icon->setIconSize(RunningAppsMetrics::windowRowIconSize);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name = new QLabel(m_title);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLayout->addWidget(m_icon, 0, Qt::AlignVCenter);
    titleLayout->addWidget(m_name, 1, Qt::AlignVCenter);
    m_layout->addWidget(m_title);

    // The application's group sections, one below the other.
    m_sections = new QWidget(this);
    m_sections->setObjectName(QStringLiteral("groupSections"));
    auto* sectionsLayout = new QVBoxLayout(m_sections);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(int(RunningAppsListModel::verticalAppGroupSpacing));
    m_layout->addWidget(m_sections);
}

void RunningAppListRow::update(const RunningAppInfo& app, const RunningAppsListBlock& block,
                               const QList<PanelListGroup>& groups, double panelFontSize, RunningChildListDensity density)
{
    m_app = app;
    const qint64 iconKey = app.icon ? app.icon->cacheKey() : 0;
    if (iconKey != m_iconKey) {
        m_iconKey = iconKey;
        m_icon->setImage(pixmapFor(app, RunningAppsMetrics::windowRowIconSize, devicePixelRatioF()));
    }
    m_icon->setBadgeCount(app.notificationBadgeCount);
    if (m_name->text() != app.name) {
        m_name->setText(app.name);
        m_title->setAccessibleName(app.name);
    }
    if (panelFontSize != m_fontSize)
        m_name->setFont(QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(panelFontSize), QFont::Medium));
    m_title->setMinimumHeight(int(RunningAppsListModel::windowRowMinHeight(density)));

    // What the sections draw; the windows they act on are taken anew below either way.
    QString sectionsKey = QString::number(panelFontSize) + QLatin1Char('/') + QString::number(int(density))
                        + QLatin1Char('/') + app.name + QLatin1Char('/') + QString::number(int(block.kind));
    for (const auto& section : block.sections) {
        sectionsKey += QChar(0x1e) + section.groupID + QString::number(section.showsHeader)
                     + QString::number(section.topPadding) + QString::number(section.rowsWithheld);
        if (section.window)
            sectionsKey += QChar(0x1f) + QString::number(section.window->id) + QChar(0x1f) + section.window->title;
        if (section.showsHeader)
            for (const auto& group : groups)
                if (group.id == section.groupID)
                    sectionsKey += QChar(0x1f) + group.help;
    }
    m_fontSize = panelFontSize;
    if (sectionsKey != m_sectionsKey) {
        m_sectionsKey = std::move(sectionsKey);
        buildSections(block, groups, panelFontSize, density);
        return;
    }
    // Same rows: they keep their widgets and take the windows' current records.
    qsizetype next = 0;
    for (const auto& section : block.sections) {
        if (!section.window || section.rowsWithheld)
            continue;
        if (next < m_windowRows.size())
            m_windowRows[next++].window = *section.window;
    }
}

void RunningAppListRow::buildSections(const RunningAppsListBlock& block, const QList<PanelListGroup>& groups,
                                      double panelFontSize, RunningChildListDensity density)
{
    ++m_sectionBuilds;
    auto* sectionsLayout = static_cast<QVBoxLayout*>(m_sections->layout());
    while (QLayoutItem* item = sectionsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_windowRows.clear();
    m_sectionIDs.clear();
    m_headerIDs.clear();

    const int overhang = RunningAppsVerticalList::horizontalOverhang;
    const int inset = int(RunningAppsListModel::verticalWindowSectionInset);
    const QColor secondary = QuaymarkThemeColors::panelSecondaryText().resolve();
    const QFont headerFont = QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(panelFontSize), QFont::DemiBold);
    const QFont rowFont = QuaymarkFont::system(RunningAppsMetrics::secondaryFontSize(panelFontSize));
    for (const auto& section : block.sections) {
        // The section: its header (when shown) right on top of its content.
        auto* sectionWidget = new QWidget(m_sections);
        sectionWidget->setObjectName(section.groupID);
        auto* sectionLayout = new QVBoxLayout(sectionWidget);
        sectionLayout->setContentsMargins(0, int(section.topPadding), 0, 0);
        sectionLayout->setSpacing(0);
        if (section.showsHeader) {
            auto header = std::find_if(groups.begin(), groups.end(),
                                       [&](const PanelListGroup& group) { return group.id == section.groupID; });
            // The header reaches the overhang on both sides; its label keeps the same padding inside.
            auto* label = new QLabel(header != groups.end() ? header->help : m_app.name, sectionWidget);
            label->setObjectName(QStringLiteral("groupHeader"));
            label->setFont(headerFont);
            label->setFixedHeight(int(RunningAppsMetrics::groupHeaderHeight));
            label->setContentsMargins(overhang, 0, overhang, 0);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, secondary);
            label->setPalette(palette);
            sectionLayout->addWidget(label);
            m_headerIDs.append(section.groupID);
        }
        auto* content = new SectionContent(sectionWidget);
        content->setObjectName(QStringLiteral("sectionContent"));
        auto* contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(overhang, inset, overhang, inset);
        contentLayout->setSpacing(int(RunningAppsListModel::windowItemSpacing(density)));
        if (section.window && !section.rowsWithheld) {
            auto* windowRow = new QLabel(section.window->title.isEmpty() ? m_app.name : section.window->title, content);
            windowRow->setObjectName(QStringLiteral("windowRow"));
            windowRow->setFont(rowFont);
            windowRow->setMinimumHeight(int(RunningAppsListModel::windowRowMinHeight(density)));
            windowRow->setContentsMargins(int(RunningAppsMetrics::windowRowIconSize + RunningAppsMetrics::titleGap), 0, 0, 0);
            windowRow->setCursor(Qt::PointingHandCursor);
            windowRow->installEventFilter(this);
            m_windowRows.append({windowRow, *section.window});
            contentLayout->addWidget(windowRow);
        }
        sectionLayout->addWidget(content);
        sectionsLayout->addWidget(sectionWidget);
        m_sectionIDs.append(section.groupID);
    }
    applyActiveWindow();
}

void RunningAppListRow::setActiveWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_activeWindowID)
        return;
    m_activeWindowID = windowID;
    applyActiveWindow();
}

void RunningAppListRow::applyActiveWindow()
{
    for (const auto& row : std::as_const(m_windowRows)) {
        const bool current = m_activeWindowID && *m_activeWindowID == row.window.id;
        if (row.widget->property(kCurrentRowProperty).toBool() == current)
            continue;
        row.widget->setProperty(kCurrentRowProperty, current);
        if (QWidget* content = row.widget->parentWidget())
            content->update();
    }
}

QWidget* RunningAppListRow::section(const QString& groupID) const
{
    return m_sections->findChild<QWidget*>(groupID, Qt::FindDirectChildrenOnly);
}

QList<QWidget*> RunningAppListRow::windowRows() const
{
    QList<QWidget*> rows;
    for (const auto& row : m_windowRows)
        rows.append(row.widget);
    return rows;
}

QList<quint32> RunningAppListRow::currentWindowIDs() const
{
    QList<quint32> ids;
    for (const auto& row : m_windowRows)
        if (row.widget->property(kCurrentRowProperty).toBool())
            ids.append(row.window.id);
    return ids;
}

bool RunningAppListRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint())) {
            if (widget == m_title) {
                if (m_state)
                    m_state->activateLikeDock(m_app);
                Q_EMIT activated(m_app.id);
                return true;
            }
            for (const auto& row : std::as_const(m_windowRows)) {
                if (row.widget != widget)
                    continue;
                if (m_state)
                    m_state->activate(row.window);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- Vertical list -------------------------------------------------------------------------------

RunningAppsVerticalList::RunningAppsVerticalList(RunningAppsListModel* model, RunningAppsState* state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
{
    m_panelFontSize.setOwner(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(int(RunningAppsListModel::verticalAppGroupSpacing));
    m_layout->addStretch(1);
    if (m_model) {
        connect(m_model, &RunningAppsListModel::listChanged, this,
                [this](const QStringList&, bool orderChanged) { apply(orderChanged); });
        apply(true);
    }
    m_panelFontSize.observe(this, [this] { apply(false); });
}

QStringList RunningAppsVerticalList::rowIDs() const
{
    return m_order;
}

RunningAppListRow* RunningAppsVerticalList::row(const QString& appID) const
{
    return m_rows.value(appID);
}

void RunningAppsVerticalList::setActiveWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_activeWindowID)
        return;
    m_activeWindowID = windowID;
    for (RunningAppListRow* row : std::as_const(m_rows))
        row->setActiveWindowID(windowID);
}

void RunningAppsVerticalList::apply(bool orderChanged)
{
    if (!m_model)
        return;
    const double fontSize = m_panelFontSize.value();
    const RunningChildListDensity density = m_model->inputs().density;
    QStringList order;
    for (const auto& block : m_model->blocks())
        order.append(block.appID);

    const QSet<QString> listed(order.begin(), order.end());
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!listed.contains(it.key())) {
            delete it.value();
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // Every row takes its current records (a relaunch keeps the id but not the process).
    for (const auto& block : m_model->blocks()) {
        const auto* app = m_model->app(block.appID);
        if (!app)
            continue;
        RunningAppListRow* row = m_rows.value(block.appID);
        if (!row) {
            row = new RunningAppListRow(m_state, this);
            row->setObjectName(block.appID);
            row->setActiveWindowID(m_activeWindowID);
            m_rows.insert(block.appID, row);
            ++m_rowBuilds;
            orderChanged = true;
        }
        row->update(*app, block, m_model->groups(), fontSize, density);
    }
    if (orderChanged || order != m_order) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (RunningAppListRow* row = m_rows.value(order[i])) {
                m_layout->removeWidget(row);
                m_layout->insertWidget(int(i), row);
            }
        }
    }
    m_order = order;
}

// --- The view ------------------------------------------------------------------------------------

RunningAppsView::RunningAppsView(RunningAppsContentScope scope, RunningAppsListModel* model, RunningAppsState* state,
                                 RunningAppsViewCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_model(model)
    , m_state(state)
    , m_callbacks(callbacks)
{
    m_runningAppIconSize.setOwner(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(RunningAppsMetrics::listItemSpacing));

    const bool tiles = scope == RunningAppsContentScope::all || scope == RunningAppsContentScope::horizontalOnly
                    || scope == RunningAppsContentScope::horizontalTiles;
    const bool list = scope == RunningAppsContentScope::all || scope == RunningAppsContentScope::verticalOnly;
    if (tiles) {
        m_strip = new HorizontalTileStrip(model, state, callbacks, this);
        column->addWidget(m_strip);
    }
    if (list) {
        m_list = new RunningAppsVerticalList(model, state, this);
        column->addWidget(m_list);
    }
    // The toolbar, sticky header and new-item button scopes draw nothing until those parts exist.
    if (!tiles && !list)
        setFixedHeight(0);

    applyIconSize();
    m_runningAppIconSize.observe(this, [this] { applyIconSize(); });
    if (m_model) {
        connect(m_model, &RunningAppsListModel::tilesChanged, this, &RunningAppsView::updateVisibility);
        connect(m_model, &RunningAppsListModel::listChanged, this, &RunningAppsView::updateVisibility);
    }
    updateVisibility();

    // The list's active window follows the frontmost application while the list is shown.
    if (showsVerticalList()) {
        if (m_model)
            connect(m_model, &RunningAppsListModel::listChanged, this, &RunningAppsView::listedWindowsMayHaveChanged);
        if (m_state) {
            connect(m_state, &RunningAppsState::applicationActivated, this,
                    [this] { refreshActiveVerticalWindowSoon(60); });
            connect(m_state, &RunningAppsState::windowStackingChanged, this,
                    [this] { refreshActiveVerticalWindowSoon(0); });
        }
        listedWindowsMayHaveChanged();
    }
}

bool RunningAppsView::showsVerticalList() const
{
    return m_scope == RunningAppsContentScope::all || m_scope == RunningAppsContentScope::verticalOnly;
}

void RunningAppsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshActiveVerticalWindowSoon(0);
}

void RunningAppsView::hideEvent(QHideEvent* event)
{
    m_activeWindowRefreshTask.cancel();
    QWidget::hideEvent(event);
}

void RunningAppsView::refreshActiveVerticalWindowSoon(int delayMilliseconds)
{
    if (!isVisible() || !m_model)
        return;
    refreshActiveVerticalWindow(m_model->verticalApps(), delayMilliseconds);
}

void RunningAppsView::listedWindowsMayHaveChanged()
{
    if (!m_model)
        return;
    QList<quint32> ids;
    for (const auto& app : m_model->verticalApps())
        for (const auto& window : app.windows)
            ids.append(window.id);
    if (ids == m_listedWindowIDs)
        return;
    m_listedWindowIDs = std::move(ids);
    refreshActiveVerticalWindowSoon(0);
}

void RunningAppsView::refreshActiveVerticalWindow(const QList<RunningAppInfo>& apps, int delayMilliseconds)
{
    if (!showsVerticalList())
        return;
    m_activeWindowRefreshTask.cancel();
    const std::optional<QString> bundle = m_state ? m_state->frontmostBundleIdentifier() : std::nullopt;
    const auto match = !bundle ? apps.end() : std::find_if(apps.begin(), apps.end(), [&](const RunningAppInfo& app) {
        return app.bundleIdentifier == *bundle;
    });
    if (match == apps.end() || match->windows.isEmpty()) {
        setActiveVerticalWindowID(std::nullopt);
        return;
    }
    QSet<quint32> windowIDs;
    for (const auto& window : match->windows)
        windowIDs.insert(window.id);
    runActiveWindowRefresh(m_activeWindowRefreshTask.start(), std::move(windowIDs), *bundle, delayMilliseconds);
}

QCoro::Task<void> RunningAppsView::runActiveWindowRefresh(TaskSlot::Token token, QSet<quint32> windowIDs,
                                                          QString bundleIdentifier, int delayMilliseconds)
{
    // A cancelled token also means this view is gone: nothing of it is touched after that.
    QPointer<RunningAppsState> state = m_state;
    if (delayMilliseconds > 0 && state) {
        co_await state->scheduler().delay(Duration(delayMilliseconds));
        if (token.isCancelled())
            co_return;
    }
    if (!state)
        co_return;
    const std::optional<quint32> windowID = co_await state->activeWindowID(std::move(windowIDs));
    if (token.isCancelled() || !state)
        co_return;
    // The user may have switched applications meanwhile.
    if (state->frontmostBundleIdentifier() != bundleIdentifier)
        co_return;
    m_activeWindowRefreshTask.clear(token);
    setActiveVerticalWindowID(windowID);
}

void RunningAppsView::setActiveVerticalWindowID(std::optional<quint32> windowID)
{
    if (windowID == m_activeVerticalWindowID)
        return;
    m_activeVerticalWindowID = windowID;
    if (m_list)
        m_list->setActiveWindowID(windowID);
}

void RunningAppsView::applyIconSize()
{
    if (!m_strip)
        return;
    double size = m_runningAppIconSize.value();
    if (m_scope == RunningAppsContentScope::horizontalTiles) {
        QuaymarkSetting<double> probe(QStringLiteral("Quaymark.runningAppIconSize"), 34);
        probe.setOwner(this);
        size = probe.configurationStore().withConfiguration(
            [](const QuaymarkConfiguration& configuration) { return configuration.appSettings.shortcutIconSize; });
    }
    m_strip->setIconSize(size);
}

void RunningAppsView::updateVisibility()
{
    if (m_strip && m_model)
        m_strip->setVisible(!m_model->horizontalApps().isEmpty());
    if (m_list && m_model)
        m_list->setVisible(!m_model->unlockedApps().isEmpty());
}

void RunningAppsView::enterEvent(QEnterEvent* event)
{
    if (m_callbacks.onBrowserTabPreviewExclusionHover && m_scope != RunningAppsContentScope::verticalOnly
        && m_scope != RunningAppsContentScope::all)
        m_callbacks.onBrowserTabPreviewExclusionHover(true);
    QWidget::enterEvent(event);
}

void RunningAppsView::leaveEvent(QEvent* event)
{
    if (m_callbacks.onBrowserTabPreviewExclusionHover && m_scope != RunningAppsContentScope::verticalOnly
        && m_scope != RunningAppsContentScope::all)
        m_callbacks.onBrowserTabPreviewExclusionHover(false);
    QWidget::leaveEvent(event);
}

} // namespace quaymark
