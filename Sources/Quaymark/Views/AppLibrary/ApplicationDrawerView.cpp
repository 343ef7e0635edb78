#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include "Services/Shortcuts/ShortcutOpenIndicator.hpp"

#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/LaunchpadAppRecentDate.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerIconSizeQuickChoice.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerNewAppPolicy.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTimeBucketPolicy.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipText.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipTitlePolicy.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchIndexer.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchRunner.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/Panel/DrawerSearchField.hpp"
#include "Support/Panel/DrawerSearchKeyboardNavigation.hpp"
#include "Support/Panel/DrawerSearchReset.hpp"
#include "Support/Panel/QuickDrawerTitleIcon.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/SkeletonViews.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quaymark {

namespace {

namespace sections = ApplicationDrawerSections;

// The loading placeholder: 6 columns of 3 rows of 48-point icons, 24 points apart.
constexpr int kSkeletonColumns = 6;
constexpr int kSkeletonRows = 3;
constexpr double kSkeletonIconSize = 48;
constexpr double kSkeletonSpacing = 24;

QFont drawerFont(double size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

QString colorName(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

ApplicationDrawerView::ApplicationDrawerView(ApplicationDrawerViewEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_settings(std::make_unique<ApplicationDrawerSettings>())
    , m_indexer(std::make_unique<ApplicationSearchIndexer>())
    , m_searchRunner(std::make_unique<ApplicationSearchRunner>(m_environment.searchRunner))
    , m_searchIndex(std::make_shared<const ApplicationSearchService::Index>())
{
    setObjectName(QStringLiteral("applicationDrawerView"));
    if (m_environment.scheduler)
        m_searchReset = std::make_unique<DrawerSearchReset>(*m_environment.scheduler);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(int(kLeadingPadding), 0, int(kTrailingPadding), int(kBottomPadding));
    root->setSpacing(12);
    // The drawer decides the width; a narrow one clips the header rather than widening the view.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->addWidget(makeHeader());

    m_stack = new QStackedWidget(this);
    m_skeleton = new SkeletonIconGrid(kSkeletonColumns, kSkeletonRows, kSkeletonIconSize, kSkeletonSpacing);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(0, 12, 0, 0);
    loadingLayout->addWidget(m_skeleton, 0, Qt::AlignTop | Qt::AlignLeft);
    loadingLayout->addStretch(1);
    m_stack->addWidget(loading);

    ApplicationDrawerDocumentEnvironment document;
    document.makeGrid = m_environment.makeGrid;
    document.scheduler = m_environment.scheduler;
    document.recentSubsections = [](const QList<LaunchpadAppInfo>& apps, const QString& groupID, const QDateTime& now) {
        return ApplicationDrawerTimeBucketPolicy::subsections(apps, groupID, &recentDate, now);
    };
    document.hideHoverActions = [] { ApplicationDrawerHoverActionWindowService::shared().hide(false); };
    if (ApplicationDrawerController* controller = m_environment.controller) {
        const QPointer<ApplicationDrawerController> guarded(controller);
        document.beginContextMenu = [guarded] {
            if (guarded)
                guarded->beginContextMenu();
        };
        document.endContextMenu = [guarded] {
            if (guarded)
                guarded->endContextMenu();
        };
    }
    m_scroll = m_value.make(m_stack, document);
    m_stack->addWidget(m_scroll);
    m_stack->addWidget(makeEmptyView());
    root->addWidget(m_stack, 1);

    if (ApplicationLibraryService* library = m_environment.library) {
        m_knownApps = library->apps();
        connect(library, &ApplicationLibraryService::appsChanged, this, &ApplicationDrawerView::libraryChanged);
        connect(library, &ApplicationLibraryService::isLoadingChanged, this, [this] { applyValue(); });
    }
    m_settings->launchpadAppIconSize.observe(this, [this] { applyValue(); });
    m_settings->launchpadAppShowsTitle.observe(this, [this] { applyValue(); });
    m_settings->launchpadAppGridDensity.observe(this, [this] { applyValue(); });
    m_settings->panelFontSize.observe(this, [this] {
        applyHeader();
        applyValue();
    });
    m_settings->appSearchAliasesData.observe(this, [this] {
        refreshSearchIndex();
        refreshDisplayGroups();
    });

    NotificationCenter& notifications = m_environment.notifications ? *m_environment.notifications : NotificationCenter::shared();
    notifications.observe(ApplicationDrawerController::didShowNotification, &m_observerContext, [this](const Notification&) { drawerDidShow(); });
    notifications.observe(ApplicationDrawerController::didCloseNotification, &m_observerContext, [this](const Notification&) { drawerDidClose(); });

    m_uncommonLinks = m_environment.uncommonLinks ? m_environment.uncommonLinks() : QList<ShortcutItem>{};
    m_trashHasItems = m_environment.trashItemCount && m_environment.trashItemCount() > 0;
    refreshSearchIndex();
    refreshDisplayGroups();
    applyHeader();
}

ApplicationDrawerView::~ApplicationDrawerView() = default;

QWidget* ApplicationDrawerView::makeHeader()
{
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QWidget(header);
    titleRow->setFixedHeight(int(kTitleRowHeight));
    auto* row = new QHBoxLayout(titleRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QuickDrawerTitleIcon(DrawerShortcutKind::application, titleRow), 0, Qt::AlignVCenter);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("settings.shortcuts.apps"), QStringLiteral("Quick Apps")), titleRow);
    m_title->setObjectName(QStringLiteral("applicationDrawerTitle"));
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_runningToggle = new QPushButton(titleRow);
    m_runningToggle->setObjectName(QStringLiteral("applicationDrawerRunningToggle"));
    m_runningToggle->setFlat(true);
    m_runningToggle->setFocusPolicy(Qt::NoFocus);
    m_runningToggle->setCursor(Qt::PointingHandCursor);
    connect(m_runningToggle, &QPushButton::clicked, this, [this] { setShowingRunning(!m_isShowingRunning); });
    row->addWidget(m_runningToggle, 0, Qt::AlignVCenter);
    column->addWidget(titleRow);

    m_search = new DrawerSearchField(QuaymarkL10n::string(QStringLiteral("application.search"), QStringLiteral("Search Apps")), header);
    m_search->setObjectName(QStringLiteral("applicationDrawerSearchField"));
    connect(m_search, &DrawerSearchField::textEdited, this, [this](const QString& text) {
        if (text == m_searchText)
            return;
        m_searchText = text;
        searchTextChanged();
    });
    connect(m_search, &DrawerSearchField::selectedIndexChanged, this, [this](int index) {
        m_selectedSearchIndex = index;
        applyValue();
    });
    connect(m_search, &DrawerSearchField::submitted, this, &ApplicationDrawerView::submitSearch);
    connect(m_search, &DrawerSearchField::escapeRequested, this, &ApplicationDrawerView::escapeSearch);
    column->addWidget(m_search);
    return header;
}

QWidget* ApplicationDrawerView::makeEmptyView()
{
    m_empty = new QWidget;
    auto* column = new QVBoxLayout(m_empty);
    column->setSpacing(6);
    column->addStretch(1);
    m_emptyLabel = new QLabel(m_empty);
    m_emptyLabel->setObjectName(QStringLiteral("applicationDrawerEmptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    column->addWidget(m_emptyLabel, 0, Qt::AlignHCenter);
    m_storeButton = new QPushButton(QuaymarkL10n::string(QStringLiteral("application.appStore.download"), QStringLiteral("Find It on the App Store")),
                                    m_empty);
    m_storeButton->setObjectName(QStringLiteral("applicationDrawerStoreSearchButton"));
    m_storeButton->setFlat(true);
    m_storeButton->setFocusPolicy(Qt::NoFocus);
    m_storeButton->setCursor(Qt::PointingHandCursor);
    connect(m_storeButton, &QPushButton::clicked, this, [this] { openStoreSearch(m_searchText.trimmed()); });
    column->addWidget(m_storeButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QLineEdit* ApplicationDrawerView::searchField() const
{
    return m_search->lineEdit();
}

QDateTime ApplicationDrawerView::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

ApplicationSearchAliases ApplicationDrawerView::aliases() const
{
    return m_settings->searchAliases();
}

ApplicationDrawerFontSizes ApplicationDrawerView::fontSizes() const
{
    return ApplicationDrawerFontSizes::make(m_settings->panelFontSize.value());
}

DrawerGridLayout ApplicationDrawerView::gridLayout(double drawerWidth) const
{
    const double icon = drawerIconSize(m_settings->launchpadAppIconSize.value());
    const bool titles = m_settings->launchpadAppShowsTitle.value();
    return DrawerGridLayout::make(DrawerGridMetrics::make(icon, titles, m_settings->launchpadAppGridDensity.value()), drawerWidth, icon,
                                  titles, isSearchActive());
}

bool ApplicationDrawerView::isSearchActive() const
{
    return sections::isSearchActive(m_searchText);
}

QList<LaunchpadAppInfo> ApplicationDrawerView::searchResultApps() const
{
    if (!isSearchActive() || m_drawerSections.isEmpty())
        return {};
    return m_drawerSections.first().apps;
}

std::optional<LaunchpadAppInfo> ApplicationDrawerView::selectedSearchApp() const
{
    const QList<LaunchpadAppInfo> results = searchResultApps();
    if (results.isEmpty())
        return std::nullopt;
    return results.at(std::clamp(m_selectedSearchIndex, 0, int(results.size()) - 1));
}

std::optional<LaunchpadAppInfo> ApplicationDrawerView::matchedLibraryApp(const ShortcutItem& link) const
{
    return m_environment.library ? DrawerLinkApp::matchedApp(link, m_environment.library->apps()) : std::nullopt;
}

std::optional<ShortcutItem> ApplicationDrawerView::uncommonLink(const LaunchpadAppInfo& linkApp) const
{
    return ApplicationDrawerPinning::uncommonLink(linkApp, m_uncommonLinks);
}

std::optional<ApplicationDrawerLinkLightTarget> ApplicationDrawerView::linkLightTarget(const LaunchpadAppInfo& linkApp) const
{
    const std::optional<ShortcutItem> link = uncommonLink(linkApp);
    if (!link)
        return std::nullopt;
    ApplicationDrawerLinkLightTarget target;
    if (ShortcutOpenIndicator::shortcutHost(*link))
        target.isSiteOpen = ShortcutOpenIndicator::isWebOpen(*link, m_environment.openBrowserHosts ? m_environment.openBrowserHosts() : QSet<QString>{});
    else
        target.matchedApp = matchedLibraryApp(*link);
    return target;
}

void ApplicationDrawerView::joinLinkLights()
{
    m_runtime.lightSources.linkTarget = [this](const LaunchpadAppInfo& app) { return linkLightTarget(app); };
}

void ApplicationDrawerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_didAppear) {
        // The view comes on screen: everything it shows is made once.
        m_didAppear = true;
        refreshRunningIndex();
        if (ApplicationLibraryService* library = m_environment.library) {
            if (library->apps().isEmpty())
                library->refreshIfNeeded(false);
            else
                library->refreshIfApplicationCatalogChanged();
        }
        refreshDisplayGroups();
        focusSearchField();
        return;
    }
    applyValue();
}

void ApplicationDrawerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyValue();
}

void ApplicationDrawerView::drawerDidShow()
{
    if (m_searchReset)
        m_searchReset->drawerDidShow();
    resetSearchPromptIfNeeded(std::exchange(m_closedSinceShow, false));
    setShowingRunning(false);
    if (ApplicationLibraryService* library = m_environment.library) {
        if (!library->apps().isEmpty())
            library->refreshIfApplicationCatalogChanged();
        else
            library->refreshIfNeeded(false);
    }
    if (m_environment.syncAutoQuitTimers)
        m_environment.syncAutoQuitTimers();
    const QList<qint32> pids = m_environment.runningPIDs ? m_environment.runningPIDs() : QList<qint32>{};
    if (pids != m_runningPIDsAtLastShow) {
        m_runningPIDsAtLastShow = pids;
        refreshRunningIndex();
        refreshDisplayGroups();
    }
}

void ApplicationDrawerView::drawerDidClose()
{
    m_isRecentExpanded = false;
    m_closedSinceShow = true;
    if (!m_searchReset)
        return;
    m_searchReset->drawerDidClose([guarded = QPointer<ApplicationDrawerView>(this)] {
        if (!guarded)
            return;
        guarded->m_search->setPromptHidden(false);
        ++guarded->m_scrollResetToken;
        if (guarded->m_searchText.isEmpty())
            return guarded->applyValue();
        guarded->m_searchText.clear();
        guarded->m_search->setText(QString());
        guarded->searchTextChanged();
    });
}

void ApplicationDrawerView::libraryChanged()
{
    if (!m_environment.library)
        return;
    const QList<LaunchpadAppInfo> latest = m_environment.library->apps();
    const QSet<QString> removed = ApplicationCatalogRemovalPolicy::removedAppIDs(m_knownApps, latest);
    bool idsChanged = latest.size() != m_knownApps.size();
    for (qsizetype i = 0; !idsChanged && i < latest.size(); ++i)
        idsChanged = latest[i].id != m_knownApps[i].id;
    m_knownApps = latest;
    m_pendingRemovedAppIDs.unite(removed);
    m_pendingIDsChanged = m_pendingIDsChanged || idsChanged;
    if (m_catalogChangePending)
        return;
    // The rest on the next turn of the loop, when the library's observers have all heard; the
    // icon batches of one turn make one refresh.
    m_catalogChangePending = true;
    QTimer::singleShot(0, this, [this] {
        m_catalogChangePending = false;
        if (!m_pendingRemovedAppIDs.isEmpty())
            m_removalAnimationAppIDs = std::exchange(m_pendingRemovedAppIDs, {});
        refreshSearchIndex();
        if (std::exchange(m_pendingIDsChanged, false))
            refreshRunningIndex();
        refreshDisplayGroups();
    });
}

void ApplicationDrawerView::refresh()
{
    refreshRunningIndex();
    refreshDisplayGroups();
}

void ApplicationDrawerView::reloadUncommonLinks()
{
    m_uncommonLinks = m_environment.uncommonLinks ? m_environment.uncommonLinks() : QList<ShortcutItem>{};
    refreshSearchIndex();
    refreshDisplayGroups();
}

void ApplicationDrawerView::trashInfoChanged()
{
    const bool hasItems = m_environment.trashItemCount && m_environment.trashItemCount() > 0;
    if (hasItems == m_trashHasItems)
        return;
    m_trashHasItems = hasItems;
    if (std::any_of(m_uncommonLinks.cbegin(), m_uncommonLinks.cend(), &TrashShortcut::isTrashShortcut))
        refreshDisplayGroups();
}

void ApplicationDrawerView::refreshRunningIndex()
{
    ++m_runningIndexBuildCount;
    const QList<LaunchpadAppInfo> apps = m_environment.library ? m_environment.library->apps() : QList<LaunchpadAppInfo>{};
    // The index and the programs outside the library; the items follow with the next sections.
    ApplicationDrawerRuntimeState state = m_environment.runtime ? m_environment.runtime({}) : ApplicationDrawerRuntimeState{};
    m_runtime.runningIndex = std::move(state.runningIndex);
    m_runtime.extraItems = std::move(state.extraItems);
    m_runtime.lightSources = std::move(state.lightSources);
    joinLinkLights();
    refreshSearchIndex();
}

void ApplicationDrawerView::refreshSearchIndex()
{
    const QList<LaunchpadAppInfo> apps = m_environment.library ? m_environment.library->apps() : QList<LaunchpadAppInfo>{};
    const QList<LaunchpadAppInfo> searchable = sections::searchableApps(apps, m_runtime.extraItems);
    QString signature = sections::makeSearchIndexSignature(searchable, m_uncommonLinks, m_settings->appSearchAliasesData.value());
    if (signature == m_searchIndexSignature)
        return;
    m_searchIndexSignature = std::move(signature);
    ++m_searchIndexBuildCount;

    QMap<QString, QString> aliasMap;
    const ApplicationSearchAliases stored = aliases();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        aliasMap.insert(it.key(), it.value());
    // The links are few: their index is made here; the catalogue's off the main thread.
    QList<LaunchpadAppInfo> linkApps;
    QMap<QString, QString> linkAliases = aliasMap;
    for (const ShortcutItem& link : std::as_const(m_uncommonLinks)) {
        const LaunchpadAppInfo app = m_environment.linkApp ? m_environment.linkApp(link) : sections::plainLinkApp(link, QDir::homePath());
        linkApps.append(app);
        if (const std::optional<LaunchpadAppInfo> matched = matchedLibraryApp(link))
            if (const auto alias = stored.constFind(matched->id); alias != stored.constEnd())
                linkAliases.insert(application_drawer_section_ids::linkPrefix + link.id.toString(QUuid::WithoutBraces).toUpper(), *alias);
    }
    m_pinnedLinkSearchIndex = ApplicationSearchService::makeIndex(linkApps, linkAliases);
    const QPointer<ApplicationDrawerView> guarded(this);
    m_indexer->build(searchable, aliasMap, [guarded](ApplicationSearchService::Index index) {
        if (!guarded)
            return;
        guarded->m_searchRunner->release(std::exchange(guarded->m_searchIndex,
                                                       std::make_shared<const ApplicationSearchService::Index>(std::move(index))));
        ++guarded->m_searchIndexVersion;
        guarded->m_indexReady = true;
        if (guarded->isSearchActive())
            guarded->refreshDisplayGroups();
    });
}

ApplicationDrawerSectionsInput ApplicationDrawerView::sectionsInput() const
{
    ApplicationDrawerSectionsInput input;
    input.searchText = m_searchText;
    input.savedAllAppsOrder = m_environment.savedAllAppsOrder ? m_environment.savedAllAppsOrder() : std::nullopt;
    input.isShowingRunning = m_isShowingRunning;
    input.libraryApps = m_environment.library ? m_environment.library->apps() : QList<LaunchpadAppInfo>{};
    input.uncommonLinks = m_uncommonLinks;
    input.runningIndex = &m_runtime.runningIndex;
    input.runtimeExtraItems = m_runtime.extraItems;
    input.searchIndex = m_searchIndex.get();
    input.pinnedLinkSearchIndex = &m_pinnedLinkSearchIndex;
    input.storedRunningCount = m_runningCount;
    input.now = now();
    input.linkApp = m_environment.linkApp;
    return input;
}

bool ApplicationDrawerView::searchesOnThePool() const
{
    return isSearchActive()
           && m_searchIndex->size() >= m_environment.pooledSearchMinimumEntries.value_or(kPooledSearchMinimumEntries);
}

std::optional<QList<LaunchpadAppInfo>> ApplicationDrawerView::pooledSearchResults()
{
    const PooledSearch wanted{m_searchText.trimmed(), m_searchIndexVersion};
    const auto same = [&wanted](const PooledSearch& search) {
        return search.query == wanted.query && search.indexVersion == wanted.indexVersion;
    };
    if (m_searchAnswer && same(m_searchAnswer->first))
        return m_searchAnswer->second;
    if (m_pendingSearch && same(*m_pendingSearch))
        return std::nullopt;
    m_pendingSearch = wanted;
    ++m_pooledSearchCount;
    const QPointer<ApplicationDrawerView> guarded(this);
    m_searchRunner->search(m_searchIndex, wanted.query, [guarded, wanted](QList<LaunchpadAppInfo> results) {
        if (!guarded)
            return;
        ++guarded->m_pooledAnswerCount;
        guarded->m_pendingSearch.reset();
        guarded->m_searchAnswer.emplace(wanted, std::move(results));
        guarded->refreshDisplayGroups();
    });
    return std::nullopt;
}

void ApplicationDrawerView::refreshDisplayGroups()
{
    ApplicationDrawerSectionsInput input = sectionsInput();
    if (searchesOnThePool()) {
        // A long search runs on the pool; the sections follow when its answer comes, and typing
        // meanwhile replaces the query it answers.
        std::optional<QList<LaunchpadAppInfo>> results = pooledSearchResults();
        if (!results)
            return;
        input.searchResults = std::move(results);
    } else if (m_pendingSearch) {
        m_searchRunner->cancel();
        m_pendingSearch.reset();
    }
    const QList<LaunchpadAppInfo> visible = sections::visibleApps(input);
    // One runtime build per section build (none while searching): its index decides the recent
    // section, its items the tooltips, its overview the running section with its subsections.
    if (m_environment.runtime && !isSearchActive()) {
        m_runtime = m_environment.runtime(visible);
        joinLinkLights();
        input.runningIndex = &m_runtime.runningIndex;
        input.runtimeExtraItems = m_runtime.extraItems;
        input.makeRuntimeItems = [this](const QList<LaunchpadAppInfo>&) { return m_runtime.items; };
        input.makeRunningOverview = [this](const QList<ApplicationDrawerRuntimeItem>&) {
            ApplicationDrawerSection running;
            running.id = runningSectionID;
            running.title = QuaymarkL10n::string(QStringLiteral("application.running"), QStringLiteral("Running"));
            running.role = ApplicationDrawerSection::Role::running;
            running.apps = m_runtime.overview.group.apps;
            running.subsections = m_runtime.overview.subsections;
            return running;
        };
    }
    ApplicationDrawerSectionsSnapshot snapshot = sections::makeSections(input, visible);
    m_drawerSections = std::move(snapshot.sections);
    m_runtimeItemsByAppID = std::move(snapshot.runtimeItemsByAppID);
    if (snapshot.runningCount != m_runningCount) {
        m_runningCount = snapshot.runningCount;
        applyHeader();
    }
    m_drawerVisibleAppCount = int(visible.size());
    applyValue();
}

void ApplicationDrawerView::searchTextChanged()
{
    m_selectedSearchIndex = 0;
    ++m_scrollResetToken;
    refreshDisplayGroups();
}

void ApplicationDrawerView::setShowingRunning(bool showing)
{
    if (showing == m_isShowingRunning)
        return;
    m_isShowingRunning = showing;
    ++m_scrollResetToken;
    applyHeader();
    refreshDisplayGroups();
}

void ApplicationDrawerView::applyHeader()
{
    if (!m_runningToggle)
        return;
    const ApplicationDrawerFontSizes fonts = fontSizes();
    m_title->setFont(drawerFont(fonts.headline, QFont::DemiBold));
    m_search->setFieldFont(drawerFont(fonts.primary, QFont::Normal));
    m_runningToggle->setText(QuaymarkL10n::format(QStringLiteral("application.running.button"), QStringLiteral("Running %d"), m_runningCount));
    m_runningToggle->setFont(drawerFont(fonts.secondary, m_isShowingRunning ? QFont::DemiBold : QFont::Normal));
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(m_isShowingRunning ? 0.1F : 0.05F);
    const QColor text = m_isShowingRunning ? QuaymarkThemeColors::accentLink().resolve() : QuaymarkSystemColors::secondaryLabel().resolve();
    m_runningToggle->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 10px; padding: 3px 8px; }")
                                       .arg(colorName(text), colorName(fill)));
    const QFont secondary = drawerFont(fonts.secondary, QFont::Normal);
    m_emptyLabel->setFont(secondary);
    m_storeButton->setFont(secondary);
    m_emptyLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(QuaymarkSystemColors::secondaryLabel().resolve())));
    m_storeButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                     .arg(colorName(QuaymarkThemeColors::accentLink().resolve())));
}

