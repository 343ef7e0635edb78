#include "Views/Settings/Credits/CreditsPage.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/Dock/SettingsDetailLabel.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QLabel* creditsDetail(const QString& text)
{
    auto* label = new SettingsDetailLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString creditsColorCss(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

} // namespace

QList<CreditsReference> CreditsPage::references()
{
    // On the user's own desktop the row names no vendor's system or logo.
    const bool own = QuaymarkDesktopWords::isOwnDesktop();
    return {
        {own ? QStringLiteral("dock.rectangle") : QStringLiteral("apple.logo"),
         QuaymarkDesktopWords::text(QStringLiteral("settings.credits.macos.title"), QStringLiteral("macOS Dock, Finder, and Launchpad"),
                                    QStringLiteral("The Docks, File Managers and Launchers of Desktop Systems")),
         QuaymarkL10n::string(QStringLiteral("settings.credits.macos.description"),
                              QStringLiteral("Quaymark combines and extends familiar system features to help you work faster")),
         std::nullopt},
    };
}

CreditsPage::CreditsPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("settings.page.acknowledgements"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);

    auto* dependencies = new SettingsChromeCard;
    const QList<OpenSourceLicense>& licenses = OpenSourceLicense::all();
    for (qsizetype i = 0; i < licenses.size(); ++i) {
        SettingsChromeRow* row = openSourceAcknowledgementRow(licenses[i], i + 1 < licenses.size());
        m_dependencyRows.append(row);
        dependencies->addRow(row);
    }
    auto* first = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.credits.dependencies"), QStringLiteral("Open Source Dependencies")),
        std::nullopt, std::nullopt, dependencies);
    first->setObjectName(dependenciesSectionID);
    layout->addWidget(first);

    auto* inspirations = new SettingsChromeCard;
    const QList<CreditsReference>& rows = references();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SettingsChromeRow* row = acknowledgementRow(rows[i].icon, rows[i].title, rows[i].description, rows[i].link,
                                                    i + 1 < rows.size());
        m_referenceRows.append(row);
        inspirations->addRow(row);
    }
    auto* second = new SettingsChromeSection(
        QuaymarkL10n::string(QStringLiteral("settings.credits.references"), QStringLiteral("Products That Inspired Quaymark")),
        std::nullopt, std::nullopt, inspirations);
    second->setObjectName(referencesSectionID);
    layout->addWidget(second);
}

QAbstractButton* CreditsPage::licenseCapsule(const QString& licenseID) const
{
    return findChild<QAbstractButton*>(QStringLiteral("license.capsule.") + licenseID);
}

SettingsChromeRow* CreditsPage::acknowledgementRow(const QString& icon, const QString& title, const QString& description,
                                                   const std::optional<QString>& url, bool showsDivider)
{
    QWidget* accessory = nullptr;
    const QUrl link = url ? QUrl(*url, QUrl::StrictMode) : QUrl();
    if (url && link.isValid() && !link.scheme().isEmpty()) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("credits.link"));
        button->setAutoRaise(true);
        button->setIcon(QIcon(QuaymarkIcons::pixmap(QStringLiteral("arrow.up.right.square"), 14,
                                                    QuaymarkThemeColors::secondaryText().resolve(), 2.0)));
        const QString tip = QuaymarkL10n::string(QStringLiteral("common.openProjectPage"), QStringLiteral("Open Project Page"));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        QObject::connect(button, &QToolButton::clicked, button, [link] { QDesktopServices::openUrl(link); });
        accessory = button;
    }
    return new SettingsChromeRow(SettingsChromeIcon::system(icon), title, showsDivider, SettingsChromeRowAlignment::center,
                                 creditsDetail(description), accessory);
}

SettingsChromeRow* CreditsPage::openSourceAcknowledgementRow(const OpenSourceLicense& license, bool showsDivider)
{
    auto* capsule = new QToolButton;
    capsule->setObjectName(QStringLiteral("license.capsule.") + license.id);
    capsule->setFocusPolicy(Qt::NoFocus);
    capsule->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    capsule->setLayoutDirection(Qt::RightToLeft); // the arrow after the name
    capsule->setText(license.licenseName);
    const QColor accent = QuaymarkThemeColors::accentLink().resolve();
    capsule->setIcon(QIcon(QuaymarkIcons::pixmap(QStringLiteral("arrow.up.right.square"), 11, accent, 2.0)));
    capsule->setIconSize(QSize(11, 11));
    QColor fill = accent;
    fill.setAlphaF(0.10);
    capsule->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 10px;"
                                          " padding: 3px 9px; font-weight: 600; font-size: 11px; }")
                               .arg(creditsColorCss(accent), creditsColorCss(fill)));
    capsule->setCursor(Qt::PointingHandCursor);
    const QString tip = QuaymarkL10n::string(QStringLiteral("common.openLicense"), QStringLiteral("Open License"));
    capsule->setToolTip(tip);
    capsule->setAccessibleName(tip);
    connect(capsule, &QToolButton::clicked, this, [this, id = license.id] {
        m_view.updateLocal([id](SettingsViewLocalState& local) { local.selectedOpenSourceLicense = id; });
    });
    return new SettingsChromeRow(SettingsChromeIcon::system(license.rowIcon), license.title, showsDivider,
                                 SettingsChromeRowAlignment::center, creditsDetail(license.description), capsule);
}

} // namespace quaymark
