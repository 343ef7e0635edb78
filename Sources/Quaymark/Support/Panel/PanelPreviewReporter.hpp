#pragma once

#include "Support/QuaymarkScreens.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>

namespace quaymark {

// What decides whether a window is an active preview.
struct PanelPreviewWindowFacts {
    bool exists = false;
    bool visible = false;
    bool minimized = false;
    bool applicationActive = false;
    bool key = false;
    bool main = false;
    bool occlusionVisible = false;

    bool operator==(const PanelPreviewWindowFacts&) const = default;
};

namespace PanelPreviewActivity {
// Exists, visible, not minimised, the application active, and key, main or not covered.
bool isActive(const PanelPreviewWindowFacts& facts);
// What Qt tells of the window and the application now.
PanelPreviewWindowFacts read(const QWidget* window);
} // namespace PanelPreviewActivity

// Follows one window that keeps the panel on screen while the user works in it: on every change
// of the window's activation, visibility and minimising and of the application's activation it
// reports, one turn later, whether the window is an active preview (with its screen) or not.
// Minimising and closing report inactive; going away reports inactive unless the window is still
// visible. A window shown but not yet put on the screen by the window system is judged once it is
// (its exposure), not before. Main thread.
class PanelPreviewReporter final : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(bool active, std::optional<QuaymarkDisplay> screen)>;

    PanelPreviewReporter(QWidget* window, Sink sink, QObject* parent = nullptr);
    ~PanelPreviewReporter() override;

    // Follows another window (or none): the first one is no longer observed; judged a turn later.
    void follow(QWidget* window);
    // Evaluates now and reports.
    void updatePreviewVisibility();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addObservers();
    void removeObservers();
    void later(void (PanelPreviewReporter::*step)());
    void reportInactive();
    // Watches the window's platform window for its exposure, once it has one.
    void watchHandle();

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    // Shown, and not yet exposed since.
    bool m_awaitsExposure = false;
    Sink m_sink;
    QMetaObject::Connection m_applicationState;
};

} // namespace quaymark