ApplicationDrawerGridApp ApplicationDrawerView::gridApp(const LaunchpadAppInfo& app) const
{
    ApplicationDrawerGridApp cell;
    cell.app = app;
    cell.lightState = m_runtime.lightState(app);
    cell.isLocked = m_locked.contains(app.id);
    cell.isNew = !sections::linkUUID(app.id) && ApplicationDrawerNewAppPolicy::isNew(app, now());
    return cell;
}

QString ApplicationDrawerView::tooltipText(const LaunchpadAppInfo& app, const QString& groupID) const
{
    ApplicationDrawerTooltipContext context;
    context.aliases = aliases();
    context.runtimeItemsByAppID = &m_runtimeItemsByAppID;
    context.uncommonLink = [this](const LaunchpadAppInfo& linkApp) { return uncommonLink(linkApp); };
    context.matchedLibraryApp = [this](const ShortcutItem& link) { return matchedLibraryApp(link); };
    context.prefersChinese = ApplicationDrawerTooltipTitlePolicy::interfacePrefersChinese();
    context.now = now();
    return ApplicationDrawerTooltipText::text(app, groupID, context);
}

bool ApplicationDrawerView::openApp(const LaunchpadAppInfo& app)
{
    if (m_searchReset)
        m_searchReset->markResultUsed();
    if (!m_environment.open)
        return false;
    const QPointer<ApplicationDrawerView> guarded(this);
    m_environment.open(app, [guarded, app](bool opened) {
        if (!guarded)
            return;
        if (!opened)
            return guarded->beep();
        if (guarded->m_environment.recordLaunch)
            guarded->m_environment.recordLaunch(app);
    });
    return true;
}

