#pragma once

#include "Services/Panel/HoverDrawerOwner.hpp"
#include "Services/Trash/TrashDrawerContent.hpp"

#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// The Trash drawer beside the panel: its sizes and frame, opening it for the Trash list or for a
// permission card (closing the other drawers first), keeping it open while its model confirms or
// works, and pausing the model whenever it closes. Main thread.
class TrashDrawerController final : public HoverDrawerOwner {
    Q_OBJECT
public:
    static inline const QString drawerID = QStringLiteral("trash");
    // These two are written without a dot and with a lower-case start.
    static inline const QString didShowNotification = QStringLiteral("quaymarkTrashDrawerDidShow");
    static inline const QString didCloseNotification = QStringLiteral("quaymarkTrashDrawerDidClose");
    static constexpr double kDefaultWidth = 300;
    static constexpr double kPreviewWidth = 611;
    static constexpr double kCardHeight = 360;
    static constexpr double kRowHeight = 30;
    // The header and hairline (55) and the list's bottom padding (80) around the rows.
    static constexpr double kListChrome = 55 + 80;

    // What the frame rule reads of the model.
    struct Layout {
        bool showsFinderPermission = false;
        TrashDrawerLoadState loadState = TrashDrawerLoadState::loading;
        bool showsPreview = false;
        qsizetype itemCount = 0;
        static Layout of(const TrashDrawerContent& content);
    };
    // The width rule: the room beside the panel, at most 611 with the preview and 300 without.
    static double width(double available, bool showsPreview);
    // The frame rule over the proposed frame, the screen's visible frame and the panel's resting
    // frame (AppKit coordinates): proposed x and width, the height of the layout, the top level
    // with the panel's top and 8 points inside the visible frame.
    static QRectF frame(const QRectF& proposed, const QRectF& visibleFrame, const QRectF& panelFrame, const Layout& layout);

    static HoverDrawerController::Configuration configuration(const HoverDrawerOwnerEnvironment& environment,
                                                              const TrashDrawerController* controller);

    explicit TrashDrawerController(const HoverDrawerOwnerEnvironment& environment, QObject* parent = nullptr);
    ~TrashDrawerController() override;

    // The drawer's model and the view made for every new window; set once by the program.
    void setContent(TrashDrawerContent* content, std::function<QWidget*()> makeView);
    TrashDrawerContent* content() const { return m_content; }

    // Collaborators, set once after creation; an unset one is left out.
    std::function<bool()> isTrashShown;            // the Trash setting is on and its shortcut is not put away
    std::function<bool()> isApplicationDragActive; // an application is being dragged
    std::function<void()> closeOtherDrawers;
    std::function<void()> didCloseHandler; // after the model paused

    // Opens the drawer with the Trash list at the pointer and reads the Trash.
    void show();
    // Opens the drawer with the permission card for the linked folder (none: the Finder drawer).
    void showFinderPermission(std::optional<QUrl> linkFolderURL);
    // Pauses the model and hides the drawer, animated, with its close notification.
    void close();
    void pauseAndHide() { close(); }
    // Whether the drawer must stay open for this pointer location (AppKit coordinates).
    bool protectsDrawerTransit(const QPointF& mouse);

protected:
    void contentHostCreated(QWidget* host) override;

private:
    PanelController& m_panel;
    NotificationCenter& m_notifications;
    TrashDrawerContent* m_content = nullptr;
    std::function<QWidget*()> m_makeView;
    QObject m_observerContext;
};

} // namespace quaymark
