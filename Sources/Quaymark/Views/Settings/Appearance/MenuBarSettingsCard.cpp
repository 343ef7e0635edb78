#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quaymark {

MenuBarSettingsActions::MenuBarSettingsActions(SettingsView& view, Services services)
    : QObject(&view), m_services(std::move(services))
{
    setObjectName(QStringLiteral("menuBarSettingsActions"));
}

MenuBarSettingsActions* MenuBarSettingsActions::of(const SettingsView& view)
{
    return view.findChild<MenuBarSettingsActions*>(QString(), Qt::FindDirectChildrenOnly);
}

void MenuBarSettingsActions::openMenuBarSettings() const
{
    if (m_services.openMenuBarSettings)
        m_services.openMenuBarSettings();
}

bool MenuBarSettingsActions::handleLink(const QUrl& url) const
{
    if (!url.scheme().isEmpty() && url.scheme() == linkScheme) {
        openMenuBarSettings();
        return true;
    }
    if (m_services.openOtherLink)
        m_services.openOtherLink(url);
    else
        QDesktopServices::openUrl(url);
    return false;
}

SettingsBinding<bool> menuBarBadgesEnabledBinding(SettingsView& view)
{
    return {[&view] { return view.settings().menuBarBadgesEnabled.value(); },
            [&view](const bool& on) {
                view.settings().menuBarBadgesEnabled.setValue(on);
                if (!on)
                    return;
                AppState& state = view.state();
                state.refreshFullDiskAccessInBackgroundIfNeeded();
                NotificationBadgeService* badges = state.badgeService();
                if (!badges)
                    return;
                badges->refresh(state.fullDiskAccessSnapshot(), [weak = QPointer<AppState>(&state)] {
                    if (weak)
                        weak->applyMenuBarBadgeCounts();
                });
            }};
}

