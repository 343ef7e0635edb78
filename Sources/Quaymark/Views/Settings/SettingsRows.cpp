#include "Views/Settings/SettingsRows.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/SettingsDesignSlider.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/WrappedLabel.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace quaymark {

namespace {

QLabel* detailLabel(const std::optional<QString>& description)
{
    if (!description)
        return nullptr;
    return new WrappedLabel(*description);
}

// The value label's font: the system font when its digits are all one width (so the label does
// not jitter while a slider moves), else the fixed-pitch face at that size.
QFont valueLabelFont()
{
    const QFont font = QuaymarkFont::system(13);
    const QFontMetricsF metrics(font);
    const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
    bool tabular = true;
    for (char digit = '1'; digit <= '9'; ++digit)
        tabular = tabular && qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), zero);
    if (tabular)
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font.pointSizeF());
    return fixed;
}

} // namespace

SettingsChromeRow* chromeToggleRow(SettingsView& view, const QString& icon, const QString& title,
                                   const std::optional<QString>& description, SettingsBinding<bool> isOn,
                                   bool showsDivider)
{
    auto* toggle = new SettingsDesignToggle(title);
    toggle->setOn(isOn.get());
    auto* row = new SettingsChromeRow(SettingsChromeIcon::system(icon), title, showsDivider,
                                      SettingsChromeRowAlignment::center, detailLabel(description), toggle);
    QObject::connect(toggle, &SettingsDesignToggle::toggled, row, [isOn](bool on) { isOn.set(on); });
    QObject::connect(&view, &SettingsView::changed, toggle, [toggle, isOn] { toggle->setOn(isOn.get()); });
    return row;
}

SettingsChromeRow* chromeSliderRow(SettingsView& view, const QString& icon, const QString& title,
                                   const std::optional<QString>& description, SettingsBinding<double> value,
                                   double lower, double upper, double step, double defaultValue, bool showsDivider)
{
    auto* accessory = new QWidget;
    auto* layout = new QHBoxLayout(accessory);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    SettingsDesignSlider::Configuration configuration;
    configuration.lower = lower;
    configuration.upper = upper;
    configuration.step = step;
    configuration.defaultValue = defaultValue;
    configuration.accessibilityLabel = title;
    auto* slider = new SettingsDesignSlider(configuration);
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("sliderValueLabel"));
    label->setFixedWidth(46);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(valueLabelFont());
    QuaymarkThemeBinding::setColor(label, QPalette::WindowText, QuaymarkSystemColors::label().opacity(0.62));
    layout->addWidget(slider);
    layout->addWidget(label);
    const auto show = [slider, label, value] {
        const double current = value.get();
        slider->setValue(current);
        label->setText(QuaymarkL10n::format(QStringLiteral("%lld px"), QStringLiteral("%lld px"),
                                            static_cast<qlonglong>(std::trunc(current))));
    };
    show();
    auto* row = new SettingsChromeRow(SettingsChromeIcon::system(icon), title, showsDivider,
                                      SettingsChromeRowAlignment::center, detailLabel(description), accessory);
    QObject::connect(slider, &SettingsDesignSlider::valueEdited, row, [value, show](double edited) {
        value.set(edited);
        show();
    });
    QObject::connect(&view, &SettingsView::changed, slider, show);
    return row;
}

SettingsDesignMenuPicker* chromeMenuPicker(SettingsView& view, const QString& title, SettingsBinding<QString> selectionID,
                                           QList<SettingsMenuOption> options)
{
    const auto selected = [options, selectionID] {
        const QString id = selectionID.get();
        for (const SettingsMenuOption& option : options)
            if (option.id == id)
                return option;
        return SettingsMenuOption{id, id, std::nullopt};
    };
    auto* picker = new SettingsDesignMenuPicker(title, options, selected(), 92, 74);
    QObject::connect(picker, &SettingsDesignMenuPicker::selectionChosen, picker,
                     [selectionID](const SettingsMenuOption& option) { selectionID.set(option.id); });
    QObject::connect(&view, &SettingsView::changed, picker, [picker, selected] { picker->setSelection(selected()); });
    return picker;
}

SettingsChromeRow* chromePickerRowOfOptions(SettingsView& view, const QString& icon, const QString& title,
                                            const std::optional<QString>& description,
                                            SettingsBinding<QString> selectionID, QList<SettingsMenuOption> options,
                                            bool showsDivider)
{
    SettingsDesignMenuPicker* picker = chromeMenuPicker(view, title, std::move(selectionID), std::move(options));
    return new SettingsChromeRow(SettingsChromeIcon::system(icon), title, showsDivider, SettingsChromeRowAlignment::center,
                                 detailLabel(description), picker);
}

} // namespace quaymark
