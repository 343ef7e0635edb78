#pragma once

#include "Support/Settings/SettingsMenuBarBadgePreview.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QObject>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace quaymark {

class SettingsChromeCard;
class SettingsChromeRow;
class SettingsDesignToggle;

// What the menu-bar card asks of the program: the desktop's menu-bar settings page, the default
// handling of other links, and the icons of the menu-bar item. Start-up attaches them to each
// settings view; a card over a view without them opens nothing.
class MenuBarSettingsActions final : public QObject {
    Q_OBJECT
public:
    // The settings id of the desktop's menu-bar page.
    static inline const QString menuBarSettingsPaneID = QStringLiteral("com.apple.ControlCenter-Settings.extension");
    static inline const QString linkScheme = QStringLiteral("quaymark-menubar-settings");
    static inline const QString linkAddress = QStringLiteral("quaymark-menubar-settings://open");

    struct Services {
        std::function<void()> openMenuBarSettings;
        std::function<void(const QUrl&)> openOtherLink; // QDesktopServices when empty
        SettingsMenuBarBadgePreview::IconResolver icons;
    };

    MenuBarSettingsActions(SettingsView& view, Services services);
    static MenuBarSettingsActions* of(const SettingsView& view);

    const Services& services() const { return m_services; }
    void openMenuBarSettings() const;
    // The hint's link handler: the menu-bar link opens the page; any other goes to the default
    // handling. True when the link was the card's own.
    bool handleLink(const QUrl& url) const;

private:
    Services m_services;
};

// The switch of the menu-bar item's app badges: writes the setting; switching on asks for fresh
// counts at once (after a background Full Disk Access check), and they are applied to the
// central state when they come, if it still exists.
SettingsBinding<bool> menuBarBadgesEnabledBinding(SettingsView& view);

// "Use Hide Other App Icons to save menu bar space", the middle run a link.
QString menuBarHintHtml();

// One layout of the card's row: the preview beside the switch, or under the hint and scrolling.
class MenuBarSettingsRow final : public QWidget {
    Q_OBJECT
public:
    MenuBarSettingsRow(SettingsView& view, bool previewBelow, QWidget* parent = nullptr);

    bool previewBelow() const { return m_previewBelow; }
    QLabel* hint() const { return m_hint; }
    SettingsMenuBarBadgePreview* preview() const { return m_preview; }
    SettingsDesignToggle* toggle() const { return m_toggle; }
    SettingsChromeRow* row() const { return m_row; }

private:
    bool m_previewBelow;
    QLabel* m_hint = nullptr;
    SettingsMenuBarBadgePreview* m_preview = nullptr;
    SettingsDesignToggle* m_toggle = nullptr;
    SettingsChromeRow* m_row = nullptr;
};

// The menu-bar card of the Advanced page: the row with the preview beside the switch when it fits
// the card's width, else the row with the preview under the hint.
class MenuBarSettingsCard final : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarSettingsCard(SettingsView& view, QWidget* parent = nullptr);

    MenuBarSettingsRow* besideRow() const { return m_beside; }
    MenuBarSettingsRow* belowRow() const { return m_below; }
    // The layout shown at the current width.
    MenuBarSettingsRow* shownRow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MenuBarSettingsRow* rowFor(int width) const;

    SettingsChromeCard* m_card;
    MenuBarSettingsRow* m_beside;
    MenuBarSettingsRow* m_below;
};

// The card as a page places it (the Advanced page's "Menu Bar" section).
QWidget* menuBarCard(SettingsView& view);

} // namespace quaymark
