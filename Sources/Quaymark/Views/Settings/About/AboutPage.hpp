#pragma once

#include "Support/Widgets/InstalledPages.hpp"
#include "Views/Settings/About/AboutBundleInfo.hpp"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

namespace quaymark {

class QuaymarkUpdateService;
class ServiceTermsView;
class SettingsChromeRow;
class SettingsDesignSecondaryButton;
class SettingsView;

// What the About page works through.
struct AboutPageServices {
    QPointer<QuaymarkUpdateService> updates;
    AboutBundleInfo bundle = AboutBundleInfo::ofThisBuild();
    // The questions and answers of the installed help page; left out when nothing is behind it.
    QUrl helpURL = defaultHelpURL();
    // Opens an address in the default browser; the desktop's by default.
    std::function<bool(const QUrl&)> openURL;
    // The contact button of the help row; none: the row shows the help link alone.
    std::function<QWidget*()> makeContactButton;

    static QUrl defaultHelpURL() { return InstalledPages::help(); }
};

// The About page: the program with its version and the manual update check, help and contact,
// and the privacy promise with the terms of service. The update button follows the service's
// state: a progress bar while a check, download or install runs; disabled on a build that is
// not official. Nothing runs unless the user presses it.
class AboutPage final : public QWidget {
    Q_OBJECT
public:
    AboutPage(SettingsView& view, AboutPageServices services, QWidget* parent = nullptr);

    static QString copyright();

    QLabel* versionLabel() const { return m_version; }
    SettingsDesignSecondaryButton* updateButton() const { return m_updateButton; }
    QProgressBar* updateProgress() const { return m_progress; }
    // "Official builds only", shown under the button of a build that is not official.
    QLabel* officialOnlyNote() const { return m_officialOnly; }
    SettingsDesignSecondaryButton* helpButton() const { return m_help; } // null without a help URL
    QWidget* contactSlot() const { return m_contactSlot; }
    SettingsChromeRow* programRow() const { return m_programRow; }
    SettingsChromeRow* helpRow() const { return m_helpRow; }
    SettingsChromeRow* privacyRow() const { return m_privacyRow; }
    SettingsDesignSecondaryButton* termsButton() const { return m_terms; }
    // The terms sheet while it shows.
    ServiceTermsView* termsSheet() const;

private:
    SettingsChromeRow* makeProgramRow();
    SettingsChromeRow* makeHelpRow();
    SettingsChromeRow* makePrivacyRow();
    void refreshUpdateButton();
    void refreshTermsSheet();

    SettingsView& m_view;
    AboutPageServices m_services;
    QLabel* m_version = nullptr;
    SettingsDesignSecondaryButton* m_updateButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_officialOnly = nullptr;
    SettingsDesignSecondaryButton* m_help = nullptr;
    QWidget* m_contactSlot = nullptr;
    SettingsChromeRow* m_programRow = nullptr;
    SettingsChromeRow* m_helpRow = nullptr;
    SettingsChromeRow* m_privacyRow = nullptr;
    SettingsDesignSecondaryButton* m_terms = nullptr;
    QPointer<ServiceTermsView> m_sheet;
};

} // namespace quaymark
