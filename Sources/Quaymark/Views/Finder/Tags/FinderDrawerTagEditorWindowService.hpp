#pragma once

#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkStandardWindowSlot.hpp"
#include "Views/Finder/Tags/FinderDrawerTagEditorWindow.hpp"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>

namespace quaymark {

// Owns the one tag editor window: a frameless tool window above floating windows, centred on the
// screen the user works on and reused by every open. While it is shown the Finder drawer is told
// once that an external window is over it, and once when it is gone. Main thread.
class FinderDrawerTagEditorWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize kCreateSize{550, 252};
    static constexpr QSize kManageSize{550, 360};
    static constexpr int kWindowLevel = 4;

    struct Environment {
        // FinderDrawerController::setExternalWindowPresentationActive.
        std::function<void(bool active)> setExternalWindowPresentationActive;
        // The Finder drawer window's frame (AppKit coordinates); none without a window.
        std::function<std::optional<QRectF>()> drawerFrame;
        // Brings the program forward, ignoring other programs.
        std::function<void()> activate;
        // The screen to centre on; none: the recent event's, the drawer's, then the interaction screen.
        std::function<std::optional<QuaymarkDisplay>()> screen;
    };

    explicit FinderDrawerTagEditorWindowService(Environment environment, QObject* parent = nullptr);
    ~FinderDrawerTagEditorWindowService() override;

    // The program's instance (set by the start-up); none before.
    static FinderDrawerTagEditorWindowService* shared();
    static void setShared(FinderDrawerTagEditorWindowService* service);

    void openCreate(const QList<FinderDrawerTagColorChoice>& colors, int defaultLabelNumber,
                    std::function<void(const QString& name, int labelNumber)> onCreate);
    void openManage(const QList<FinderDrawerTagColorChoice>& colors, const QList<FinderDrawerTagEditorTag>& tags,
                    std::function<void(const QString& name)> onDelete);

    QWidget* window() const;
    FinderDrawerTagEditorWindow* content() const { return m_content; }
    bool externalWindowActive() const { return m_externalWindowActive; }

    // The screen the editor goes on, as open() chooses it.
    std::optional<QuaymarkDisplay> targetScreen() const;
    // The top-left frame that centres a window of `size` on the display, or on 0, 0, 1440 x 900.
    static QRect centredFrame(const QSize& size, const std::optional<QuaymarkDisplay>& display);

private:
    void open(FinderDrawerTagEditorMode mode, const QList<FinderDrawerTagColorChoice>& colors,
              const QList<FinderDrawerTagEditorTag>& tags, int defaultLabelNumber,
              FinderDrawerTagEditorWindow::Callbacks callbacks);
    void bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& display);
    void closeFromContent();
    void setExternalWindowActive(bool active);

    Environment m_environment;
    QuaymarkStandardWindowSlot m_slot;
    QPointer<FinderDrawerTagEditorWindow> m_content;
    bool m_externalWindowActive = false;
};

} // namespace quaymark
