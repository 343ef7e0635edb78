#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/AppLibrary/LaunchpadAppRecentDate.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerIconSizeQuickChoice.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerNewAppPolicy.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTimeBucketPolicy.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTooltipTitlePolicy.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchIndexer.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridGeometry.hpp"

#include "Ordering/LaunchpadOrder.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// The grid's cell around an icon of the given size.
constexpr double kCellPadding = 14;
constexpr double kColumnSpacing = 6;
constexpr double kTitleGap = 10;

} // namespace

ApplicationDrawerView::ApplicationDrawerView(ApplicationDrawerViewEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(std::move(environment))
    , m_settings(std::make_unique<ApplicationDrawerSettings>())
    , m_indexer(std::make_unique<ApplicationSearchIndexer>())
{
    setObjectName(QStringLiteral("applicationDrawerView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(int(kHorizontalPadding), 12, int(kHorizontalPadding), 8);
    root->setSpacing(8);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("applicationDrawerSearchField"));
    m_search->setPlaceholderText(QuaymarkL10n::string(QStringLiteral("application.search"), QStringLiteral("Search Apps")));
    m_search->setClearButtonEnabled(true);
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        ++m_value.scrollResetToken;
        rebuild();
    });
    root->addWidget(m_search);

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
    m_scroll = m_value.make(this, document);
    root->addWidget(m_scroll, 1);

    if (m_environment.library)
        connect(m_environment.library, &ApplicationLibraryService::appsChanged, this, &ApplicationDrawerView::libraryChanged);
    m_settings->launchpadAppIconSize.observe(this, [this] { rebuild(); });
    m_settings->launchpadAppShowsTitle.observe(this, [this] { rebuild(); });
    m_settings->appSearchAliasesData.observe(this, [this] { libraryChanged(); });
    libraryChanged();
}

ApplicationDrawerView::~ApplicationDrawerView() = default;

QDateTime ApplicationDrawerView::now() const
{
    return m_environment.now ? m_environment.now() : QDateTime::currentDateTimeUtc();
}

void ApplicationDrawerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (ApplicationLibraryService* library = m_environment.library) {
        if (library->apps().isEmpty())
            library->refreshIfNeeded(false);
        else
            library->refreshIfApplicationCatalogChanged();
    }
    m_search->setFocus(Qt::OtherFocusReason);
    rebuild();
}

void ApplicationDrawerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

bool ApplicationDrawerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (const std::optional<LaunchpadAppInfo> first = firstSearchResult())
                openApp(*first);
            return true;
        }
        if (key->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
            m_search->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// What the search index reads of the catalogue and the aliases; icons and dates arriving later
// leave it as it is.
QStringList searchedFacts(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases)
{
    QStringList facts;
    facts.reserve(apps.size() * 4 + aliases.size() * 2);
    for (const LaunchpadAppInfo& app : apps)
        facts << app.id << app.name << app.bundleIdentifier.value_or(QString()) << app.appURL.toString() << app.searchNames.join(u'\n');
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        facts << it.key() << it.value();
    return facts;
}

} // namespace

void ApplicationDrawerView::libraryChanged()
{
    if (!m_environment.library)
        return;
    QMap<QString, QString> aliases;
    const ApplicationSearchAliases stored = m_settings->searchAliases();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        aliases.insert(it.key(), it.value());
    // Icon batches republish the catalogue many times; the index is built again only when what
    // it searches changed.
    QStringList facts = searchedFacts(m_environment.library->apps(), aliases);
    if (facts != m_indexedFacts) {
        m_indexedFacts = std::move(facts);
        const QPointer<ApplicationDrawerView> guarded(this);
        m_indexer->build(m_environment.library->apps(), aliases, [guarded](ApplicationSearchService::Index index) {
            if (!guarded)
                return;
            guarded->m_index = std::move(index);
            guarded->m_indexReady = true;
            guarded->rebuild();
        });
    }
    rebuild();
}

std::optional<LaunchpadAppInfo> ApplicationDrawerView::firstSearchResult() const
{
    for (const ApplicationDrawerSection& section : m_value.sections)
        if (section.role == ApplicationDrawerSection::Role::search && !section.apps.isEmpty())
            return section.apps.first();
    return std::nullopt;
}

