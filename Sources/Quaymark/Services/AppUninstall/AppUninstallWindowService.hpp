#pragma once

#include "Services/AppLibrary/Actions/AppUninstallWindowOpening.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

namespace quaymark {

// Opens, places, raises and closes the uninstall windows: one borderless, fixed-size window per
// target, over the drawer it was opened from. While any is open the drawer is told an external
// window is presented. Windows of different targets stand side by side; opening a target again
// raises its window, which starts over with fresh content unless a run is under way there. Main
// thread.
class AppUninstallWindowService final : public QObject, public AppUninstallWindowOpening {
    Q_OBJECT
public:
    static constexpr QSize contentSize{760, 560};
    static inline const QString windowIdentifierPrefix = QStringLiteral("Quaymark.uninstall.");

    struct Environment {
        // The drawer's external-window state for the uninstall window (true while any is open).
        std::function<void(bool active)> setPresentationActive;
        // The window's content for a target; onClose closes this target's window.
        std::function<QWidget*(const AppUninstallTarget& target, const QImage& appIcon, std::function<void()> onFinish,
                               std::function<void()> onClose)>
            makeContent;
        // Whether a window's content is busy (a run moving items) and stays when its target is
        // opened again; empty: it never is.
        std::function<bool(const QWidget* content)> isBusy;
        // The screens in the system's order (AppKit frames); empty: the program's own.
        std::function<QList<QuaymarkDisplay>()> displays;
        // The screen the user works on, for a window opened without a drawer; none: the primary.
        std::function<std::optional<QuaymarkDisplay>()> interactionDisplay;
    };

    explicit AppUninstallWindowService(Environment environment, QObject* parent = nullptr);
    ~AppUninstallWindowService() override;

    // drawerFrame: the drawer window's AppKit frame, empty without a drawer. An open window of the
    // same target is placed and raised again and shows new content for this target, icon and
    // onFinish; a busy content stays with its first onFinish.
    void open(const AppUninstallTarget& target, const QImage& appIcon, const QRectF& drawerFrame,
              std::function<void()> onFinish) override;
    // Closes the target's window; nothing without one.
    void close(const QString& targetID);

    QWidget* window(const QString& targetID) const;
    // The open window brought to the front or activated last while held above other windows;
    // null when none is.
    QWidget* frontWindow() const;
    // The content the target's window shows; none without a window.
    QWidget* content(const QString& targetID) const;
    QStringList openTargetIDs() const { return m_windowsByTargetID.keys(); }
    // The window goes down to the normal level (other programs' windows may cover it) until it
    // becomes the active window again.
    void lowerToNormalLevel(const QString& targetID);
    // Whether the window is held above other windows (the uninstall window's own level).
    static bool isAtFrontLevel(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeWindow(const AppUninstallTarget& target, const QImage& appIcon, std::function<void()> onFinish);
    // Puts fresh content for the target into the window, in place of what it showed.
    void fill(QWidget* window, const AppUninstallTarget& target, const QImage& appIcon, std::function<void()> onFinish);
    void place(QWidget* window, const QRectF& drawerFrame);
    void bringToFront(QWidget* window, bool shouldCenter);
    void setFrontLevel(QWidget* window, bool front);
    void forget(QWidget* window);
    QList<QuaymarkDisplay> displays() const;

    Environment m_environment;
    QHash<QString, QPointer<QWidget>> m_windowsByTargetID;
    QPointer<QWidget> m_lastFront;
    QHash<QString, QPointer<QWidget>> m_contentsByTargetID;
};

} // namespace quaymark
