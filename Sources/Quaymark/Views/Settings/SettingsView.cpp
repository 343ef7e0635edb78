#include "Views/Settings/SettingsView.hpp"

#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromePageHeader.hpp"
#include "Support/Settings/SettingsChromeSidebar.hpp"
#include "Support/Settings/SettingsWindowTitleBar.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include "Foundation/Scheduler.hpp"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace quaymark {

struct SettingsView::Layout {
    SettingsChromeSidebar* sidebar = nullptr;
    QWidget* sidebarDivider = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
    QVBoxLayout* columnLayout = nullptr;
    QWidget* header = nullptr;
    QPointer<QMessageBox> alert;
    // The sheets and the view state each shows.
    QPointer<QDialog> permissionSheet;
    QString permissionSheetID;
    QPointer<QDialog> licenseSheet;
    QString licenseSheetID;
    SettingsCategory shownCategory = SettingsCategory::general;
    // The page host's rule held when the page was built.
    bool contentWanted = false;
    // Pages replaced and not yet deleted; they go with the view at the latest.
    QList<QPointer<QWidget>> leftPages;
};

// One reveal request of the central state: its page and anchor, and whether its two delayed
// scrolls are on their way.
struct SettingsView::RevealRequest {
    SettingsCategory category;
    QString anchor;
    std::function<bool()> isRequested;
    std::function<void()> clear;
    bool isScheduled = false;
};

namespace {

QWidget* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(orientation == Qt::Horizontal ? QStringLiteral("SettingsTitleDivider")
                                                      : QStringLiteral("SettingsSidebarDivider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QuaymarkSystemColors::separator().resolve());
    line->setPalette(palette);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

// The page column's ground: the theme's content background.
class SettingsPageGround final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QuaymarkThemeColors::contentBackground().resolve());
    }
};

// A sheet over the settings window: the content, closed by Escape like any dialog.
QDialog* makeSheet(QWidget* parent, QWidget* content, const QString& objectName)
{
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(objectName);
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(sheet);
    layout->addWidget(content);
    return sheet;
}

} // namespace