void ApplicationDrawerView::submitSearch()
{
    // Return before the pool's answer came opens what the query finds, never an older query's result.
    if (m_pendingSearch) {
        m_searchRunner->cancel();
        const PooledSearch pending = *std::exchange(m_pendingSearch, std::nullopt);
        m_searchAnswer.emplace(pending, m_searchIndex->search(pending.query));
        refreshDisplayGroups();
    }
    if (const std::optional<LaunchpadAppInfo> selected = selectedSearchApp())
        if (!openApp(*selected))
            beep();
}

void ApplicationDrawerView::escapeSearch()
{
    closeDrawerAndPanel();
}

void ApplicationDrawerView::closeDrawerAndPanel()
{
    if (m_environment.closeDrawerAndPanel)
        m_environment.closeDrawerAndPanel();
    else if (m_environment.controller)
        m_environment.controller->hidePanel(true);
}

void ApplicationDrawerView::openStoreSearch(const QString& query)
{
    if (m_searchReset)
        m_searchReset->markResultUsed();
    if (!m_environment.openStoreSearch)
        return beep();
    const QPointer<ApplicationDrawerView> guarded(this);
    m_environment.openStoreSearch(query, [guarded, query](bool started) {
        if (!guarded)
            return;
        if (started)
            return guarded->closeDrawerAndPanel();
        if (guarded->m_environment.showAlert)
            guarded->m_environment.showAlert(
                QuaymarkDesktopWords::text(QStringLiteral("application.appStore.failure.title"), QStringLiteral("App Store Didn't Open"),
                                           QStringLiteral("Software Centre Didn't Open")),
                QuaymarkDesktopWords::format(QStringLiteral("application.appStore.failure.message"),
                                     QStringLiteral("macOS couldn't start this search. Open the App Store and search for “%@” manually."),
                                     QStringLiteral("The software centre couldn't start this search. Open it and search for “%@” manually."), query));
    });
}

