#include "Views/Settings/SettingsView.hpp"

#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromePageHeader.hpp"
#include "Support/Settings/SettingsChromeSidebar.hpp"
#include "Support/Settings/SettingsWindowTitleBar.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace quaymark {

struct SettingsView::Layout {
    SettingsChromeSidebar* sidebar = nullptr;
    QWidget* sidebarDivider = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
    QVBoxLayout* columnLayout = nullptr;
    QWidget* header = nullptr;
    QPointer<QMessageBox> alert;
};

SettingsView::SettingsView(AppState& state, SettingsNavigationState& navigation, SettingsPageRegistry registry,
                           QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_navigation(navigation)
    , m_registry(std::move(registry))
    , m_layout(new Layout)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new SettingsWindowTitleBar(this));
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);
    m_layout->sidebar = new SettingsChromeSidebar(selectedCategory(), this);
    body->addWidget(m_layout->sidebar);
    m_layout->scroll = new QScrollArea(this);
    m_layout->scroll->setWidgetResizable(true);
    m_layout->scroll->setFrameShape(QFrame::NoFrame);
    body->addWidget(m_layout->scroll, 1);
    connect(m_layout->sidebar, &SettingsChromeSidebar::selectionChosen, this,
            [this](SettingsCategory category) { setSelectedCategory(category); });

    connect(&m_navigation, &SettingsNavigationState::selectedCategoryChanged, this, [this](SettingsCategory to) {
        static_cast<void>(to);
        rebuildPage();
    });
    m_settings.theme.observe(this, [this] { Q_EMIT changed(); });
    connect(&m_state, &AppState::settingsChanged, this, &SettingsView::changed);
    if (m_state.permissionFlow())
        connect(m_state.permissionFlow().get(), &PermissionFlowCoordinator::presentationChanged, this, [this] {
            rebuildPage();
            Q_EMIT changed();
        });
    for (const auto& attach : m_registry.attachments)
        attach(*this);
    rebuildPage();
}

SettingsView::~SettingsView()
{
    delete m_layout;
}

void SettingsView::updateLocal(const std::function<void(SettingsViewLocalState&)>& change)
{
    change(m_local);
    Q_EMIT changed();
}

SettingsCategory SettingsView::selectedCategory() const
{
    return m_navigation.selectedCategory();
}

void SettingsView::setSelectedCategory(SettingsCategory category)
{
    const SettingsCategory from = selectedCategory();
    if (from == category)
        return;
    m_navigation.setSelectedCategory(category);
    Q_EMIT selectedCategoryChanged(from, category);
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
                                        std::vector<SettingsAlertButton> buttons, std::function<void()> dismissed)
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
    if (!m_page)
        return false;
    auto* anchor = m_page->findChild<QWidget*>(objectName);
    if (!anchor)
        return false;
    const QPoint inColumn = anchor->mapTo(m_layout->column, QPoint(0, 0));
    m_layout->scroll->verticalScrollBar()->setValue(inColumn.y());
    return true;
}

void SettingsView::rebuildPage()
{
    const SettingsCategory category = selectedCategory();
    m_layout->sidebar->setSelection(category);
    m_layout->sidebar->setVisible(!isPermissionTaskMode());
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    const bool browser = category == SettingsCategory::browser;
    layout->setContentsMargins(34, browser ? 34 : 26, 34, 26);
    layout->setSpacing(browser ? 34 : 26);
    if (const auto header = m_registry.headers.value(category))
        m_layout->header = header(*this);
    else {
        const auto binding = featureBinding(category);
        auto* standard = new SettingsChromePageHeader(category, binding ? std::optional<bool>(binding->get()) : std::nullopt);
        if (binding)
            connect(standard, &SettingsChromePageHeader::featureEnabledEdited, this, [this, category](bool on) {
                if (auto b = featureBinding(category))
                    b->set(on);
                rebuildPage();
            });
        m_layout->header = standard;
    }
    layout->addWidget(m_layout->header);
    m_page = nullptr;
    if (selectedFeatureIsEnabled() || browser)
        if (const auto builder = m_registry.pages.value(category)) {
            m_page = builder(*this);
            layout->addWidget(m_page);
        }
    layout->addStretch(1);
    column->setMaximumWidth(760 + 68);
    m_layout->column = column;
    m_layout->columnLayout = layout;
    m_layout->scroll->setWidget(column);
    Q_EMIT pageShown(category);
}

void SettingsView::updateSetting(const std::function<void(AppSettings&)>& change)
{
    AppSettings copy = m_state.settings();
    change(copy);
    m_state.setSettings(std::move(copy));
}

SettingsBinding<double> SettingsView::panelWidthBinding()
{
    return {[this] {
                const AppSettings& s = m_state.settings();
                if (isCentered(s.displayPosition))
                    return s.centeredPanelWidth.value_or(AppSettings::defaultCenteredPanelWidth);
                return s.panelWidth;
            },
            [this](const double& width) {
                const double clamped = std::clamp(width, 240.0, 620.0);
                updateSetting([clamped](AppSettings& s) {
                    if (isCentered(s.displayPosition))
                        s.centeredPanelWidth = clamped;
                    else
                        s.panelWidth = clamped;
                });
            }};
}

SettingsBinding<AutoQuitChoice> SettingsView::defaultAutoQuitChoiceBinding()
{
    return {[this] { return m_state.defaultAutoQuitChoice(); },
            [this](const AutoQuitChoice& choice) {
                m_settings.defaultAutoQuitChoice.setValue(static_cast<qint64>(choice));
                m_state.setDefaultAutoQuitChoice(choice);
            }};
}

SettingsBinding<bool> SettingsView::launchAtLoginBinding()
{
    return {[this] { return m_local.launchAtLoginEnabled; }, [](const bool&) {}};
}

void SettingsView::refreshLaunchAtLoginState() {}

void SettingsView::showLoginItemsApproval() {}

SettingsBinding<bool> SettingsView::drawerShortcutBinding(DrawerShortcutKind kind)
{
    static_cast<void>(kind);
    return {[] { return true; }, [](const bool&) {}};
}

void SettingsView::updateDrawerShortcut(DrawerShortcutKind, bool) {}

void SettingsView::syncDrawerShortcutsWithCheckboxes() {}

const QHash<QString, QImage>& SettingsView::drawerIcons()
{
    static const QHash<QString, QImage> icons;
    return icons;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Q_EMIT shown();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT hidden();
}

} // namespace quaymark