SettingsView::SettingsView(AppState& state, SettingsNavigationState& navigation, SettingsPageRegistry registry,
                           QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_navigation(navigation)
    , m_registry(std::move(registry))
    , m_layout(new Layout)
{
    setObjectName(QStringLiteral("SettingsView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* titleBar = new SettingsWindowTitleBar(this);
    titleBar->setCloseAction([this] {
        if (QWidget* top = window())
            top->close();
    });
    root->addWidget(titleBar);
    root->addWidget(divider(Qt::Horizontal, this));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);
    m_layout->sidebar = new SettingsChromeSidebar(selectedCategory(), this);
    body->addWidget(m_layout->sidebar);
    m_layout->sidebarDivider = divider(Qt::Vertical, this);
    body->addWidget(m_layout->sidebarDivider);
    m_layout->scroll = new QScrollArea(this);
    m_layout->scroll->setObjectName(QStringLiteral("SettingsPageScroll"));
    m_layout->scroll->setWidgetResizable(true);
    m_layout->scroll->setFrameShape(QFrame::NoFrame);
    body->addWidget(m_layout->scroll, 1);
    m_layout->shownCategory = selectedCategory();
    connect(m_layout->sidebar, &SettingsChromeSidebar::selectionChosen, this,
            [this](SettingsCategory category) { setSelectedCategory(category); });

    connect(&m_navigation, &SettingsNavigationState::selectedCategoryChanged, this, [this](SettingsCategory to) {
        const SettingsCategory from = m_layout->shownCategory;
        m_layout->shownCategory = to;
        rebuildPage();
        categoryDidChange(from, to);
    });
    observeSettings();
    connect(&m_state, &AppState::settingsChanged, this, &SettingsView::changed);
    connect(&m_state, &AppState::revealsAutoQuitHistoryChanged, this, [this] { scrollToAutoQuitHistoryIfRequested(); });
    connect(&m_state, &AppState::revealsBlockedPlayerSourcesChanged, this, [this] { scrollToBlockedPlayersIfRequested(); });
    if (const auto& flow = m_state.permissionFlow()) {
        connect(flow.get(), &PermissionFlowCoordinator::presentationChanged, this, [this] {
            updateChrome();
            Q_EMIT changed();
        });
    }
    // The feature switch turned elsewhere: the page's content comes or goes with it.
    connect(this, &SettingsView::changed, this, [this] {
        const SettingsCategory category = selectedCategory();
        if ((selectedFeatureIsEnabled() || category == SettingsCategory::browser) != m_layout->contentWanted)
            rebuildPage();
    });
    for (const auto& attach : m_registry.attachments)
        attach(*this);
    rebuildPage();
}

SettingsView::~SettingsView()
{
    for (const QPointer<QWidget>& left : m_layout->leftPages)
        delete left.data();
    delete m_autoQuitReveal;
    delete m_playerReveal;
    delete m_layout;
}

void SettingsView::observeSettings()
{
    SettingsViewSettings& s = m_settings;
    const auto own = [this](auto&... settings) { (settings.setOwner(this), ...); };
    own(s.launchpadAppShowsTitle, s.panelFontSize, s.theme, s.panelAnimationEnabled, s.panelAnimationStyle,
        s.centeredPanelAnimationEnabled, s.centeredPanelAnimationStyle, s.windowPreviewEnabled, s.browserTabPreviewEnabled,
        s.browserModuleEnabled, s.runningChildListDensity, s.launchpadAppIconSize, s.launchpadAppGridDensity,
        s.defaultAutoQuitChoice, s.defaultPlayerAppPath, s.menuBarBadgesEnabled, s.settingsDrawerShortcutEnabled,
        s.finderDrawerShortcutEnabled, s.applicationDrawerShortcutEnabled, s.launchpadGestureOpensApplicationDrawer,
        s.trackpadTopCenterOpensMainPanel, s.notchHoverOpensMainPanel, s.windowLayoutEnabled,
        s.windowLayoutRemembersPositions, s.windowLayoutShowsQuarters, s.networkAccessEnabled);
    // The 26 live in one store: one change of it is one changed(); the window-layout controller
    // hears of its two settings only when one of them moved.
    const auto windowLayout = [this] {
        return std::pair(m_settings.windowLayoutEnabled.value(), m_settings.windowLayoutRemembersPositions.value());
    };
    auto lastWindowLayout = std::make_shared<std::pair<bool, bool>>(windowLayout());
    s.theme.observe(this, [this, windowLayout, lastWindowLayout] {
        const auto now = windowLayout();
        if (now != *lastWindowLayout) {
            *lastWindowLayout = now;
            if (m_services.applyWindowLayoutSettings)
                m_services.applyWindowLayoutSettings();
        }
        Q_EMIT changed();
    });

    m_autoQuitReveal = new RevealRequest{SettingsCategory::advanced, autoQuitSectionAnchor,
                                         [this] { return m_state.revealsAutoQuitHistory(); },
                                         [this] { m_state.setRevealsAutoQuitHistory(false); }};
    m_playerReveal = new RevealRequest{SettingsCategory::dock, playerSectionAnchor,
                                       [this] { return m_state.revealsBlockedPlayerSources(); },
                                       [this] { m_state.setRevealsBlockedPlayerSources(false); }};
}

void SettingsView::updateLocal(const std::function<void(SettingsViewLocalState&)>& change)
{
    change(m_local);
    syncSheets();
    Q_EMIT changed();
}

SettingsCategory SettingsView::selectedCategory() const
{
    return m_navigation.selectedCategory();
}

void SettingsView::setSelectedCategory(SettingsCategory category)
{
    // The navigation's change rebuilds the page and runs the change's reactions.
    m_navigation.setSelectedCategory(category);
}

void SettingsView::categoryDidChange(SettingsCategory from, SettingsCategory to)
{
    // Leaving the Permissions page ends the flow it showed.
    if (from == SettingsCategory::permissions && to != SettingsCategory::permissions)
        if (const auto& flow = m_state.permissionFlow())
            flow->cancelPendingRequest();
    if ((to == SettingsCategory::general || to == SettingsCategory::advanced) && m_services.refreshDockAutoHide)
        m_services.refreshDockAutoHide();
    Q_EMIT selectedCategoryChanged(from, to);
    scrollToAutoQuitHistoryIfRequested();
    scrollToBlockedPlayersIfRequested();
}

bool SettingsView::isPermissionTaskMode() const
{
    return selectedCategory() == SettingsCategory::permissions && m_state.permissionFlow()
           && m_state.permissionFlow()->presentation().has_value();
}

std::optional<SettingsBinding<bool>> SettingsView::featureBinding(SettingsCategory category)
{
    if (category == SettingsCategory::dock)
        return SettingsBinding<bool>{[this] { return m_state.settings().showShortcuts || m_state.settings().showRunningApps; },
                                     [this](const bool& on) {
                                         settingsBinding(&AppSettings::showShortcuts).set(on);
                                         settingsBinding(&AppSettings::showRunningApps).set(on);
                                     }};
    if (category == SettingsCategory::browser)
        return SettingsBinding<bool>{[this] { return m_settings.browserModuleEnabled.value(); },
                                     [this](const bool& on) { m_settings.browserModuleEnabled.setValue(on); }};
    return std::nullopt;
}

bool SettingsView::selectedFeatureIsEnabled()
{
    const auto binding = featureBinding(selectedCategory());
    return !binding || binding->get();
}

QWidget* SettingsView::selectedPageContent() const
{
    return m_page;
}

QMessageBox* SettingsView::presentAlert(const QString& title, const QString& message,
                                        std::vector<SettingsAlertButton> buttons, std::function<void()> dismissed,
                                        const QWidget* inFrontOf)
{
    if (QMessageBox* shown = m_layout->alert)
        shown->done(QMessageBox::Cancel);
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title.isEmpty() ? message : title);
    if (!title.isEmpty())
        box->setInformativeText(message);
    auto actions = std::make_shared<QHash<QAbstractButton*, std::function<void()>>>();
    bool hasDefault = false;
    for (SettingsAlertButton& button : buttons) {
        const auto role = button.role == SettingsAlertButton::Role::cancel ? QMessageBox::RejectRole
                          : button.role == SettingsAlertButton::Role::destructive ? QMessageBox::DestructiveRole
                                                                                    : QMessageBox::AcceptRole;
        QPushButton* made = box->addButton(button.title, role);
        actions->insert(made, std::move(button.action));
        if (button.role == SettingsAlertButton::Role::cancel)
            box->setEscapeButton(made);
        else if (!hasDefault) {
            box->setDefaultButton(made);
            hasDefault = true;
        }
    }
    // The action of the chosen button, then the dismissal, once, whichever way the alert closes.
    connect(box, &QDialog::finished, this, [this, box, actions, dismissed = std::move(dismissed)] {
        if (m_layout->alert == box)
            m_layout->alert = nullptr;
        const auto action = actions->value(box->clickedButton());
        actions->clear();
        box->deleteLater();
        if (action)
            action();
        if (dismissed)
            dismissed();
    }, Qt::SingleShotConnection);
    box->setWindowModality(Qt::WindowModal);
    if (inFrontOf && inFrontOf->isVisible())
        QuaymarkWindowStyle::keepInFrontOf(box, inFrontOf);
    m_layout->alert = box;
    box->open();
    return box;
}

QMessageBox* SettingsView::presentedAlert() const
{
    return m_layout->alert;
}

bool SettingsView::scrollToAnchor(const QString& objectName)
{
    if (!m_page || !m_layout->column)
        return false;
    auto* anchor = m_page->objectName() == objectName ? m_page : m_page->findChild<QWidget*>(objectName);
    if (!anchor)
        return false;
    // The column's layout places the page before it first shows.
    if (QLayout* layout = m_layout->column->layout())
        layout->activate();
    const QPoint inColumn = anchor->mapTo(m_layout->column, QPoint(0, 0));
    m_layout->scroll->verticalScrollBar()->setValue(inColumn.y());
    return true;
}

void SettingsView::updateChrome()
{
    const bool taskMode = isPermissionTaskMode();
    m_layout->sidebar->setSelection(selectedCategory());
    m_layout->sidebar->setVisible(!taskMode);
    m_layout->sidebarDivider->setVisible(!taskMode);
}

void SettingsView::rebuildPage()
{
    const SettingsCategory category = selectedCategory();
    updateChrome();
    auto* ground = new SettingsPageGround;
    ground->setObjectName(QStringLiteral("SettingsPageGround"));
    auto* groundLayout = new QHBoxLayout(ground);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(ground);
    column->setObjectName(QStringLiteral("SettingsPageColumn"));
    auto* layout = new QVBoxLayout(column);
    const bool browser = category == SettingsCategory::browser;
    layout->setContentsMargins(34, browser ? 34 : 26, 34, 26);
    layout->setSpacing(browser ? 34 : 26);
    if (const auto header = m_registry.headers.value(category)) {
        // Permissions: a column with 12 points between; Browser: a row with 18, top-aligned, whose
        // header spans it (its switch at the trailing end).
        auto* holder = new QWidget(column);
        QBoxLayout* holderLayout = category == SettingsCategory::browser ? static_cast<QBoxLayout*>(new QHBoxLayout(holder))
                                                                         : new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->setSpacing(category == SettingsCategory::browser ? 18 : 12);
        if (QWidget* made = header(*this))
            holderLayout->addWidget(made, 0, browser ? Qt::Alignment(Qt::AlignTop) : Qt::AlignTop | Qt::AlignLeft);
        m_layout->header = holder;
    } else {
        const auto binding = featureBinding(category);
        auto* standard = new SettingsChromePageHeader(category, binding ? std::optional<bool>(binding->get()) : std::nullopt);
        if (binding) {
            // The page follows through changed().
            connect(standard, &SettingsChromePageHeader::featureEnabledEdited, this, [this, category](bool on) {
                if (auto b = featureBinding(category))
                    b->set(on);
            });
            connect(this, &SettingsView::changed, standard, [this, standard, category] {
                if (auto b = featureBinding(category))
                    standard->setFeatureEnabled(b->get());
            });
        }
        m_layout->header = standard;
    }
    m_layout->header->setObjectName(QStringLiteral("SettingsPageHeader"));
    layout->addWidget(m_layout->header);
    m_page = nullptr;
    m_layout->contentWanted = selectedFeatureIsEnabled() || browser;
    if (m_layout->contentWanted)
        if (const auto builder = m_registry.pages.value(category)) {
            m_page = builder(*this);
            if (m_page) {
                // Advanced stacks its sections 48 points apart, Credits 32.
                if (auto* pageLayout = qobject_cast<QBoxLayout*>(m_page->layout())) {
                    if (category == SettingsCategory::advanced)
                        pageLayout->setSpacing(48);
                    else if (category == SettingsCategory::acknowledgements)
                        pageLayout->setSpacing(32);
                }
                layout->addWidget(m_page);
            }
        }
    layout->addStretch(1);
    column->setMaximumWidth(760 + 2 * 34);
    // As wide as the room allows up to its maximum, then leading: the rest stays empty.
    groundLayout->addWidget(column, 1);
    groundLayout->addStretch(0);
    m_layout->column = column;
    m_layout->columnLayout = layout;
    // The page left may be the sender of what rebuilds it: it goes once the event is handled.
    if (QWidget* left = m_layout->scroll->takeWidget()) {
        left->hide();
        left->setParent(nullptr);
        left->deleteLater();
        m_layout->leftPages.removeAll(nullptr);
        m_layout->leftPages.append(left);
    }
    m_layout->scroll->setWidget(ground);
    Q_EMIT pageShown(category);
}

QuaymarkConfigurationStore& SettingsView::mirrorStore() const
{
    if (m_services.configuration)
        return *m_services.configuration;
    if (QuaymarkConfigurationStore* store = QuaymarkConfigurationStoreEnvironment::find(this))
        return *store;
    return QuaymarkConfigurationStore::shared();
}

void SettingsView::after(int milliseconds, std::function<void()> work)
{
    if (m_services.scheduler)
        m_services.scheduler->after(std::chrono::milliseconds(milliseconds), this, std::move(work));
    else
        QTimer::singleShot(milliseconds, this, std::move(work));
}

void SettingsView::scrollIfRequested(RevealRequest& request)
{
    if (!request.isRequested() || selectedCategory() != request.category || request.isScheduled)
        return;
    request.isScheduled = true;
    RevealRequest* held = &request;
    after(150, [this, held] {
        if (selectedCategory() == held->category)
            scrollToAnchor(held->anchor);
    });
    after(500, [this, held] {
        held->isScheduled = false;
        // Cleared only once it scrolled on its own page; otherwise it waits for that page.
        if (held->isRequested() && selectedCategory() == held->category && scrollToAnchor(held->anchor))
            held->clear();
    });
}

void SettingsView::scrollToAutoQuitHistoryIfRequested()
{
    scrollIfRequested(*m_autoQuitReveal);
}

void SettingsView::scrollToBlockedPlayersIfRequested()
{
    scrollIfRequested(*m_playerReveal);
}

void SettingsView::syncSheets()
{
    const auto sync = [this](QPointer<QDialog>& sheet, QString& shownID, const std::optional<QString>& wanted,
                             const auto& builder, const QString& name, auto clear) {
        if (sheet && (!wanted || *wanted != shownID)) {
            QPointer<QDialog> closing = sheet;
            sheet = nullptr;
            closing->done(QDialog::Rejected);
        }
        if (!wanted || sheet || !builder)
            return;
        QWidget* content = builder(*this, *wanted);
        if (!content)
            return;
        QDialog* made = makeSheet(this, content, name);
        sheet = made;
        shownID = *wanted;
        // Dismissed by the user: the view state lets go of it.
        connect(made, &QDialog::finished, this, [this, made, &sheet, clear] {
            made->deleteLater();
            if (sheet != made)
                return;
            sheet = nullptr;
            updateLocal(clear);
        });
        made->open();
    };
    sync(m_layout->permissionSheet, m_layout->permissionSheetID, m_local.selectedPermissionDetails,
         m_registry.permissionDetailsSheet, QStringLiteral("PermissionDetailsSheet"),
         [](SettingsViewLocalState& local) { local.selectedPermissionDetails.reset(); });
    sync(m_layout->licenseSheet, m_layout->licenseSheetID, m_local.selectedOpenSourceLicense,
         m_registry.openSourceLicenseSheet, QStringLiteral("OpenSourceLicenseSheet"),
         [](SettingsViewLocalState& local) { local.selectedOpenSourceLicense.reset(); });
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    refreshLaunchAtLoginState();
    if (m_services.refreshDockAutoHide)
        m_services.refreshDockAutoHide();
    // The permission helpers read the statuses again.
    Q_EMIT shown();
    syncDrawerShortcutsWithCheckboxes();
    if (m_services.checkBackgroundActivityHealth) {
        QPointer<SettingsView> view(this);
        m_services.checkBackgroundActivityHealth([view] {
            if (view)
                Q_EMIT view->backgroundActivityHealthChecked();
        });
    }
    // The page column appeared.
    scrollToAutoQuitHistoryIfRequested();
    scrollToBlockedPlayersIfRequested();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        Q_EMIT hidden();
}

void SettingsView::noteProgramBecameActive()
{
    Q_EMIT programBecameActive();
    const SettingsCategory category = selectedCategory();
    if ((category == SettingsCategory::general || category == SettingsCategory::advanced) && m_services.refreshDockAutoHide)
        m_services.refreshDockAutoHide();
    if (category == SettingsCategory::general)
        refreshLaunchAtLoginState();
}

void SettingsView::noteApplicationLaunchedOrActivated(const QString& bundleIdentifier)
{
    if (selectedCategory() != SettingsCategory::permissions || bundleIdentifier.isEmpty())
        return;
    Q_EMIT applicationLaunchedOrActivated(bundleIdentifier);
}

} // namespace quaymark
