#include "Views/RunningAppsList/PanelTimelineView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"
#include "Views/TabHistory/ClosedTabBrowserIcon.hpp"
#include "Views/Conversations/ConversationRowActions.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/Timeline/PanelTimelineGroups.hpp"
#include "Views/Timeline/PanelTimelineRows.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"

#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

namespace quaymark {

namespace {

constexpr char kSignatureProperty[] = "quaymarkTimelineRowKind";

QString stamp(const std::optional<QDateTime>& date)
{
    return date ? QString::number(date->toMSecsSinceEpoch()) : QStringLiteral("-");
}

// What a non-tab row is made from: a row whose inputs did not change keeps its widget.
QString signature(const PanelTimelineEntry& entry, const PanelTimelineRowContext& context)
{
    QString text = entry.id + QLatin1Char('|') + entry.title + QLatin1Char('|') + stamp(entry.date) + QLatin1Char('|')
                 + entry.app.id + QLatin1Char('|') + QString::number(entry.app.icon ? entry.app.icon->cacheKey() : 0)
                 + QLatin1Char('|') + QString::number(int(context.showsAppBadge)) + QString::number(int(context.showsTime))
                 + QString::number(int(context.isClosed));
    if (const auto* thread = std::get_if<PanelTimelineEntry::Thread>(&entry.target))
        text += QLatin1Char('|') + thread->projectID + QLatin1Char('|') + thread->thread.title + QLatin1Char('|')
              + stamp(thread->thread.updatedAt) + QString::number(int(thread->thread.isRunning))
              + QString::number(int(thread->thread.isUnread)) + QString::number(int(thread->thread.isChild));
    if (const auto* note = std::get_if<PanelTimelineEntry::Note>(&entry.target))
        text += QLatin1Char('|') + note->note.sourceUserID + QLatin1Char('|') + stamp(note->note.editedAt)
              + QLatin1Char('|') + note->note.filePath;
    return text;
}

} // namespace

PanelTimelineView::PanelTimelineView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("timelineSection"));
    m_panelFontSize.setOwner(this);
    m_layout = new QVBoxLayout(this);
    const int overhang = RunningAppsVerticalList::horizontalOverhang;
    const int inset = int(RunningAppsListModel::verticalWindowSectionInset);
    m_layout->setContentsMargins(overhang, inset, overhang, inset);
    m_layout->setSpacing(int(RunningAppsListModel::windowItemSpacing(RunningChildListDensity::comfortable)));

    PanelListNavigator& nav = navigator();
    for (auto signal : {&PanelListNavigator::modeChanged, &PanelListNavigator::timeFilterGroupIDChanged,
                        &PanelListNavigator::showingClosedChanged, &PanelListNavigator::closedFilterIDChanged,
                        &PanelListNavigator::renderLimitChanged})
        connect(&nav, signal, this, &PanelTimelineView::scheduleRebuild);
    if (m_env.model)
        connect(m_env.model, &RunningAppsListModel::listChanged, this, &PanelTimelineView::scheduleRebuild);
    if (m_env.state) {
        connect(m_env.state, &RunningAppsState::runningAppsChanged, this, &PanelTimelineView::scheduleRebuild);
        connect(m_env.state, &RunningAppsState::browserTabSnapshotRevisionChanged, this,
                &PanelTimelineView::scheduleRebuild);
        connect(m_env.state, &RunningAppsState::timelineSourcesChanged, this, &PanelTimelineView::scheduleRebuild);
    }
    if (TimelineClosedItemStore* store = closedItems())
        connect(store, &TimelineClosedItemStore::entriesChanged, this, &PanelTimelineView::scheduleRebuild);
    if (BrowserClosedTabStore* store = closedTabs())
        connect(store, &BrowserClosedTabStore::entriesChanged, this, &PanelTimelineView::scheduleRebuild);
    m_conversations = m_env.conversations ? m_env.conversations : new DivedSidebarViewState(nullptr, this);
    connect(m_conversations, &DivedSidebarViewState::changed, this, [this] {
        if (m_active)
            applyThreadStates();
    });
    if (m_env.tabRows)
        connect(m_env.tabRows, &BrowserTabRowsController::listStateChanged, this, [this] {
            // The preview highlight of the closed, note and thread rows; the active window.
            if (!m_active)
                return;
            applyThreadStates();
            update();
        });
    m_panelFontSize.observe(this, [this] { scheduleRebuild(); });
}

