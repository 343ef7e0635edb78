#pragma once

#include <QWidget>

namespace quaymark {

class PanelAnimationReplayButton;
class SettingsChromeCard;
class SettingsChromeRow;
class SettingsDesignMenuPicker;
class SettingsView;

// The Appearance page: the panel card (width, icon size, font size, theme) and, below it, the
// animation card of the panel's position: the side card (the motion switch and, while it is on,
// the style row) or the centred card (the style row alone). Both cards are rebuilt whenever the
// position, the switch or whether a style is off changes; every row writes its setting at once.
class AppearancePage final : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePage(SettingsView& view, QWidget* parent = nullptr);

    SettingsChromeCard* panelCard() const { return m_panelCard; }
    SettingsChromeCard* animationCard() const { return m_animationCard; }
    bool showsCenteredAnimationCard() const { return m_shape.centered; }
    // The style row of the animation card (null at the side while motion is off), its picker and
    // its play button (null while the style is off).
    SettingsChromeRow* styleRow() const { return m_styleRow; }
    SettingsDesignMenuPicker* stylePicker() const { return m_stylePicker; }
    PanelAnimationReplayButton* replayButton() const { return m_replayButton; }

    // The play button's action: the style its card shows, replayed by the panel (which plays it
    // only under its own conditions).
    void replayShownStyle();

private:
    struct Shape {
        bool centered = false;
        bool sideMotion = false;
        bool sideStyleOff = false;
        bool centeredStyleOff = false;
        bool operator==(const Shape&) const = default;
    };
    Shape currentShape() const;
    void refresh();
    void build();
    SettingsChromeCard* makePanelCard();
    SettingsChromeCard* makeSideAnimationCard();
    SettingsChromeCard* makeCenteredAnimationCard();
    QWidget* styleAccessory(bool showsReplay, QWidget* picker);

    SettingsView& m_view;
    Shape m_shape;
    SettingsChromeCard* m_panelCard = nullptr;
    SettingsChromeCard* m_animationCard = nullptr;
    SettingsChromeRow* m_styleRow = nullptr;
    SettingsDesignMenuPicker* m_stylePicker = nullptr;
    PanelAnimationReplayButton* m_replayButton = nullptr;
};

} // namespace quaymark
