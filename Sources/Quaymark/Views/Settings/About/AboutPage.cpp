#include "Views/Settings/About/AboutPage.hpp"

#include "Localization/DesktopSessionWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/QuaymarkUpdateService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/InstalledPages.hpp"
#include "Support/Widgets/ServiceTermsView.hpp"
#include "Support/Widgets/WrappedLabel.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quaymark {

namespace {

QLabel* secondaryLabel(const QString& text, int pointSize = 0)
{
    auto* label = new WrappedLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QuaymarkSystemColors::secondaryLabel().resolve());
    label->setPalette(palette);
    if (pointSize > 0)
        label->setFont(QuaymarkFont::system(pointSize));
    return label;
}

} // namespace

AboutPage::AboutPage(SettingsView& view, AboutPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_services(std::move(services))
{
    auto* card = new SettingsChromeCard;
    m_programRow = makeProgramRow();
    m_helpRow = makeHelpRow();
    m_privacyRow = makePrivacyRow();
    card->addRow(m_programRow);
    card->addRow(m_helpRow);
    card->addRow(m_privacyRow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SettingsChromeSection(std::nullopt, std::nullopt, std::nullopt, card));

    if (m_services.updates)
        connect(m_services.updates, &QuaymarkUpdateService::stateChanged, this, &AboutPage::refreshUpdateButton);
    connect(&view, &SettingsView::changed, this, &AboutPage::refreshTermsSheet);
    refreshUpdateButton();
    refreshTermsSheet();
}

ServiceTermsView* AboutPage::termsSheet() const
{
    return m_sheet.data();
}

QString AboutPage::copyright()
{
    return QuaymarkL10n::string("about.copyright", "Copyright © 2026 Quaymark. All rights reserved.");
}

SettingsChromeRow* AboutPage::makeProgramRow()
{
    auto* detail = new QWidget;
    auto* lines = new QVBoxLayout(detail);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    m_version = secondaryLabel(m_services.bundle.appVersionText());
    m_version->setObjectName(QStringLiteral("settings.about.version"));
    lines->addWidget(m_version);
    // A build without an update feed offers no check that could only fail: it says where its
    // updates come from.
    const bool checks = m_services.updates && m_services.updates->offersChecks();
    QLabel* updates = checks ? secondaryLabel(QuaymarkL10n::string("about.update.manualOnly",
                                                                   "Doesn't connect automatically; click Check for Updates manually"),
                                              12)
                             : secondaryLabel(QuaymarkL10n::string("about.update.fromPackages",
                                                                   "Updates come with your system's packages"),
                                              12);
    updates->setObjectName(QStringLiteral("settings.about.updates"));
    lines->addWidget(updates);
    lines->addWidget(secondaryLabel(copyright()));
    // Which desktop the program sees, and why.
    if (const QString desktop = QuaymarkDesktopWords::desktopNote(); !desktop.isEmpty()) {
        QLabel* chosen = secondaryLabel(desktop, 11);
        chosen->setObjectName(QStringLiteral("settings.about.desktop"));
        chosen->setWordWrap(true);
        lines->addWidget(chosen);
    }
    // Where the trackpad gestures come from, or why none come.
    if (const QString trackpad = QuaymarkDesktopWords::trackpadNote(); !trackpad.isEmpty()) {
        QLabel* gestures = secondaryLabel(trackpad, 11);
        gestures->setObjectName(QStringLiteral("settings.about.trackpad"));
        gestures->setWordWrap(true);
        lines->addWidget(gestures);
    }

    const QIcon icon = QApplication::windowIcon();
    const auto iconImage = SettingsChromeIcon::plainImage(icon.isNull() ? std::nullopt : std::optional(icon));
    if (!checks)
        return new SettingsChromeRow(iconImage, QStringLiteral("Quaymark"), true, SettingsChromeRowAlignment::center, detail, nullptr);
    auto* accessory = new QWidget;
    auto* stack = new QVBoxLayout(accessory);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    m_updateButton = new SettingsDesignSecondaryButton(QuaymarkL10n::string("about.update.check", "Check for Updates"));
    m_updateButton->setFocusPolicy(Qt::NoFocus);
    m_updateButton->setMinimumWidth(m_updateButton->sizeHint().width());
    m_progress = new QProgressBar(m_updateButton);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(40, 6);
    m_progress->hide();
    connect(m_updateButton, &SettingsDesignSecondaryButton::clicked, this, [this] {
        if (m_services.updates)
            m_services.updates->checkForUpdates();
        refreshUpdateButton();
    });
    stack->addWidget(m_updateButton, 0, Qt::AlignRight);
    m_officialOnly = secondaryLabel(QuaymarkL10n::string("about.update.officialOnly", "Official builds only"), 11);
    m_officialOnly->setWordWrap(false);
    m_officialOnly->setAlignment(Qt::AlignRight);
    m_officialOnly->setVisible(!m_services.bundle.isOfficialDistribution());
    stack->addWidget(m_officialOnly, 0, Qt::AlignRight);

    return new SettingsChromeRow(iconImage, QStringLiteral("Quaymark"), true, SettingsChromeRowAlignment::center, detail, accessory);
}

SettingsChromeRow* AboutPage::makeHelpRow()
{
    auto* accessory = new QWidget;
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (InstalledPages::hasSomethingBehind(m_services.helpURL)) {
        m_help = new SettingsDesignSecondaryButton(QuaymarkL10n::string("about.openHelp", "Open Help"));
        m_help->setFocusPolicy(Qt::NoFocus);
        connect(m_help, &SettingsDesignSecondaryButton::clicked, this, [this] {
            if (m_services.openURL)
                m_services.openURL(m_services.helpURL);
            else
                QDesktopServices::openUrl(m_services.helpURL);
        });
        row->addWidget(m_help);
    }
    // The contact button's place.
    m_contactSlot = new QWidget;
    m_contactSlot->setObjectName(QStringLiteral("settings.about.contact"));
    auto* slot = new QHBoxLayout(m_contactSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    if (m_services.makeContactButton)
        if (QWidget* contact = m_services.makeContactButton())
            slot->addWidget(contact);
    m_contactSlot->setVisible(slot->count() > 0);
    row->addWidget(m_contactSlot);
    return new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("questionmark.circle")),
                                 QuaymarkL10n::string("about.helpFeedback", "Help & Feedback"), true,
                                 SettingsChromeRowAlignment::center, nullptr, accessory);
}

