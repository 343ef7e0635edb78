#pragma once

#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorState.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quaymark {

class FinderDrawerDefaultAppEditorView;

// The editor's window: borderless, above floating windows, on every workspace, 580 x 680 and not
// resizable, kept when closed.
class FinderDrawerDefaultAppPanel final : public QuaymarkStandardPanel {
    Q_OBJECT
public:
    explicit FinderDrawerDefaultAppPanel(const QSize& contentSize);
};

// Shows the default-application editor, one window at a time. Opened for a previewed file it
// counts as a window the Finder drawer presents: the count goes up once when it is shown so and
// down once when it is gone (or reopened without a file). Main thread.
class FinderDrawerDefaultAppWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize contentSize{580, 680};

    struct Environment {
        // The Finder drawer's count of external windows; none: nothing counted.
        std::function<void(bool)> setExternalWindowPresentationActive;
        // What each new editor works with.
        std::function<FinderDrawerDefaultAppEditorState::Dependencies()> dependencies;
        // The window the editor opens from (the Finder drawer's), kept behind it; none: none.
        std::function<const QWidget*()> owner;
    };

    explicit FinderDrawerDefaultAppWindowService(Environment environment, QObject* parent = nullptr);
    ~FinderDrawerDefaultAppWindowService() override;

    // The program's service (none before the program installs one).
    // Restores a minimised window, centres it on the screen's visible frame (on 1440 x 900 at the
    // origin without one), brings it forward as the key window and takes the keyboard focus from
    // every control inside it.
    static void bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& screen);

    static FinderDrawerDefaultAppWindowService* shared();
    static void installShared(FinderDrawerDefaultAppWindowService* service);

    // Without a previewed file (the settings and the drawer's menu).
    void open(double panelFontSize);
    void openEditor(std::optional<FinderDrawerPreviewItem> item, double panelFontSize, std::function<void(std::optional<QString>)> onDone);
    // The editor's close control.
    void close();

    QWidget* window() const { return m_window; }
    FinderDrawerDefaultAppEditorView* editorView() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setProtection(bool protects);
    void windowWillClose();

    Environment m_environment;
    QPointer<FinderDrawerDefaultAppPanel> m_window;
    QPointer<FinderDrawerDefaultAppEditorView> m_editor;
    bool m_protectsFinderDrawer = false;
};

} // namespace quaymark