void ApplicationDrawerView::resetSearchPromptIfNeeded(bool reopened)
{
    if (isSearchActive()) {
        focusSearchField();
        if (reopened)
            DrawerSearchKeyboardNavigation::selectAllSearchText(m_search->text());
        return;
    }
    m_search->setPromptHidden(false);
    focusSearchField();
}

void ApplicationDrawerView::focusSearchField()
{
    QTimer::singleShot(0, this, [this] { m_search->setFocused(true); });
}

void ApplicationDrawerView::beep() const
{
    if (m_environment.beep)
        m_environment.beep();
    else
        QApplication::beep();
}

void ApplicationDrawerView::applyValue()
{
    if (!m_scroll)
        return;
    m_locked = m_environment.lockedAppIDs ? m_environment.lockedAppIDs() : QSet<QString>{};

    const DrawerGridLayout layout = gridLayout(width());
    const ApplicationDrawerFontSizes fonts = fontSizes();
    const double icon = drawerIconSize(m_settings->launchpadAppIconSize.value());
    m_value.sections = m_drawerSections;
    m_value.itemWidth = layout.itemWidth;
    m_value.itemHeight = layout.itemHeight;
    m_value.gridWidth = layout.gridWidth;
    m_value.columnCount = layout.columnCount();
    m_value.columnSpacing = layout.columnSpacing;
    m_value.rowSpacing = layout.rowSpacing;
    m_value.headerSpacing = layout.headerSpacing;
    m_value.groupSpacing = layout.groupSpacing;
    m_value.iconSize = std::min(icon, layout.itemWidth); // a shrunk cell shrinks its icon
    m_value.showsTitle = m_settings->launchpadAppShowsTitle.value();
    m_value.titleFontSize = fonts.primary;
    m_value.headerFontSize = fonts.primary;
    m_value.tooltipFontSize = 11;
    m_value.tooltipMeasurementFontSize = fonts.tooltipMeasurement;
    m_value.removalAnimationAppIDs = m_removalAnimationAppIDs;
    const std::optional<LaunchpadAppInfo> selected = selectedSearchApp();
    m_value.selectedAppID = selected ? std::optional<QString>(selected->id) : std::nullopt;
    m_value.isRecentExpanded = m_isRecentExpanded;
    m_value.scrollResetToken = m_scrollResetToken;

    m_value.gridApp = [this](const LaunchpadAppInfo& app) { return gridApp(app); };
    m_value.openApp = [this](const LaunchpadAppInfo& app) { return openApp(app); };
    m_value.tooltipText = [this](const LaunchpadAppInfo& app, const QString& groupID) { return tooltipText(app, groupID); };
    m_value.makeMenu = [this](const LaunchpadAppInfo& app, const QString& sectionID) {
        return m_environment.appMenu ? m_environment.appMenu(app, sectionID) : ActionMenu{};
    };
    // The drawer's settings menu, also the blank area's: the icon size.
    m_value.makeBlankMenu = [this] {
        if (m_environment.drawerSettingsMenu)
            return m_environment.drawerSettingsMenu();
        auto sizes = std::make_shared<ActionMenu>();
        const double current = m_settings->launchpadAppIconSize.value();
        for (const ApplicationDrawerIconSizeQuickChoice choice : ApplicationDrawerIconSizeQuickChoices::all) {
            ActionMenuItem item = ActionMenuItem::action(ApplicationDrawerIconSizeQuickChoices::title(choice),
                                                         [guarded = QPointer<ApplicationDrawerView>(this), choice] {
                                                             if (guarded)
                                                                 guarded->m_settings->launchpadAppIconSize.setValue(
                                                                     ApplicationDrawerIconSizeQuickChoices::iconSize(choice));
                                                         });
            item.checkable = true;
            item.checked = ApplicationDrawerIconSizeQuickChoices::isSelected(choice, current);
            sizes->items.append(std::move(item));
        }
        sizes->title = ApplicationDrawerIconSizeQuickChoices::menuTitle();
        ActionMenu menu;
        menu.items.append(ActionMenuItem::opening(sizes));
        return menu;
    };
    m_value.hoverActions = m_environment.hoverActions;
    m_value.noteScrollActivity = m_environment.noteScrollActivity;
    m_value.commitPinnedOrder = m_environment.commitPinnedOrder;
    m_value.commitAllOrder = m_environment.commitAllOrder;
    m_value.pinApp = m_environment.pinApp;
    m_value.dockTileApp = m_environment.dockTileApp;
    m_value.pinDockTile = m_environment.pinDockTile;
    m_value.toggleRecentExpansion = [this] {
        m_isRecentExpanded = !m_isRecentExpanded;
        applyValue();
    };

    // The content: the placeholder while the first scan runs, the list, or the empty state.
    const bool loading = m_environment.library && m_environment.library->isLoading() && m_drawerVisibleAppCount == 0;
    const bool hasList = std::any_of(m_drawerSections.cbegin(), m_drawerSections.cend(), [](const ApplicationDrawerSection& section) {
        return !section.apps.isEmpty() || section.role == ApplicationDrawerSection::Role::pinned;
    });
    m_content = loading ? Content::loading : hasList ? Content::list : Content::empty;
    m_stack->setCurrentIndex(int(m_content));
    if (m_content == Content::empty) {
        const QString query = m_searchText.trimmed();
        m_emptyLabel->setText(query.isEmpty() ? QuaymarkL10n::string(QStringLiteral("application.empty"), QStringLiteral("No Apps Found"))
                                              : QuaymarkL10n::string(QStringLiteral("application.search.empty"), QStringLiteral("No Matching Apps")));
        const bool offersStore = !query.isEmpty() && m_environment.storeSearchAvailable && m_environment.storeSearchAvailable();
        m_storeButton->setVisible(offersStore);
        const QString store = m_environment.storeName ? m_environment.storeName() : QString();
        if (store.isEmpty()) {
            m_storeButton->setText(QuaymarkL10n::string(QStringLiteral("application.appStore.download"), QStringLiteral("Find It on the App Store")));
            m_storeButton->setToolTip(QuaymarkL10n::format(QStringLiteral("application.appStore.search"), QStringLiteral("Search the App Store for “%@”"), query));
        } else {
            m_storeButton->setText(QuaymarkL10n::format(QStringLiteral("application.softwareCentre.download"), QStringLiteral("Find It in %@"), store));
            m_storeButton->setToolTip(
                QuaymarkL10n::format(QStringLiteral("application.softwareCentre.search"), QStringLiteral("Search %@ for “%@”"), store, query));
        }
    }

    m_search->setResultCount(int(searchResultApps().size()));
    m_search->setColumnCount(std::max(1, layout.columnCount()));
    m_search->setSelectedIndex(m_selectedSearchIndex);
    m_search->setSubmitHint(selected ? std::optional<QString>(selected->name) : std::nullopt);
    m_value.update(*m_scroll);
}

} // namespace quaymark
