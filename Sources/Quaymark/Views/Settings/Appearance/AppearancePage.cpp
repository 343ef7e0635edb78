#include "Views/Settings/Appearance/AppearancePage.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/CenteredPanelMotion.hpp"
#include "Support/Panel/PanelRevealMotion.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Views/Settings/Appearance/PanelAnimationReplayButton.hpp"
#include "Views/Settings/SettingsRows.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quaymark {

namespace appearance_page {

template <class T>
SettingsBinding<T> bindingOf(const QuaymarkSetting<T>& setting)
{
    return {[&setting] { return setting.value(); }, [&setting](const T& value) { setting.setValue(value); }};
}

template <class E>
QString rawOf(const E& value)
{
    return toRaw(value);
}

QString styleTitle()
{
    return QuaymarkL10n::string(QStringLiteral("settings.panel.animation.style"), QStringLiteral("Reveal Animation"));
}

} // namespace appearance_page

using appearance_page::bindingOf;
using appearance_page::rawOf;
using appearance_page::styleTitle;

AppearancePage::AppearancePage(SettingsView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("appearancePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    build();
    // The position lives in the central state, the switch and styles in the configuration.
    connect(&view, &SettingsView::changed, this, &AppearancePage::refresh);
    connect(&view.state(), &AppState::settingsChanged, this, &AppearancePage::refresh);
    view.settings().panelAnimationEnabled.observe(this, [this] { refresh(); });
}

AppearancePage::Shape AppearancePage::currentShape() const
{
    const SettingsViewSettings& settings = m_view.settings();
    Shape shape;
    shape.centered = isCentered(m_view.state().settings().displayPosition);
    shape.sideMotion = settings.panelAnimationEnabled.value();
    shape.sideStyleOff = settings.panelAnimationStyle.value() == PanelAnimationStyle::off;
    shape.centeredStyleOff = settings.centeredPanelAnimationStyle.value() == CenteredPanelAnimationStyle::off;
    return shape;
}

void AppearancePage::refresh()
{
    if (currentShape() == m_shape)
        return;
    // The cards go later: the control whose edit changed the shape may still be in its signal.
    for (QWidget* card : {static_cast<QWidget*>(m_panelCard), static_cast<QWidget*>(m_animationCard)}) {
        card->hide();
        layout()->removeWidget(card);
        card->deleteLater();
    }
    build();
}

void AppearancePage::build()
{
    m_shape = currentShape();
    m_styleRow = nullptr;
    m_stylePicker = nullptr;
    m_replayButton = nullptr;
    m_panelCard = makePanelCard();
    m_animationCard = m_shape.centered ? makeCenteredAnimationCard() : makeSideAnimationCard();
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(m_panelCard);
    column->addWidget(m_animationCard);
}

SettingsChromeCard* AppearancePage::makePanelCard()
{
    const SettingsViewSettings& settings = m_view.settings();
    auto* card = new SettingsChromeCard(this);
    card->setObjectName(QStringLiteral("panelCard"));
    card->addRow(chromeSliderRow(m_view, QStringLiteral("arrow.left.and.right.square"),
                                 QuaymarkL10n::string(QStringLiteral("settings.panel.width"), QStringLiteral("Panel Width")),
                                 std::nullopt, m_view.panelWidthBinding(), 240, 620, 10,
                                 m_shape.centered ? AppSettings::defaultCenteredPanelWidth : 240.0, true));
    card->addRow(chromeSliderRow(m_view, QStringLiteral("arrow.up.left.and.arrow.down.right.square"),
                                 QuaymarkL10n::string(QStringLiteral("settings.iconSize"), QStringLiteral("Icon Size")),
                                 std::nullopt, m_view.settingsBinding(&AppSettings::shortcutIconSize), 22, 64, 2, 36, true));
    card->addRow(chromeSliderRow(m_view, QStringLiteral("textformat.size"),
                                 QuaymarkL10n::string(QStringLiteral("settings.fontSize"), QStringLiteral("Font Size")),
                                 std::nullopt, bindingOf(settings.panelFontSize), 11, 18, 1, 14, true));
    const QList<QuaymarkTheme> themes(QuaymarkThemes::all.begin(), QuaymarkThemes::all.end());
    card->addRow(chromePickerRow<QuaymarkTheme>(
        m_view, QStringLiteral("circle.lefthalf.filled"), QuaymarkL10n::string(QStringLiteral("settings.theme"), QStringLiteral("Theme")),
        std::nullopt, bindingOf(settings.theme), themes, [](const QuaymarkTheme& theme) { return QuaymarkThemes::toRaw(theme); },
        [](const QuaymarkTheme& theme) { return QuaymarkThemes::title(theme); }, {}, false));
    return card;
}

QWidget* AppearancePage::styleAccessory(bool showsReplay, QWidget* picker)
{
    auto* accessory = new QWidget;
    auto* layout = new QHBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (showsReplay) {
        m_replayButton = new PanelAnimationReplayButton(accessory);
        connect(m_replayButton, &QAbstractButton::clicked, this, &AppearancePage::replayShownStyle);
        layout->addWidget(m_replayButton);
    }
    layout->addWidget(picker);
    return accessory;
}

SettingsChromeCard* AppearancePage::makeSideAnimationCard()
{
    const SettingsViewSettings& settings = m_view.settings();
    auto* card = new SettingsChromeCard(this);
    card->setObjectName(QStringLiteral("sideAnimationCard"));
    card->addRow(chromeToggleRow(m_view, QStringLiteral("rectangle.on.rectangle"),
                                 QuaymarkL10n::string(QStringLiteral("settings.panel.animation.enabled"), QStringLiteral("Interface Motion")),
                                 std::nullopt, bindingOf(settings.panelAnimationEnabled), m_shape.sideMotion));
    if (!m_shape.sideMotion)
        return card;
    const QList<PanelAnimationStyle> styles{PanelAnimationStyle::off, PanelAnimationStyle::hinge, PanelAnimationStyle::hingeInward,
                                            PanelAnimationStyle::magnetic, PanelAnimationStyle::reveal};
    m_stylePicker = chromeMenuPickerOf<PanelAnimationStyle>(m_view, styleTitle(), bindingOf(settings.panelAnimationStyle), styles,
                                                            rawOf<PanelAnimationStyle>,
                                                            [](const PanelAnimationStyle& style) { return PanelRevealMotion::title(style); });
    m_styleRow = new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("play.rectangle")), styleTitle(), false,
                                       SettingsChromeRowAlignment::center, nullptr,
                                       styleAccessory(!m_shape.sideStyleOff, m_stylePicker));
    card->addRow(m_styleRow);
    return card;
}