PanelTimelineView::~PanelTimelineView() = default;

PanelListNavigator& PanelTimelineView::navigator() const
{
    return m_env.navigator ? *m_env.navigator : PanelListNavigator::shared();
}

TimelineClosedItemStore* PanelTimelineView::closedItems() const
{
    return m_env.closedItems ? m_env.closedItems : TimelineClosedItemStore::shared();
}

BrowserClosedTabStore* PanelTimelineView::closedTabs() const
{
    return m_env.closedTabs ? m_env.closedTabs : BrowserClosedTabStore::shared();
}

void PanelTimelineView::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        rebuild();
}

void PanelTimelineView::scheduleRebuild()
{
    if (!m_active || m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rebuildQueued = false;
        if (m_active)
            rebuild();
    }, Qt::QueuedConnection);
}

QList<QWidget*> PanelTimelineView::rows() const
{
    return m_rows;
}

void PanelTimelineView::rebuild()
{
    ++m_builds;
    PanelTimelineSources sources = m_env.state ? m_env.state->timelineSources() : PanelTimelineSources{};
    if (!sources.now.isValid())
        sources.now = QDateTime::currentDateTimeUtc();
    m_now = sources.now;
    sources.closedItems = closedItems();
    sources.closedTabs = closedTabs() ? closedTabs()->entries() : QList<BrowserClosedTabStore::Entry>{};

    PanelTimelineSection::Inputs inputs;
    if (m_env.model) {
        inputs.apps = m_env.model->unlockedApps();
        inputs.groups = m_env.model->groups();
    }
    const PanelListNavigator& nav = navigator();
    inputs.list = PanelTimelineListState::of(nav, PanelListNavigator::timeMode);
    inputs.renderLimit = nav.renderLimit();
    inputs.fallbackName = [](const QString& bundle) { return ClosedTabBrowserIcon::name(bundle); };
    inputs.fallbackIcon = [](const QString& bundle) { return ClosedTabBrowserIcon::pixmap(bundle); };
    m_page = PanelTimelineSection::page(inputs, sources);

    const RunningChildListDensity density
        = m_env.model ? m_env.model->inputs().density : RunningChildListDensity::comfortable;
    m_layout->setSpacing(int(RunningAppsListModel::windowItemSpacing(density)));
    const double fontSize = m_panelFontSize.value();
    const double rowHeight = RunningAppsListModel::windowRowMinHeight(density);

    // The lines of the page, each under its unique key.
    struct Line {
        QString key;
        QWidget* widget = nullptr;
    };
    QList<Line> lines;
    QHash<QString, QWidget*> previous = std::move(m_widgets);
    m_widgets.clear();
    auto take = [&previous](const QString& key) -> QWidget* { return previous.take(key); };
    const QString pagePrefix = m_page.isClosedPage ? QStringLiteral("closed/") : QStringLiteral("time/");

    auto addHeader = [&](const PanelTimelineRow& row) {
        const QString key = pagePrefix + row.key;
        const QString made = row.title + QLatin1Char('|') + QString::number(row.topSpacing) + QLatin1Char('|')
                           + QString::number(fontSize);
        QWidget* widget = take(key);
        if (!widget || m_signatures.value(key) != made) {
            retireWidget(widget);
            widget = new PanelTimelineHeader(row.title, row.topSpacing, fontSize, this);
            m_signatures.insert(key, made);
        }
        lines.append({key, widget});
    };

    if (m_page.isClosedPage) {
        for (const PanelTimelineRow& row : PanelTimelineGroups::rows(m_page.closedGroups)) {
            if (row.kind == PanelTimelineRow::Kind::header) {
                addHeader(row);
                continue;
            }
            const QString key = pagePrefix + row.key;
            const PanelClosedItem& item = m_page.closedGroups[row.group].entries[row.item];
            QWidget* reuse = take(key);
            QWidget* widget = nullptr;
            if (const BrowserClosedTabStore::Entry* tab = item.closedTab()) {
                const QString made = QStringLiteral("tab|") + tab->url + QLatin1Char('|') + tab->title + QLatin1Char('|')
                                   + tab->bundleIdentifier + QString::number(int(m_page.showsAppBadge))
                                   + QString::number(fontSize) + QString::number(rowHeight);
                if (reuse && m_signatures.value(key) == made) {
                    widget = reuse;
                } else {
                    retireWidget(reuse);
                    widget = makeClosedTabRow(*tab, m_page.showsAppBadge);
                    m_signatures.insert(key, made);
                }
            } else if (const PanelTimelineEntry* entry = item.timelineEntry()) {
                const PanelTimelineRowContext context
                    = PanelTimelineSection::rowContext(*entry, m_page.showsAppBadge, true);
                widget = makeRow(key, *entry, context, reuse);
            }
            if (widget)
                lines.append({key, widget});
        }
    } else {
        for (const PanelTimelineRow& row : PanelTimelineGroups::rows(m_page.groups)) {
            if (row.kind == PanelTimelineRow::Kind::header) {
                addHeader(row);
                continue;
            }
            const QString key = pagePrefix + row.key;
            const PanelTimelineEntry& entry = m_page.groups[row.group].entries[row.item];
            const PanelTimelineRowContext context = PanelTimelineSection::rowContext(entry, m_page.showsAppBadge, false);
            if (QWidget* widget = makeRow(key, entry, context, take(key)))
                lines.append({key, widget});
        }
    }

    // A header whose rows all went without a widget (threads where there is no central state)
    // goes with them.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].key.contains(QLatin1String("/day|")))
            continue;
        const bool followedByRow = i + 1 < lines.size() && !lines[i + 1].key.contains(QLatin1String("/day|"));
        if (followedByRow)
            continue;
        previous.insert(lines[i].key, lines[i].widget);
        lines.removeAt(i);
    }
    // What went is deleted once its events are over (a row's own click may have removed it); the
    // placeholder stands first when nothing is left.
    for (QWidget* widget : std::as_const(previous)) {
        m_layout->removeWidget(widget);
        retireWidget(widget);
    }
    for (auto it = m_signatures.begin(); it != m_signatures.end();) {
        bool shown = false;
        for (const Line& line : lines)
            if (line.key == it.key()) {
                shown = true;
                break;
            }
        it = shown ? std::next(it) : m_signatures.erase(it);
    }
    // Nothing drawn though entries were kept: the page says so too.
    if (!m_page.placeholder && lines.isEmpty())
        m_page.placeholder = m_page.isClosedPage
                               ? QuaymarkL10n::string("timeline.closedEmpty", "Nothing closed in the past week")
                               : QuaymarkL10n::string("timeline.empty", "Nothing in the past week");
    if (m_page.placeholder) {
        if (!m_placeholder)
            m_placeholder = new PanelTimelinePlaceholder(*m_page.placeholder, rowHeight, fontSize, this);
        static_cast<QLabel*>(m_placeholder)->setText(*m_page.placeholder);
    } else if (m_placeholder) {
        m_layout->removeWidget(m_placeholder);
        delete m_placeholder;
        m_placeholder = nullptr;
    }

    m_keys.clear();
    m_rows.clear();
    int position = 0;
    auto place = [&](QWidget* widget) {
        QLayoutItem* item = m_layout->itemAt(position);
        if (!item || item->widget() != widget) {
            m_layout->removeWidget(widget);
            m_layout->insertWidget(position, widget);
        }
        widget->show();
        ++position;
    };
    if (m_placeholder)
        place(m_placeholder);
    for (const Line& line : lines) {
        m_widgets.insert(line.key, line.widget);
        m_keys.append(line.key);
        // Painted under at every repaint: found once per build.
        if (line.widget && line.key.contains(QLatin1String("/row|")))
            m_rows.append(line.widget);
        place(line.widget);
    }
    applyThreadStates();
    update();
}