QString menuBarHintHtml()
{
    const QString prefix = QuaymarkL10n::string(QStringLiteral("settings.badges.hint.prefix"), QStringLiteral("Use "));
    const QString link = QuaymarkL10n::string(QStringLiteral("settings.badges.hint.link"), QStringLiteral("Hide Other App Icons"));
    const QString suffix =
        QuaymarkL10n::string(QStringLiteral("settings.badges.hint.suffix"), QStringLiteral(" to save menu bar space"));
    const QString colour = QuaymarkThemeColors::accentLink().resolve().name(QColor::HexRgb);
    // Spaces at the runs' ends are kept as they are.
    const auto text = [](const QString& run) { return run.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")); };
    return QStringLiteral("%1<a href=\"%2\" style=\"color:%3; text-decoration:none\">%4</a>%5")
        .arg(text(prefix), MenuBarSettingsActions::linkAddress, colour, text(link), text(suffix));
}

MenuBarSettingsRow::MenuBarSettingsRow(SettingsView& view, bool previewBelow, QWidget* parent)
    : QWidget(parent), m_previewBelow(previewBelow)
{
    setObjectName(previewBelow ? QStringLiteral("menuBarRowPreviewBelow") : QStringLiteral("menuBarRowPreviewBeside"));
    const QString title =
        QuaymarkL10n::string(QStringLiteral("settings.badges.combine"), QStringLiteral("Combine App Notifications"));
    const MenuBarSettingsActions* actions = MenuBarSettingsActions::of(view);
    const SettingsMenuBarBadgePreview::IconResolver icons = actions ? actions->services().icons : nullptr;
    SettingsBinding<bool> binding = menuBarBadgesEnabledBinding(view);

    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(12);
    m_hint = new QLabel(detail);
    m_hint->setTextFormat(Qt::RichText);
    m_hint->setOpenExternalLinks(false);
    m_hint->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_hint->setWordWrap(previewBelow);
    QuaymarkThemeBinding::setColor(m_hint, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
    QuaymarkThemeBinding::follow(m_hint, [hint = m_hint] { hint->setText(menuBarHintHtml()); });
    QPointer<SettingsView> weakView(&view);
    connect(m_hint, &QLabel::linkActivated, this, [weakView](const QString& link) {
        if (!weakView)
            return;
        if (const MenuBarSettingsActions* owner = MenuBarSettingsActions::of(*weakView))
            owner->handleLink(QUrl(link));
        else if (QUrl(link).scheme() != MenuBarSettingsActions::linkScheme)
            QDesktopServices::openUrl(QUrl(link));
    });
    detailLayout->addWidget(m_hint);
    // The hint's link opens the desktop's menu-bar settings: none to open, no hint.
    if (!actions || !actions->services().openMenuBarSettings)
        m_hint->hide();

    m_preview = new SettingsMenuBarBadgePreview(view.state().runningApps(), binding.get(), icons);
    if (previewBelow) {
        auto* scroll = new QScrollArea(detail);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(34);
        scroll->setWidget(m_preview);
        scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        scroll->viewport()->setAutoFillBackground(false);
        detailLayout->addWidget(scroll);
    }

    auto* accessory = new QWidget;
    auto* accessoryLayout = new QHBoxLayout(accessory);
    accessoryLayout->setContentsMargins(0, 0, 0, 0);
    accessoryLayout->setSpacing(14);
    if (!previewBelow)
        accessoryLayout->addWidget(m_preview, 0, Qt::AlignVCenter);
    m_toggle = new SettingsDesignToggle(title, accessory);
    m_toggle->setOn(binding.get());
    accessoryLayout->addWidget(m_toggle, 0, Qt::AlignVCenter);

    m_row = new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("bell.badge")), title, false,
                                  SettingsChromeRowAlignment::center, detail, accessory, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);

    connect(m_toggle, &SettingsDesignToggle::toggled, this, [binding](bool on) { binding.set(on); });
    const auto refresh = [this, binding, &view] {
        const bool on = binding.get();
        m_toggle->setOn(on);
        m_preview->setShowsAppBadges(on);
        m_preview->setApps(view.state().runningApps());
    };
    connect(&view, &SettingsView::changed, this, refresh);
    view.settings().menuBarBadgesEnabled.observe(this, refresh);
    connect(&view.state(), &AppState::runningAppsChanged, this, refresh);
}

MenuBarSettingsCard::MenuBarSettingsCard(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_card(new SettingsChromeCard(this))
    , m_beside(new MenuBarSettingsRow(view, false))
    , m_below(new MenuBarSettingsRow(view, true))
{
    setObjectName(QStringLiteral("menuBarCard"));
    m_card->addRow(m_beside);
    m_card->addRow(m_below);
    m_below->hide();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

MenuBarSettingsRow* MenuBarSettingsCard::rowFor(int width) const
{
    return m_beside->sizeHint().width() <= width ? m_beside : m_below;
}

MenuBarSettingsRow* MenuBarSettingsCard::shownRow() const
{
    return m_beside->isVisibleTo(m_card) ? m_beside : m_below;
}

QSize MenuBarSettingsCard::sizeHint() const
{
    return m_beside->sizeHint();
}

QSize MenuBarSettingsCard::minimumSizeHint() const
{
    return {m_below->minimumSizeHint().width(), m_below->minimumSizeHint().height()};
}

int MenuBarSettingsCard::heightForWidth(int width) const
{
    const MenuBarSettingsRow* row = rowFor(width);
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

void MenuBarSettingsCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    MenuBarSettingsRow* chosen = rowFor(width());
    MenuBarSettingsRow* other = chosen == m_beside ? m_below : m_beside;
    const bool swapped = !chosen->isVisibleTo(m_card);
    other->hide();
    chosen->show();
    m_card->setGeometry(rect());
    if (swapped)
        updateGeometry();
}

QWidget* menuBarCard(SettingsView& view)
{
    return new MenuBarSettingsCard(view);
}

} // namespace quaymark