SettingsChromeCard* AppearancePage::makeCenteredAnimationCard()
{
    const SettingsViewSettings& settings = m_view.settings();
    auto* card = new SettingsChromeCard(this);
    card->setObjectName(QStringLiteral("centeredAnimationCard"));
    const QList<CenteredPanelAnimationStyle> styles{CenteredPanelAnimationStyle::off, CenteredPanelAnimationStyle::butterfly,
                                                    CenteredPanelAnimationStyle::curtain};
    m_stylePicker = chromeMenuPickerOf<CenteredPanelAnimationStyle>(
        m_view, styleTitle(), bindingOf(settings.centeredPanelAnimationStyle), styles, rawOf<CenteredPanelAnimationStyle>,
        [](const CenteredPanelAnimationStyle& style) { return CenteredPanelMotion::title(style); });
    m_styleRow = new SettingsChromeRow(SettingsChromeIcon::system(QStringLiteral("play.rectangle")), styleTitle(), false,
                                       SettingsChromeRowAlignment::center, nullptr,
                                       styleAccessory(!m_shape.centeredStyleOff, m_stylePicker));
    card->addRow(m_styleRow);
    return card;
}

void AppearancePage::replayShownStyle()
{
    PanelController* panel = PanelController::shared();
    if (!panel)
        return;
    if (m_shape.centered)
        panel->replayCenteredPanelAnimation(m_view.settings().centeredPanelAnimationStyle.value());
    else
        panel->replayPanelAnimation(m_view.settings().panelAnimationStyle.value());
}

} // namespace quaymark