QWidget* PanelTimelineView::makeRow(const QString& key, const PanelTimelineEntry& entry,
                                    const PanelTimelineRowContext& context, QWidget* reuse)
{
    const double fontSize = m_panelFontSize.value();
    const RunningChildListDensity density
        = m_env.model ? m_env.model->inputs().density : RunningChildListDensity::comfortable;
    const int rowHeight = int(RunningAppsListModel::windowRowMinHeight(density));
    const QFont font = QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(fontSize));

    if (entry.isBrowserTab()) {
        std::optional<BrowserTabRow::Badge> badge;
        bool isPrivate = false;
        if (const auto* chrome = std::get_if<PanelTimelineEntry::ChromeTab>(&entry.target))
            isPrivate = chrome->tab.isIncognito;
        else if (const auto* generic = std::get_if<PanelTimelineEntry::GenericTab>(&entry.target))
            isPrivate = generic->tab.isPrivate || generic->windowTabs.isPrivate;
        if (isPrivate)
            badge = BrowserTabRow::Badge{true, {}};
        else if (context.showsAppBadge && context.app.icon)
            badge = BrowserTabRow::Badge{false, context.app.icon->pixmap(QSize(11, 11), devicePixelRatioF()).toImage()};

        auto* row = qobject_cast<BrowserTabRow*>(reuse);
        if (const auto* chrome = std::get_if<PanelTimelineEntry::ChromeTab>(&entry.target)) {
            ChromeTabRowIdentity identity{chrome->tab, chrome->windowTabs, entry.app, chrome->window};
            if (row && row->isChrome()) {
                row->setIdentity(std::move(identity));
            } else {
                retireWidget(reuse);
                row = new BrowserTabRow(m_env.tabRows, std::move(identity), this);
            }
        } else {
            const auto& generic = std::get<PanelTimelineEntry::GenericTab>(entry.target);
            GenericTabRowIdentity identity{
                generic.tab, generic.windowTabs, generic.window,
                VerticalRunningAppPolicy::browserTabMoveCapability(entry.app.bundleIdentifier, entry.app.bundleURL),
                entry.app};
            if (row && !row->isChrome()) {
                row->setIdentity(std::move(identity));
            } else {
                retireWidget(reuse);
                row = new BrowserTabRow(m_env.tabRows, std::move(identity), this);
            }
        }
        row->setTitleFont(font);
        row->setRowHeight(rowHeight);
        row->setBadge(std::move(badge));
        m_signatures.remove(key);
        return row;
    }

    const QString made = signature(entry, context) + QLatin1Char('|') + QString::number(fontSize) + QLatin1Char('|')
                       + QString::number(rowHeight);
    if (reuse && m_signatures.value(key) == made && !qobject_cast<BrowserTabRow*>(reuse))
        return reuse;
    retireWidget(reuse);

    if (std::holds_alternative<PanelTimelineEntry::Thread>(entry.target)) {
        QWidget* widget = makeThreadRow(entry, context);
        if (widget)
            m_signatures.insert(key, made);
        return widget;
    }

    auto* note = new PanelTimelineNoteRow(entry, context, font, rowHeight, this);
    const PanelTimelineEntry copy = entry;
    note->onOpen = [this, copy, closed = context.isClosed] { openNote(copy, closed); };
    note->onRemove = [this, copy] { removeNote(copy); };
    QPointer<PanelTimelineNoteRow> guarded(note);
    note->onHover = [this, copy, guarded](bool hovering) {
        update();
        if (!m_env.tabRows)
            return;
        // The panel's callbacks as they are now: the card of the note beside the row, else the
        // hover only keeps the tab previews away.
        const RunningAppsViewCallbacks& callbacks = m_env.tabRows->callbacks();
        const auto* target = std::get_if<PanelTimelineEntry::Note>(&copy.target);
        if (callbacks.onConversationHover && target) {
            QPointer<RunningAppsState> state = m_env.state;
            const ConversationPreview preview = notePreview(target->note, [state](const QString& bundle) {
                const QImage image = state ? state->applicationIcon(bundle, std::nullopt) : QImage();
                return image.isNull() ? std::optional<QIcon>() : std::optional<QIcon>(QIcon(QPixmap::fromImage(image)));
            });
            const std::optional<QRectF> frame = guarded
                ? std::optional<QRectF>(QRectF(QPointF(guarded->mapToGlobal(QPoint(0, 0))), QSizeF(guarded->size())))
                : std::nullopt;
            callbacks.onConversationHover(preview, hovering, frame);
        } else if (callbacks.onBrowserTabPreviewExclusionHover) {
            callbacks.onBrowserTabPreviewExclusionHover(hovering);
        }
    };
    m_signatures.insert(key, made);
    return note;
}

