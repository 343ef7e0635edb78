#include "Views/Settings/Browser/BrowserPage.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/WrappedLabel.hpp"
#include "Views/Settings/SettingsRows.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quaymark {

BrowserPageHeader::BrowserPageHeader(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(QuaymarkL10n::string(QStringLiteral("settings.category.browser"), QStringLiteral("Tabs & AI Chats")), this))
    , m_subtitle(new WrappedLabel(QuaymarkL10n::string(QStringLiteral("settings.browser.subtitle"),
                                                 QStringLiteral("Manage browser tabs and AI conversations")),
                            this))
    , m_toggle(new SettingsDesignToggle(
          QuaymarkL10n::string(QStringLiteral("settings.browser.enable"), QStringLiteral("Enable Tabs & AI Chats")), this))
{
    setObjectName(QStringLiteral("browserPageHeader"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_title->setFont(QuaymarkFont::system(25, QFont::DemiBold));
    m_subtitle->setFont(QuaymarkFont::system(14));
    QuaymarkThemeBinding::setColor(m_subtitle, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // Top-aligned by a stretch below: an alignment on the layout would keep it to its hint's
    // height and cut the wrapped subtitle.
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    layout->addSpacing(20);
    auto* toggleBox = new QWidget(this);
    auto* toggleLayout = new QVBoxLayout(toggleBox);
    toggleLayout->setContentsMargins(0, 7, 0, 0);
    toggleLayout->addWidget(m_toggle);
    layout->addWidget(toggleBox, 0, Qt::AlignTop);

    const QuaymarkSetting<bool>& enabled = view.settings().browserModuleEnabled;
    m_toggle->setOn(enabled.value());
    connect(m_toggle, &SettingsDesignToggle::toggled, this, [&view](bool on) {
        if (auto binding = view.featureBinding(SettingsCategory::browser))
            binding->set(on);
    });
    const auto show = [this, &enabled] { m_toggle->setOn(enabled.value()); };
    enabled.observe(this, show);
    connect(&view, &SettingsView::changed, this, show);
}

BrowserPage::BrowserPage(SettingsView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("browserPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    rebuild();
    view.settings().browserModuleEnabled.observe(this, [this] { rebuild(); });
}

void BrowserPage::rebuild()
{
    const bool enabled = m_view.settings().browserModuleEnabled.value();
    if (enabled == (m_section != nullptr))
        return;
    if (m_section) {
        // Deleted later: the switch that turned the module off may still be in its click.
        m_section->hide();
        layout()->removeWidget(m_section);
        m_section->deleteLater();
        m_section = nullptr;
        m_spacingRow = nullptr;
        return;
    }
    const QuaymarkSetting<RunningChildListDensity>& density = m_view.settings().runningChildListDensity;
    const QList<RunningChildListDensity> options{RunningChildListDensity::compact, RunningChildListDensity::comfortable,
                                                 RunningChildListDensity::spacious};
    m_spacingRow = chromePickerRow<RunningChildListDensity>(
        m_view, QStringLiteral("list.bullet"),
        QuaymarkL10n::string(QStringLiteral("settings.contentSpacing"), QStringLiteral("Content Spacing")), std::nullopt,
        SettingsBinding<RunningChildListDensity>{[&density] { return density.value(); },
                                                 [&density](const RunningChildListDensity& value) { density.setValue(value); }},
        options, [](const RunningChildListDensity& value) { return toRaw(value); },
        [](const RunningChildListDensity& value) { return title(value); }, {}, false);
    m_spacingRow->setContentsMargins(0, 4, 0, 4);
    auto* card = new SettingsChromeCard;
    card->addRow(m_spacingRow);
    m_section = new SettingsChromeSection(std::nullopt, std::nullopt, std::nullopt, card, this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_section);
}

} // namespace quaymark
