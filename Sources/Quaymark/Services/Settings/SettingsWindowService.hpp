#pragma once

#include "Support/QuaymarkScreens.hpp"
#include "Support/Settings/SettingsCategory.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

class PanelPreviewReporter;

// The page the settings window shows; General at first. Main thread.
class SettingsNavigationState final : public QObject {
    Q_OBJECT
public:
    explicit SettingsNavigationState(QObject* parent = nullptr);

    SettingsCategory selectedCategory() const { return m_selectedCategory; }
    // Notifies on every change (not when the page stays the same).
    void setSelectedCategory(SettingsCategory category);

Q_SIGNALS:
    void selectedCategoryChanged(SettingsCategory category);

private:
    SettingsCategory m_selectedCategory = SettingsCategory::general;
};

// The settings window's own top level: borderless, resizable, closed by Control-W alone (the
// desktop's Command); every other key goes to the content.
class SettingsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

// The program's one settings window: created on the first open, brought to the front by later
// ones, forgotten when it closes (a later open builds a new one on the page left selected).
// Main thread.
class SettingsWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize contentSize{880, 920};
    static constexpr QSize minimumSize{820, 680};
    static constexpr int kRefrontDelayMilliseconds = 80;
    static constexpr double kRecentEventMaximumAge = 0.8;
    static inline const QString windowIdentifier = QStringLiteral("Quaymark.settingsWindow");

    struct Environment {
        // The window's pages over the navigation state; none: a plain page naming the category.
        std::function<QWidget*(SettingsNavigationState& navigation)> makeContent;
        // Marks the main panel's "settings" preview reason (the panel stays shown while it is):
        // set on open, then following the window while it is open, cleared on close.
        std::function<void(bool active, std::optional<QuaymarkDisplay> screen)> setSettingsPreviewActive;
        // The panel's Command-comma grab: taken while the window is open (registering twice is a
        // no-op), released when it closes.
        std::function<void()> registerSettingsHotKey;
        std::function<void()> unregisterSettingsHotKey;
        // Ends the permission flow waiting for the user, so its action never runs.
        std::function<void()> cancelPendingPermissionFlow;
        // The application drawer's window frame (AppKit coordinates) once it has a window, shown
        // or not; and hiding it with its close notification.
        std::function<std::optional<QRectF>()> applicationDrawerFrame;
        std::function<void()> hideApplicationDrawer;
        // Screen choices; empty: QuaymarkWindowStyle's.
        std::function<std::optional<QuaymarkDisplay>(quint32 displayID)> screenWithID;
        std::function<std::optional<QuaymarkDisplay>()> primaryScreen;
        std::function<std::optional<QuaymarkDisplay>()> recentEventScreen;
        std::function<std::optional<QuaymarkDisplay>(const QRectF& appKitFrame)> screenContaining;
        std::function<std::optional<QuaymarkDisplay>()> interactionScreen;
        // Writes the diagnostic log; empty: QuaymarkDiagnostics.
        std::function<void(const QString& message)> log;
    };

    explicit SettingsWindowService(Environment environment, QObject* parent = nullptr);
    ~SettingsWindowService() override;

    // The one the program runs; none before start-up installs it.
    static SettingsWindowService* shared();
    static void installShared(SettingsWindowService* service);

    // Selects the page when given, then shows the window on the context's screen (else the
    // recent event's, the window's own, the interaction screen), centred there.
    void open(std::optional<SettingsCategory> category = std::nullopt,
              std::optional<QuaymarkWindowPresentationContext> presentationContext = std::nullopt);
    // Opens on the application drawer's screen and hides that drawer.
    void openFromApplicationDrawer();
    // The window is closing: forget it, back to General, cancel a waiting permission flow,
    // release the shortcut and the panel's preview. Any other window changes nothing.
    void windowWillClose(QWidget* window);

    SettingsNavigationState& navigation() { return m_navigation; }
    QWidget* window() const { return m_window.data(); }
    QWidget* content() const { return m_content.data(); }
    // The screen the last open chose.
    std::optional<QuaymarkDisplay> lastScreen() const { return m_lastScreen; }

Q_SIGNALS:
    // Every open, whether it made the window or brought it front.
    void opened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QuaymarkDisplay> chooseScreen(const std::optional<QuaymarkWindowPresentationContext>& context) const;
    void createWindow();
    void bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& screen);
    void restoreFrontAfterPreview(QWidget* window);
    void log(const QString& message) const;

    Environment m_environment;
    SettingsNavigationState m_navigation;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_content;
    // Follows the window: minimised, hidden or with another program active it holds no preview.
    QPointer<PanelPreviewReporter> m_previewReporter;
    std::optional<QuaymarkDisplay> m_lastScreen;
};

// The page shown until the real settings pages exist: the selected category's title, following
// the navigation state.
QWidget* makeSettingsCategoryPlaceholderPage(SettingsNavigationState& navigation);

} // namespace quaymark