ConversationPreview PanelTimelineView::notePreview(const PanelTimelineNote& note,
                                                   const std::function<std::optional<QIcon>(const QString&)>& appIcon)
{
    ConversationPreviewNote entry{note.id, note.sourceUserID, note.editedAt, note.title, note.filePath};
    const QString bundle = note.isObsidian() ? QStringLiteral("md.obsidian") : QStringLiteral("notion.id");
    return ConversationPreview{ConversationPreview::Note{std::move(entry)}, appIcon ? appIcon(bundle) : std::nullopt,
                               std::nullopt};
}

QWidget* PanelTimelineView::makeClosedTabRow(const BrowserClosedTabStore::Entry& entry, bool showsAppBadge)
{
    const double fontSize = m_panelFontSize.value();
    const RunningChildListDensity density
        = m_env.model ? m_env.model->inputs().density : RunningChildListDensity::comfortable;
    const QFont font = QuaymarkFont::system(RunningAppsMetrics::primaryFontSize(fontSize));
    auto* row = new PanelClosedTabRow(entry, showsAppBadge, font, RunningAppsListModel::windowRowMinHeight(density), this);
    row->onClick = [this, entry] { reopenTab(entry); };
    row->onHover = [this](bool hovering) {
        update();
        if (m_env.tabRows && m_env.tabRows->callbacks().onBrowserTabPreviewExclusionHover)
            m_env.tabRows->callbacks().onBrowserTabPreviewExclusionHover(hovering);
    };
    return row;
}