QList<ApplicationDrawerSection> ApplicationDrawerView::buildSections() const
{
    QList<ApplicationDrawerSection> sections;
    const QList<LaunchpadAppInfo> apps = m_environment.library ? m_environment.library->apps() : QList<LaunchpadAppInfo>{};
    const QString query = m_search->text().trimmed();
    if (!query.isEmpty()) {
        ApplicationDrawerSection search;
        search.id = searchSectionID;
        search.title = QuaymarkL10n::string(QStringLiteral("application.section.search"), QStringLiteral("Results"));
        search.role = ApplicationDrawerSection::Role::search;
        // The index's entries as the library publishes them now (with the icons loaded since).
        QHash<QString, qsizetype> current;
        for (qsizetype i = 0; i < apps.size(); ++i)
            current.insert(apps[i].id, i);
        for (const LaunchpadAppInfo& found : m_index.search(query)) {
            const auto at = current.constFind(found.id);
            search.apps.append(at == current.constEnd() ? found : apps[*at]);
        }
        sections.append(search);
        return sections;
    }

    if (const QList<LaunchpadAppInfo> links = m_environment.linkApps ? m_environment.linkApps() : QList<LaunchpadAppInfo>{};
        !links.isEmpty()) {
        ApplicationDrawerSection pinned;
        pinned.id = pinnedSectionID;
        pinned.title = QuaymarkL10n::string(QStringLiteral("application.uncommonLinks"), QStringLiteral("Pinned"));
        pinned.role = ApplicationDrawerSection::Role::pinned;
        pinned.apps = links;
        sections.append(pinned);
    }

    QList<LaunchpadAppInfo> used;
    for (const LaunchpadAppInfo& app : apps)
        if (app.lastUsedAt)
            used.append(app);
    std::stable_sort(used.begin(), used.end(),
                     [](const LaunchpadAppInfo& a, const LaunchpadAppInfo& b) { return *a.lastUsedAt > *b.lastUsedAt; });
    if (!used.isEmpty()) {
        ApplicationDrawerSection recent;
        recent.id = recentSectionID;
        recent.title = QuaymarkL10n::string(QStringLiteral("application.section.recent"), QStringLiteral("Recently Used"));
        recent.role = ApplicationDrawerSection::Role::recent;
        recent.apps = used.mid(0, kRecentLimit);
        sections.append(recent);
    }

    ApplicationDrawerSection all;
    all.id = allSectionID;
    all.title = QuaymarkL10n::string(QStringLiteral("application.allApps"), QStringLiteral("All Apps"));
    all.role = ApplicationDrawerSection::Role::all;
    all.apps = apps;
    if (const std::optional<QStringList> saved = m_environment.savedAllAppsOrder ? m_environment.savedAllAppsOrder() : std::nullopt) {
        QList<LaunchpadOrder::Entry> entries;
        QHash<QString, LaunchpadAppInfo> byID;
        for (const LaunchpadAppInfo& app : apps) {
            entries.append({app.id, app.bundleIdentifier, app.appURL.toLocalFile(), app.name});
            byID.insert(app.id, app);
        }
        all.apps.clear();
        for (const QString& id : LaunchpadOrder::resolve(saved, entries))
            all.apps.append(byID.value(id));
    }
    sections.append(all);
    return sections;
}

ApplicationDrawerGridApp ApplicationDrawerView::gridApp(const LaunchpadAppInfo& app) const
{
    ApplicationDrawerGridApp cell;
    cell.app = app;
    if (m_running.contains(app.id))
        cell.lightState = RunningStatusLightState::running();
    cell.isLocked = m_locked.contains(app.id);
    cell.isNew = ApplicationDrawerNewAppPolicy::isNew(app, now());
    return cell;
}

bool ApplicationDrawerView::openApp(const LaunchpadAppInfo& app)
{
    if (!m_environment.open)
        return false;
    const QPointer<ApplicationDrawerView> guarded(this);
    m_environment.open(app, [guarded, app](bool opened) {
        if (opened && guarded && guarded->m_environment.recordLaunch)
            guarded->m_environment.recordLaunch(app);
    });
    return true;
}

void ApplicationDrawerView::rebuild()
{
    if (!m_scroll)
        return;
    m_running = m_environment.runningAppIDs ? m_environment.runningAppIDs() : QSet<QString>{};
    m_locked = m_environment.lockedAppIDs ? m_environment.lockedAppIDs() : QSet<QString>{};

    const double iconSize = std::clamp(m_settings->launchpadAppIconSize.value(), 48.0, 72.0);
    m_value.iconSize = iconSize;
    m_value.showsTitle = m_settings->launchpadAppShowsTitle.value();
    m_value.itemWidth = iconSize + kCellPadding;
    // A title under the icon takes its line and the gap above it inside the cell.
    ApplicationDrawerGridMetrics title;
    title.titleFontSize = m_value.titleFontSize;
    m_value.itemHeight = iconSize + kCellPadding + (m_value.showsTitle ? title.titleBlockHeight() + kTitleGap : 0);
    m_value.columnSpacing = kColumnSpacing;
    const double width = std::max(1.0, double(m_scroll->viewport()->width()));
    m_value.columnCount = std::max(1, int(std::floor((width + kColumnSpacing) / (m_value.itemWidth + kColumnSpacing))));
    m_value.gridWidth = m_value.columnCount * m_value.itemWidth + (m_value.columnCount - 1) * kColumnSpacing;
    m_value.isRecentExpanded = m_recentExpanded;
    m_value.sections = buildSections();

    m_value.gridApp = [this](const LaunchpadAppInfo& app) { return gridApp(app); };
    m_value.openApp = [this](const LaunchpadAppInfo& app) { return openApp(app); };
    m_value.tooltipText = [this](const LaunchpadAppInfo& app, const QString&) {
        return ApplicationDrawerTooltipTitlePolicy::title(app, std::nullopt, std::nullopt,
                                                          ApplicationDrawerTooltipTitlePolicy::interfacePrefersChinese());
    };
    m_value.makeMenu = [this](const LaunchpadAppInfo& app, const QString& sectionID) {
        return m_environment.appMenu ? m_environment.appMenu(app, sectionID) : ActionMenu{};
    };
    // The drawer's settings menu, also the blank area's: the icon size.
    m_value.hoverActions = m_environment.hoverActions;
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
    m_value.pinApp = m_environment.pinApp;
    m_value.dockTileApp = m_environment.dockTileApp;
    m_value.pinDockTile = m_environment.pinDockTile;
    m_value.commitPinnedOrder = m_environment.commitPinnedOrder;
    m_value.commitAllOrder = m_environment.commitAllOrder;
    m_value.toggleRecentExpansion = [this] {
        m_recentExpanded = !m_recentExpanded;
        rebuild();
    };
    m_value.update(*m_scroll);
}

} // namespace quaymark
