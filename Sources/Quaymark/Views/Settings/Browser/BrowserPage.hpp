#pragma once

#include <QWidget>

class QLabel;

namespace quaymark {

class SettingsChromeRow;
class SettingsDesignToggle;
class SettingsView;

// The Tabs & AI Chats page's own header: the title and subtitle, and the module's switch.
class BrowserPageHeader final : public QWidget {
    Q_OBJECT
public:
    explicit BrowserPageHeader(SettingsView& view, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    SettingsDesignToggle* moduleToggle() const { return m_toggle; }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    SettingsDesignToggle* m_toggle;
};

// The Tabs & AI Chats page: while the module is on, one card with the spacing of the child rows
// in the running-apps list; with the module off it shows nothing, and the stored spacing stays.
class BrowserPage final : public QWidget {
    Q_OBJECT
public:
    explicit BrowserPage(SettingsView& view, QWidget* parent = nullptr);

    // Null while the module is off.
    SettingsChromeRow* spacingRow() const { return m_spacingRow; }

private:
    void rebuild();

    SettingsView& m_view;
    QWidget* m_section = nullptr;
    SettingsChromeRow* m_spacingRow = nullptr;
};

} // namespace quaymark