QWidget* PanelTimelineView::makeThreadRow(const PanelTimelineEntry& entry, const PanelTimelineRowContext& context)
{
    const auto* target = std::get_if<PanelTimelineEntry::Thread>(&entry.target);
    if (!target || !m_env.state)
        return nullptr;
    const RunningChildListDensity density
        = m_env.model ? m_env.model->inputs().density : RunningChildListDensity::comfortable;
    DivedSidebarRow row;
    row.kind = DivedSidebarRow::Kind::thread;
    row.key = entry.id;
    row.thread = target->thread;
    row.conversationKind = DivedSidebarRules::conversationKind(target->projectID);
    auto* view = new DivedSidebarRowView(row, context, m_env.state->scheduler(), m_panelFontSize.value(), density,
                                         m_now.isValid() ? m_now : m_env.state->scheduler().clock().now(), this);
    view->setObjectName(QStringLiteral("timelineThreadRow"));
    const QString rowID = view->rowID();
    auto* reader = new BrowserTabPreviewRowFrameReader(view);
    reader->update(rowID, std::nullopt);
    const PanelTimelineEntry copy = entry;
    view->onClick = [this, copy, closed = context.isClosed] { openThread(copy, closed); };
    view->onRemove = [this, copy] { removeThread(copy); };
    view->onHover = [this, rowID, thread = row.thread, kind = row.conversationKind](bool hovering) {
        update();
        // The panel's callbacks as they are now.
        const DivedSidebarRowActions actions = conversationRowActions(m_env.state, m_env.tabRows);
        if (actions.onConversationHover) {
            const ConversationPreview preview = actions.preview ? actions.preview(thread, kind)
                                                                : ConversationPreview{ConversationPreview::Thread{thread, kind}, {}, {}};
            actions.onConversationHover(preview, hovering, BrowserTabPreviewFrameStore::shared().frame(rowID));
        } else if (actions.onBrowserTabPreviewExclusionHover) {
            actions.onBrowserTabPreviewExclusionHover(hovering);
        }
    };
    return view;
}

void PanelTimelineView::openThread(const PanelTimelineEntry& entry, bool isClosed)
{
    const auto* target = std::get_if<PanelTimelineEntry::Thread>(&entry.target);
    if (!target)
        return;
    const DivedSidebarRowActions actions = conversationRowActions(m_env.state, m_env.tabRows);
    if (actions.onBrowserTabClick)
        actions.onBrowserTabClick();
    if (m_conversations)
        m_conversations->select(target->thread.id);
    if (isClosed) {
        // Back on the open timeline before the assistant brings the thread forward.
        if (TimelineClosedItemStore* store = closedItems())
            store->restore(entry.id);
        navigator().leaveClosed(true);
    }
    if (actions.openThread)
        actions.openThread(target->thread, DivedSidebarRules::conversationKind(target->projectID));
}

void PanelTimelineView::removeThread(const PanelTimelineEntry& entry)
{
    const auto* target = std::get_if<PanelTimelineEntry::Thread>(&entry.target);
    if (!target)
        return;
    removeFromTimeline(PanelTimelineIDs::thread(target->thread.id), target->thread.updatedAt);
}

void PanelTimelineView::removeFromTimeline(const QString& id, const QDateTime& activity)
{
    if (m_env.tabRows && m_env.tabRows->callbacks().onBrowserTabClick)
        m_env.tabRows->callbacks().onBrowserTabClick();
    QPointer<TimelineClosedItemStore> store = closedItems();
    auto remove = [store, id, activity] {
        if (store)
            store->markClosed(id, activity);
    };
    if (m_env.removal)
        m_env.removal->run(id, remove);
    else
        PanelRowRemovalTransition::shared().run(id, remove);
    navigator().raiseClosedPulse();
}

