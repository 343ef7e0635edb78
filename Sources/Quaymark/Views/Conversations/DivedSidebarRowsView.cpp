#include "Views/Conversations/DivedSidebarRowsView.hpp"

#include "Foundation/Animator.hpp"
#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Timeline/PanelTimelineRows.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

namespace quaymark {

namespace {

constexpr double iconBox = 18;       // windowRowIconSize
constexpr double iconSide = 16;      // divedSidebarIconSize
constexpr int titleGap = 6;          // runningIndicatorTitleGap
constexpr int trailingWidth = 36;    // rowTrailingMetadataWidth
constexpr int trailingGap = 8;       // rowTrailingMetadataGap

QLabel* iconLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    QuaymarkThemeBinding::follow(label, [label, name, ratio = parent->devicePixelRatioF()] {
        QPixmap pixmap;
        if (const auto image = QuaymarkIcons::tintedImage(name, iconSide, QuaymarkThemeColors::divedProjectIcon().resolve(), ratio))
            pixmap = QPixmap::fromImage(*image);
        else {
            pixmap = QPixmap(QSize(int(iconSide * ratio), int(iconSide * ratio)));
            pixmap.fill(Qt::transparent);
        }
        pixmap.setDevicePixelRatio(ratio);
        label->setPixmap(pixmap);
    });
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(int(iconBox), int(iconBox));
    return label;
}

QWidget* spacer(double width, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setFixedSize(int(width), 1);
    return box;
}

// The bent line from a parent thread to its child's title.
class ChildConnector final : public QWidget {
public:
    explicit ChildConnector(QWidget* parent) : QWidget(parent) { setFixedSize(14, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path(QPointF(4, 2));
        path.lineTo(4, 9);
        path.quadTo(QPointF(4, 13), QPointF(9, 13));
        path.lineTo(13, 13);
        QPen pen(QuaymarkSystemColors::label().opacity(0.28).resolve(), 1.2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawPath(path);
    }
};

// The unread mark: a small filled circle.
class UnreadDot final : public QWidget {
public:
    explicit UnreadDot(QWidget* parent) : QWidget(parent) { setFixedSize(trailingWidth, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuaymarkThemeColors::divedUnreadDot().resolve());
        const double side = 7;
        painter.drawEllipse(QRectF(width() - side - 1, (height() - side) / 2, side, side));
    }
};

// The context application's icon before a timeline thread's title: 18 points, its artwork drawn
// at 1.22 times that, as the list's application icons are.
class TimelineAppIcon final : public QWidget {
public:
    TimelineAppIcon(const RunningAppInfo& app, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("timelineAppIcon"));
        setFixedSize(int(iconBox), int(iconBox));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (app.icon && !app.icon->isNull())
            m_image = app.icon->pixmap(QSize(int(iconBox * kVisibleScale), int(iconBox * kVisibleScale)),
                                       devicePixelRatioF());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AppIconPainter::paintIcon(painter, QRectF(rect()), m_image, kVisibleScale);
    }

private:
    static constexpr double kVisibleScale = 1.22;
    std::optional<QPixmap> m_image;
};

bool rowMotionAllowed()
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

} // namespace

// --- View state ------------------------------------------------------------------------------------

DivedSidebarViewState::DivedSidebarViewState(QuaymarkConfigurationStore* store, QObject* parent)
    : QObject(parent)
    , m_expansion(store, parent)
{
    m_expansion.observe(this, [this] { Q_EMIT changed(); });
}

void DivedSidebarViewState::showMore(const DivedSidebarProjectInfo& project)
{
    DivedSidebarRules::showMore(project, m_counts);
    Q_EMIT changed();
}

void DivedSidebarViewState::toggleSection(const DivedSidebarProjectInfo& section)
{
    m_expansion.toggleSection(section);
    Q_EMIT changed();
}

void DivedSidebarViewState::toggleGroup(const DivedSidebarProjectInfo& project)
{
    if (m_expansion.isGroupExpanded(project))
        m_counts.remove(project.id);
    m_expansion.toggleGroup(project);
    Q_EMIT changed();
}

void DivedSidebarViewState::select(const QString& threadID)
{
    m_selected = threadID;
    Q_EMIT changed();
}

void DivedSidebarViewState::setPreviewHighlightID(const std::optional<QString>& id)
{
    if (id == m_highlight)
        return;
    m_highlight = id;
    Q_EMIT changed();
}

// --- Row -------------------------------------------------------------------------------------------

DivedSidebarRowView::DivedSidebarRowView(DivedSidebarRow row, Scheduler& scheduler, double fontSize,
                                         RunningChildListDensity density, const QDateTime& now, QWidget* parent)
    : DivedSidebarRowView(std::move(row), std::nullopt, scheduler, fontSize, density, now, parent)
{
}

DivedSidebarRowView::DivedSidebarRowView(DivedSidebarRow row, std::optional<PanelTimelineRowContext> timeline,
                                         Scheduler& scheduler, double fontSize, RunningChildListDensity density,
                                         const QDateTime& now, QWidget* parent)
    : LocalHoverRow(parent)
    , m_row(std::move(row))
    , m_timeline(m_row.kind == DivedSidebarRow::Kind::thread ? std::move(timeline) : std::nullopt)
    , m_currentFade(std::make_unique<Animator>(scheduler, rowMotionAllowed))
{
    using Kind = DivedSidebarRow::Kind;
    setObjectName(m_row.key);
    setMinimumHeight(int(RunningAppsListModel::windowRowMinHeight(density)));
    const double primary = RunningAppsMetrics::primaryFontSize(fontSize);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(titleGap);
    layout->setAlignment(Qt::AlignVCenter);
    double leading = m_row.indent;

    switch (m_row.kind) {
    case Kind::sectionHeader:
    case Kind::projectHeader: {
        const QString icon = m_row.kind == Kind::sectionHeader ? QStringLiteral("list-tree")
                           : m_row.project.path               ? QStringLiteral("folder")
                                                              : QStringLiteral("message-circle");
        layout->addWidget(iconLabel(icon, this));
        auto* title = new FadingSingleLineTitle(m_row.project.name, QuaymarkFont::system(primary, QFont::Medium),
                                                std::nullopt, this);
        title->setObjectName(QStringLiteral("title"));
        title->setColor(QuaymarkThemeColors::divedProjectTitle());
        layout->addWidget(title, 1);
        m_titleOffset = leading + iconBox + titleGap;
        if (m_row.hasNewThreadButton) {
            m_newThread = new DivedNewThreadButton(m_row.project, false, {}, this);
            layout->addWidget(m_newThread);
        }
        if (m_row.kind == Kind::projectHeader) {
            const bool expanded = m_row.isExpanded;
            quaymarkTip(this, [expanded] {
                return expanded ? QuaymarkL10n::text(QStringLiteral("dived.project.collapse"), QStringLiteral("Collapse Project"))
                                : QuaymarkL10n::text(QStringLiteral("dived.project.expand"), QStringLiteral("Expand Project"));
            });
        }
        connect(this, &LocalHoverRow::hoverChanged, this, [this](bool hovering) {
            if (m_newThread)
                m_newThread->setShownInRow(hovering);
            if (parentWidget())
                parentWidget()->update();
        });
        setCursor(Qt::PointingHandCursor);
        break;
    }
    case Kind::empty:
    case Kind::more: {
        layout->addWidget(spacer(iconBox, this));
        const bool more = m_row.kind == Kind::more;
        auto* text = new QLabel(more ? QuaymarkL10n::string(QStringLiteral("common.showMore"), QStringLiteral("Show More"))
                                     : QuaymarkL10n::string(QStringLiteral("dived.tasks.empty"), QStringLiteral("No Tasks")),
                                this);
        text->setObjectName(QStringLiteral("title"));
        text->setFont(QuaymarkFont::system(primary));
        QuaymarkThemeBinding::setColor(text, QPalette::WindowText, QuaymarkThemeColors::panelTertiaryText());
        layout->addWidget(text, 1);
        m_titleOffset = leading + iconBox + titleGap;
        if (more) {
            setCursor(Qt::PointingHandCursor);
            connect(this, &LocalHoverRow::hoverChanged, this, [this] {
                if (parentWidget())
                    parentWidget()->update();
            });
        }
        break;
    }
    case Kind::thread: {
        const DivedSidebarThreadInfo& thread = m_row.thread;
        if (m_timeline) {
            m_leading = LeadingSlot::appIcon;
            layout->addWidget(new TimelineAppIcon(m_timeline->app, this));
        } else if (m_row.isPinned) {
            m_leading = LeadingSlot::flag;
            layout->addWidget(iconLabel(QStringLiteral("flag"), this));
        } else {
            leading += iconBox + titleGap;
        }
        // Timeline rows never show the child connector.
        m_hasConnector = thread.isChild && !m_timeline;
        if (m_hasConnector)
            layout->addWidget(new ChildConnector(this));
        auto* title = new FadingSingleLineTitle(thread.title,
                                                QuaymarkFont::system(primary, thread.isUnread ? QFont::DemiBold : QFont::Normal),
                                                std::nullopt, this);
        title->setObjectName(QStringLiteral("title"));
        layout->addWidget(title, 1);
        m_titleOffset = leading + (m_leading != LeadingSlot::none ? iconBox + titleGap : 0)
                      + (m_hasConnector ? 14 + titleGap : 0);
        const bool showsTime = m_timeline && m_timeline->showsTime;
        m_mark = DivedSidebarRules::trailingMark(thread, false, m_timeline.has_value(), showsTime);
        switch (m_mark) {
        case DivedSidebarRules::TrailingMark::unreadDot:
            m_restingMark = new UnreadDot(this);
            m_restingMark->setObjectName(QStringLiteral("unreadMark"));
            break;
        case DivedSidebarRules::TrailingMark::running: {
            auto* box = new QWidget(this);
            box->setObjectName(QStringLiteral("runningMark"));
            box->setFixedWidth(trailingWidth);
            auto* boxLayout = new QHBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->addStretch(1);
            boxLayout->addWidget(new DivedRunningIndicator(scheduler, false, box));
            quaymarkTip(box, QuaymarkL10n::string(QStringLiteral("common.running"), QStringLiteral("Running")));
            m_restingMark = box;
            break;
        }
        case DivedSidebarRules::TrailingMark::time: {
            auto* time = new QLabel(DivedSidebarRules::relativeTimeText(thread.updatedAt, now), this);
            time->setObjectName(QStringLiteral("time"));
            time->setFont(QuaymarkFont::system(RunningAppsMetrics::secondaryFontSize(fontSize)));
            time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            time->setMinimumWidth(trailingWidth);
            time->setContentsMargins(trailingGap, 0, 0, 0);
            QuaymarkThemeBinding::setColor(time, QPalette::WindowText, QuaymarkThemeColors::divedThreadTime());
            m_restingMark = time;
            break;
        }
        case DivedSidebarRules::TrailingMark::removeSpace:
        case DivedSidebarRules::TrailingMark::none:
            break;
        }
        if (m_restingMark)
            layout->addWidget(m_restingMark);
        if (m_timeline && !m_timeline->isClosed) {
            // An empty 18-point box with the remove button over it, in place of the mark while hovered.
            m_removeBox = new QWidget(this);
            m_removeBox->setObjectName(QStringLiteral("removeBox"));
            m_removeBox->setFixedSize(int(iconBox), int(iconBox));
            m_remove = makeTimelineRemoveButton(m_removeBox);
            m_remove->move(0, 0);
            connect(m_remove, &QAbstractButton::clicked, this, [this] {
                if (onRemove)
                    onRemove();
            });
            m_removeBox->hide();
            layout->addWidget(m_removeBox);
            connect(this, &LocalHoverRow::hoverChanged, this, &DivedSidebarRowView::showTrailing);
        }
        if (m_timeline)
            // The removal transition finds the row under its id.
            TabRowFrameRegistry::shared().registerRow(rowID(), this);
        setCursor(Qt::PointingHandCursor);
        break;
    }
    }
    layout->setContentsMargins(int(leading), 0, 0, 0);
}

DivedSidebarRowView::~DivedSidebarRowView()
{
    if (m_timeline)
        TabRowFrameRegistry::shared().unregisterRow(rowID(), this);
}

void DivedSidebarRowView::showTrailing(bool hovering)
{
    const bool removable = m_removeBox != nullptr;
    const bool showsTime = m_timeline && m_timeline->showsTime;
    m_mark = DivedSidebarRules::trailingMark(m_row.thread, hovering && removable, m_timeline.has_value(), showsTime);
    if (m_restingMark)
        m_restingMark->setVisible(!(hovering && removable));
    if (m_removeBox)
        m_removeBox->setVisible(hovering && removable);
}

bool DivedSidebarRowView::showsRemoveButton() const
{
    return m_removeBox && m_removeBox->isVisibleTo(this);
}

QString DivedSidebarRowView::rowID() const
{
    return m_row.kind == DivedSidebarRow::Kind::thread ? QStringLiteral("thread:") + m_row.thread.id : QString();
}

QString DivedSidebarRowView::titleText() const
{
    if (auto* title = findChild<FadingSingleLineTitle*>(QStringLiteral("title")))
        return title->title();
    if (auto* label = findChild<QLabel*>(QStringLiteral("title")))
        return label->text();
    return {};
}

void DivedSidebarRowView::setCurrent(bool current)
{
    const bool first = !m_currentKnown;
    m_currentKnown = true;
    if (current == m_current && !first)
        return;
    m_current = current;
    QPointer<QWidget> owner = parentWidget();
    auto repaint = [owner](double) {
        if (owner)
            owner->update();
    };
    if (first)
        m_currentFade->setValue(current ? 1 : 0, repaint);
    else
        m_currentFade->animate(current ? 1 : 0, AnimationTiming::curve(currentFadeSeconds, TimingCurve::easeOut()), repaint);
}

double DivedSidebarRowView::currentAmount() const
{
    return std::clamp(m_currentFade->value(), 0.0, 1.0);
}

bool DivedSidebarRowView::isAnimatingCurrent() const
{
    return m_currentFade->isAnimating();
}

void DivedSidebarRowView::paintBackground(QPainter& painter, const QRectF& area) const
{
    const double radius = RunningAppsMetrics::rowHoverCornerRadius;
    const double current = currentAmount();
    painter.save();
    painter.setPen(Qt::NoPen);
    if (showsHoverTint() && current < 1) {
        QColor fill = QuaymarkSystemColors::label().resolve();
        fill.setAlphaF(fill.alphaF() * RunningAppsMetrics::rowHoverOpacity * (1 - current));
        painter.setBrush(fill);
        painter.drawRoundedRect(area, radius, radius);
    }
    if (current > 0) {
        painter.setOpacity(current);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.08)));
        painter.drawRoundedRect(area.translated(0, 0.5), radius, radius);
        painter.setBrush(QuaymarkThemeColors::currentItemCard().resolve());
        painter.drawRoundedRect(area, radius, radius);
    }
    painter.restore();
}

