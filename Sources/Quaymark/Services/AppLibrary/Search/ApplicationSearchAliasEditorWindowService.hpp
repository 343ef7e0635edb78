#pragma once

#include "Support/AppLibrary/ApplicationSearchAliasEditorWindow.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkStandardWindowSlot.hpp"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include <functional>

namespace quaymark {

// Owns the one search-alias editor: a borderless 500 x 206 window one level above the drawer,
// placed over the drawer and reused by every open. The drawer is told the editor is active on
// every open and inactive on every close, however the window went. Main thread.
class ApplicationSearchAliasEditorWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{500, 206};
    static constexpr int kWindowLevel = 4;
    // Where the editor is placed when no screen is known.
    static constexpr QRectF kFallbackVisibleFrame{0, 0, 1440, 900};

    struct Environment {
        // ApplicationDrawerController::setSearchAliasEditorActive: true holds the drawer open and
        // cancels its pending close; false lets it close once nothing else holds it.
        std::function<void(bool active)> setSearchAliasEditorActive;
        // Brings the program forward, ignoring other programs.
        std::function<void()> activate;
        // The screens in the system's order (AppKit frames); empty: the program's own.
        std::function<QList<QuaymarkDisplay>()> displays;
        // The drawer's window, which the editor belongs to so that a window manager keeps it in
        // front when the drawer is raised again; none: the editor belongs to no window.
        std::function<const QWidget*()> owner;
    };

    explicit ApplicationSearchAliasEditorWindowService(Environment environment, QObject* parent = nullptr);
    ~ApplicationSearchAliasEditorWindowService() override;

    // The program's instance (set by the start-up); none before.
    static ApplicationSearchAliasEditorWindowService* shared() { return s_shared; }
    static void setShared(ApplicationSearchAliasEditorWindowService* service) { s_shared = service; }

    // drawerFrame: the drawer window's AppKit frame, empty when it has none. onSave gets the text
    // as the user left it; an earlier open's onSave is dropped.
    void open(const QString& appName, const QString& currentAlias, const QRectF& drawerFrame,
              std::function<void(const QString&)> onSave);
    void close();

    QWidget* window() const { return m_slot.window(); }
    ApplicationSearchAliasEditorWindow* content() const { return m_content; }

    // The visible frame the editor is placed against: the first screen meeting the drawer, else
    // the window's screen, else the primary one, else the fallback.
    QRectF visibleFrame(const QRectF& drawerFrame) const;

private:
    void setEditorActive(bool active);

    static inline ApplicationSearchAliasEditorWindowService* s_shared = nullptr;
    Environment m_environment;
    QuaymarkStandardWindowSlot m_slot;
    QPointer<ApplicationSearchAliasEditorWindow> m_content;
};

} // namespace quaymark