void PanelTimelineView::applyThreadStates()
{
    const std::optional<QString> highlight
        = m_env.tabRows ? m_env.tabRows->listState().previewHighlightID : std::optional<QString>();
    const std::optional<quint32> activeWindow
        = m_env.tabRows ? m_env.tabRows->listState().activeWindowID : std::optional<quint32>();
    const std::optional<QString> selected = m_conversations ? m_conversations->selectedThreadID() : std::nullopt;
    QList<RunningAppInfo> apps;
    bool appsRead = false;
    for (QWidget* widget : rows()) {
        auto* view = qobject_cast<DivedSidebarRowView*>(widget);
        if (!view)
            continue;
        if (!appsRead && m_env.state) {
            apps = m_env.state->runningApps();
            appsRead = true;
        }
        view->setCurrent(DivedSidebarRules::isCurrentConversation(view->row().thread, view->row().conversationKind,
                                                                  selected, activeWindow, apps));
        view->setHighlighted(highlight && *highlight == view->rowID());
    }
}

void PanelTimelineView::removeNote(const PanelTimelineEntry& entry)
{
    const auto* note = std::get_if<PanelTimelineEntry::Note>(&entry.target);
    QDateTime activity;
    if (note && note->note.editedAt)
        activity = *note->note.editedAt;
    else if (m_env.state)
        activity = m_env.state->scheduler().clock().now();
    else
        activity = QDateTime::currentDateTimeUtc();
    removeFromTimeline(entry.id, activity);
}

void PanelTimelineView::openNote(const PanelTimelineEntry& entry, bool isClosed)
{
    if (isClosed) {
        if (TimelineClosedItemStore* store = closedItems())
            store->restore(entry.id);
        navigator().leaveClosed(true);
    }
    if (const auto* note = std::get_if<PanelTimelineEntry::Note>(&entry.target); note && m_env.openNote) {
        if (m_env.tabRows && m_env.tabRows->callbacks().onBrowserTabClick)
            m_env.tabRows->callbacks().onBrowserTabClick();
        m_env.openNote(note->note);
    }
}

void PanelTimelineView::reopenTab(const BrowserClosedTabStore::Entry& entry)
{
    if (m_env.tabRows && m_env.tabRows->callbacks().onBrowserTabClick)
        m_env.tabRows->callbacks().onBrowserTabClick();
    navigator().leaveClosed(true);
    if (m_env.prepareForContentActivation)
        m_env.prepareForContentActivation();
    else if (PanelController* panel = PanelController::shared())
        panel->prepareForContentActivation();
    if (BrowserClosedTabStore* store = closedTabs())
        store->reopen(entry);
}

void PanelTimelineView::paintEvent(QPaintEvent* event)
{
    // The rows' backgrounds reach past them: the tab rows draw their own, the others the hover fill.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double inset = RunningAppsMetrics::rowHoverInset;
    const double outset = RunningAppsMetrics::windowHoverVerticalOutset;
    const std::optional<QString> highlight
        = m_env.tabRows ? m_env.tabRows->listState().previewHighlightID : std::optional<QString>();
    for (QWidget* widget : rows()) {
        const QRectF area = QRectF(widget->geometry()).adjusted(-inset, -outset, inset, outset);
        if (!area.intersects(QRectF(event->rect())))
            continue;
        if (auto* tab = qobject_cast<BrowserTabRow*>(widget)) {
            tab->paintBackground(painter, area);
            continue;
        }
        if (auto* thread = qobject_cast<DivedSidebarRowView*>(widget)) {
            thread->paintBackground(painter, area);
            continue;
        }
        bool lit = false;
        if (auto* closed = qobject_cast<PanelClosedTabRow*>(widget))
            lit = closed->isHovering() || (highlight && *highlight == closed->rowID());
        else if (auto* note = qobject_cast<PanelTimelineNoteRow*>(widget))
            lit = note->isHovering() || (highlight && *highlight == note->entryID());
        if (!lit)
            continue;
        QColor fill = QuaymarkSystemColors::label().resolve();
        fill.setAlphaF(fill.alphaF() * RunningAppsMetrics::rowHoverOpacity);
        painter.setBrush(fill);
        painter.drawRoundedRect(area, RunningAppsMetrics::rowHoverCornerRadius, RunningAppsMetrics::rowHoverCornerRadius);
    }
}

} // namespace quaymark