bool DivedSidebarRowView::showsHoverTint() const
{
    switch (m_row.kind) {
    case DivedSidebarRow::Kind::thread:
        return isHovering() || m_highlighted;
    case DivedSidebarRow::Kind::empty:
        return false;
    default:
        return isHovering();
    }
}

void DivedSidebarRowView::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    if (parentWidget())
        parentWidget()->update();
}

void DivedSidebarRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->globalPosition();
    LocalHoverRow::mousePressEvent(event);
}

void DivedSidebarRowView::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<QPointF> pressedAt = event->button() == Qt::LeftButton ? std::exchange(m_pressedAt, std::nullopt)
                                                                                : std::nullopt;
    const bool heldStill = pressedAt
                        && (event->globalPosition() - *pressedAt).manhattanLength() < QApplication::startDragDistance();
    if (event->button() == Qt::LeftButton && (rect().contains(event->position().toPoint()) || heldStill) && onClick) {
        event->accept();
        // A copy: the click may retire this row and its callback with it.
        const std::function<void()> click = onClick;
        click();
        return;
    }
    LocalHoverRow::mouseReleaseEvent(event);
}

// --- Rows ------------------------------------------------------------------------------------------

DivedSidebarRowsView::DivedSidebarRowsView(DivedSidebarViewState* state, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_scheduler(scheduler)
    , m_threadsFade(std::make_unique<Animator>(scheduler, rowMotionAllowed))
    , m_heightChange(std::make_unique<Animator>(scheduler, rowMotionAllowed))
{
    setObjectName(QStringLiteral("conversationRows"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Rows keep their height and stay at the top while the view is held taller than they are.
    m_layout->setAlignment(Qt::AlignTop);
    if (m_state)
        connect(m_state, &DivedSidebarViewState::changed, this, &DivedSidebarRowsView::rebuild);
}

DivedSidebarRowsView::~DivedSidebarRowsView()
{
    m_threadsFade->stop();
    m_heightChange->stop();
    qDeleteAll(m_views);
    m_views.clear();
}

void DivedSidebarRowsView::setProjects(const QList<DivedSidebarProjectInfo>& projects, double fontSize,
                                       RunningChildListDensity density)
{
    if (projects == m_projects && fontSize == m_fontSize && density == m_density && !m_rows.isEmpty())
        return;
    if (fontSize != m_fontSize || density != m_density) {
        // Every row is drawn anew in the new size.
        for (DivedSidebarRowView* gone : std::as_const(m_views))
            retireWidget(gone);
        m_views.clear();
    }
    m_projects = projects;
    m_fontSize = fontSize;
    m_density = density;
    rebuild();
}

void DivedSidebarRowsView::setCurrentContext(const std::optional<quint32>& activeWindowID,
                                             const QList<RunningAppInfo>& runningApps)
{
    m_activeWindowID = activeWindowID;
    m_runningApps = runningApps;
    applyCurrent();
}

QList<DivedSidebarRowView*> DivedSidebarRowsView::rowViews() const
{
    QList<DivedSidebarRowView*> views;
    for (const auto& row : m_rows)
        if (auto* view = m_views.value(row.key))
            views.append(view);
    return views;
}

DivedSidebarRowView* DivedSidebarRowsView::threadRow(const QString& threadID) const
{
    for (auto* view : rowViews())
        if (view->row().kind == DivedSidebarRow::Kind::thread && view->row().thread.id == threadID)
            return view;
    return nullptr;
}

DivedSidebarRowView* DivedSidebarRowsView::makeRow(const DivedSidebarRow& row)
{
    ++m_rowBuilds;
    auto* view = new DivedSidebarRowView(row, m_scheduler, m_fontSize, m_density, m_scheduler.clock().now(), this);
    QPointer<DivedSidebarViewState> state = m_state;
    const DivedSidebarRowActions* actions = &m_actions; // lives as long as this view, which owns the row
    using Kind = DivedSidebarRow::Kind;
    switch (row.kind) {
    case Kind::sectionHeader:
        view->onClick = [state, project = row.project] {
            if (state)
                state->toggleSection(project);
        };
        break;
    case Kind::projectHeader:
        view->onClick = [state, project = row.project] {
            if (state)
                state->toggleGroup(project);
        };
        break;
    case Kind::more:
        view->onClick = [state, project = row.project] {
            if (state)
                state->showMore(project);
        };
        break;
    case Kind::empty:
        break;
    case Kind::thread: {
        const QString rowID = view->rowID();
        // The drawer follows a row that slides under a resting pointer through its card.
        QPointer<DivedSidebarRowsView> owner(this);
        auto* reader = new BrowserTabPreviewRowFrameReader(view);
        reader->update(rowID, std::nullopt, [owner, thread = row.thread, kind = row.conversationKind] {
            return owner && owner->m_actions.preview ? owner->m_actions.preview(thread, kind)
                                                     : ConversationPreview{ConversationPreview::Thread{thread, kind}, {}, {}};
        });
        view->onClick = [state, actions, thread = row.thread, kind = row.conversationKind] {
            if (actions->onBrowserTabClick)
                actions->onBrowserTabClick();
            if (state)
                state->select(thread.id);
            if (actions->openThread)
                actions->openThread(thread, kind);
        };
        view->onHover = [actions, rowID, thread = row.thread, kind = row.conversationKind, view](bool hovering) {
            if (view->parentWidget())
                view->parentWidget()->update();
            if (actions->onConversationHover) {
                const ConversationPreview preview
                    = actions->preview ? actions->preview(thread, kind)
                                       : ConversationPreview{ConversationPreview::Thread{thread, kind}, {}, {}};
                actions->onConversationHover(preview, hovering, BrowserTabPreviewFrameStore::shared().frame(rowID));
            } else if (actions->onBrowserTabPreviewExclusionHover) {
                actions->onBrowserTabPreviewExclusionHover(hovering);
            }
        };
        break;
    }
    }
    if (auto* button = view->newThreadButton()) {
        // The button starts the conversation with the actions given now.
        connect(button, &QAbstractButton::clicked, this, [this, project = row.project] {
            DivedNewThreadButton::start(project, m_actions.newThread);
        });
    }
    return view;
}

void DivedSidebarRowsView::rebuild()
{
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    const QPointer<DivedSidebarRowsView> alive(this);
    m_rebuilding = true;
    do {
        m_rebuildAgain = false;
        buildRows();
    } while (alive && m_rebuildAgain);
    if (alive)
        m_rebuilding = false;
}

void DivedSidebarRowsView::buildRows()
{
    if (!m_state)
        return;
    m_rows = DivedSidebarRules::rows(m_projects, m_state->expansion(), m_state->visibleThreadCounts());
    // The threads each group shows now; a group whose list changed brings its new rows in softly.
    QHash<QString, QStringList> visible;
    for (const auto& row : m_rows)
        if (row.kind == DivedSidebarRow::Kind::thread)
            visible[row.project.id].append(row.thread.id);
    QHash<QString, DivedSidebarRowView*> kept;
    QList<DivedSidebarRowView*> arriving;
    for (const auto& row : m_rows) {
        DivedSidebarRowView* view = m_views.take(row.key);
        if (view && view->row() != row) {
            retireWidget(view); // it may be the row whose click changed it
            view = nullptr;
        }
        if (!view) {
            view = makeRow(row);
            // Only threads new to their group's shown list; a row remade in place appears at once.
            if (m_built && row.kind == DivedSidebarRow::Kind::thread
                && !m_visibleThreadIDs.value(row.project.id).contains(row.thread.id))
                arriving.append(view);
        }
        kept.insert(row.key, view);
    }
    const bool threadsChanged = m_built && visible != m_visibleThreadIDs;
    const int heightBefore = height();
    m_visibleThreadIDs = std::move(visible);
    m_built = true;
    for (DivedSidebarRowView* gone : std::as_const(m_views))
        retireWidget(gone);
    m_views = std::move(kept);
    // Rows out of place move; the others keep their slot.
    const int spacing = int(RunningAppsListModel::windowItemSpacing(m_density));
    m_layout->setSpacing(spacing);
    for (int position = 0; position < m_rows.size(); ++position) {
        DivedSidebarRowView* view = m_views.value(m_rows[position].key);
        QLayoutItem* item = m_layout->itemAt(position);
        if (!item || item->widget() != view) {
            m_layout->removeWidget(view);
            m_layout->insertWidget(position, view);
        }
        view->show();
    }
    applyCurrent();
    if (!arriving.isEmpty())
        fadeIn(arriving);
    if (threadsChanged)
        resizeSmoothly(heightBefore);
    update();
}

std::optional<int> DivedSidebarRowsView::heldHeight() const
{
    if (minimumHeight() == maximumHeight())
        return maximumHeight();
    return std::nullopt;
}

void DivedSidebarRowsView::releaseHeight()
{
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
}

void DivedSidebarRowsView::resizeSmoothly(int fromHeight)
{
    // A change during a change starts from where the view is now.
    const int from = heldHeight().value_or(fromHeight);
    m_heightChange->stop();
    releaseHeight();
    if (!rowMotionAllowed() || !isVisible() || from <= 0)
        return;
    m_layout->activate();
    const int to = m_layout->sizeHint().height();
    if (to == from)
        return;
    setFixedHeight(from);
    m_heightChange->setValue(0);
    m_heightChange->animate(
        1, AnimationTiming::curve(visibleThreadsFadeSeconds, TimingCurve::easeInOut()),
        [this, from, to](double value) { setFixedHeight(int(std::lround(from + (to - from) * std::clamp(value, 0.0, 1.0)))); },
        [this](Animator::Generation) { releaseHeight(); });
}

bool DivedSidebarRowsView::isAnimatingVisibleThreads() const
{
    return m_threadsFade->isAnimating() || m_heightChange->isAnimating();
}

void DivedSidebarRowsView::fadeIn(const QList<DivedSidebarRowView*>& rows)
{
    // Rows still fading from an earlier change show fully from here on.
    m_threadsFade->stop();
    for (const QPointer<DivedSidebarRowView>& row : std::as_const(m_fading))
        if (row)
            row->setGraphicsEffect(nullptr);
    m_fading.clear();
    if (!rowMotionAllowed())
        return;
    for (DivedSidebarRowView* row : rows) {
        auto* effect = new QGraphicsOpacityEffect(row);
        effect->setOpacity(0);
        row->setGraphicsEffect(effect);
        m_fading.append(row);
    }
    m_threadsFade->setValue(0);
    m_threadsFade->animate(
        1, AnimationTiming::curve(visibleThreadsFadeSeconds, TimingCurve::easeInOut()),
        [this](double value) {
            for (const QPointer<DivedSidebarRowView>& row : std::as_const(m_fading))
                if (row)
                    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect()))
                        effect->setOpacity(std::clamp(value, 0.0, 1.0));
        },
        [this](Animator::Generation) {
            for (const QPointer<DivedSidebarRowView>& row : std::as_const(m_fading))
                if (row)
                    row->setGraphicsEffect(nullptr);
            m_fading.clear();
        });
}

void DivedSidebarRowsView::applyCurrent()
{
    if (!m_state)
        return;
    for (DivedSidebarRowView* view : std::as_const(m_views)) {
        const DivedSidebarRow& row = view->row();
        if (row.kind != DivedSidebarRow::Kind::thread)
            continue;
        view->setCurrent(DivedSidebarRules::isCurrentConversation(row.thread, row.conversationKind,
                                                                  m_state->selectedThreadID(), m_activeWindowID,
                                                                  m_runningApps));
        view->setHighlighted(m_state->previewHighlightID() == view->rowID());
    }
}

void DivedSidebarRowsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = RunningAppsMetrics::rowHoverInset;
    const double outset = RunningAppsMetrics::windowHoverVerticalOutset;
    for (DivedSidebarRowView* view : rowViews()) {
        if (!view->isVisible())
            continue;
        view->paintBackground(painter, QRectF(view->geometry()).adjusted(-inset, -outset, inset, outset));
    }
}

} // namespace quaymark