SettingsChromeRow* AboutPage::makePrivacyRow()
{
    m_terms = new SettingsDesignSecondaryButton(QuaymarkL10n::string("about.terms", "Terms of Service"));
    connect(m_terms, &SettingsDesignSecondaryButton::clicked, this,
            [this] { m_view.updateLocal([](SettingsViewLocalState& local) { local.showsServiceTerms = true; }); });
    const bool checks = m_services.updates && m_services.updates->offersChecks();
    QLabel* description = secondaryLabel(
        checks ? QuaymarkL10n::string("about.privacy.description",
                                      "Quaymark goes online only when you check for updates, or to fetch some browser tab icons and player artwork; everything else is processed on this computer and never uploaded.")
               : QuaymarkL10n::string("about.privacy.descriptionWithoutUpdates",
                                      "Quaymark goes online only to fetch some browser tab icons and player artwork; everything else is processed on this computer and never uploaded."));
    description->setObjectName(QStringLiteral("settings.about.privacy"));
    return new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("shield")),
                                 QuaymarkL10n::string("about.privacy", "Privacy"), false,
                                 SettingsChromeRowAlignment::center, description, m_terms);
}

void AboutPage::refreshUpdateButton()
{
    if (!m_updateButton)
        return;
    const bool busy = m_services.updates && m_services.updates->state().isBusy();
    const bool official = m_services.bundle.isOfficialDistribution();
    m_updateButton->setText(busy ? QString() : QuaymarkL10n::string("about.update.check", "Check for Updates"));
    m_updateButton->setEnabled(!busy && official && m_services.updates);
    m_progress->setVisible(busy);
    if (busy)
        m_progress->move((m_updateButton->width() - m_progress->width()) / 2,
                         (m_updateButton->height() - m_progress->height()) / 2);
}

void AboutPage::refreshTermsSheet()
{
    if (!m_view.local().showsServiceTerms || m_sheet)
        return;
    // A page built again while the sheet shows keeps that sheet.
    if ((m_sheet = m_view.findChild<ServiceTermsView*>(QString(), Qt::FindDirectChildrenOnly)))
        return;
    auto* sheet = new ServiceTermsView(&m_view);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    SettingsView* view = &m_view;
    connect(sheet, &QDialog::finished, view,
            [view] { view->updateLocal([](SettingsViewLocalState& local) { local.showsServiceTerms = false; }); });
    m_sheet = sheet;
    sheet->open();
}

} // namespace quaymark
