#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Trash/TrashItem.hpp"
#include "Persistence/QuaymarkSetting.hpp"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;

namespace quaymark {

class AppState;
class DrawerHoverButton;
class QuickToolPermissionView;
class SkeletonRows;
class TrashDrawerFileList;
class TrashDrawerModel;
class TrashDrawerPreviewPane;
class TrashInlineConfirmation;

// The Trash drawer's content: a permission card for a Finder link or for an unreadable Trash,
// or the browser: a header (icon, title, size, reveal, Empty Trash with its inline confirmation or
// the progress of a command) over the list as loading placeholder, error with retry, "Cleared",
// or the 300-point list whose hovered row is previewed after 0.2 s beside the preview pane.
// Escape withdraws a confirmation, else closes the drawer. Main thread.
class TrashDrawerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 52;
    static constexpr int kListWidth = 300;
    static constexpr Duration kHoverPreviewDelay{200};

    struct Actions {
        std::function<void()> close;
        // Closes the Trash drawer and opens the Finder drawer for the link.
        std::function<void(std::optional<QUrl>)> showFinderDrawer;
        // Whether a mouse button is down (default: the application's mouse buttons).
        std::function<bool()> isMouseButtonDown;
    };

    TrashDrawerView(TrashDrawerModel& model, AppState& state, Scheduler& scheduler, Actions actions, QWidget* parent = nullptr);
    ~TrashDrawerView() override;

    // The face shown: 0 the Finder permission card, 1 the Trash permission card, 2 the browser.
    enum class Face { finderPermission, trashPermission, browser };
    Face face() const;
    // The content under the header: loading, failed, cleared or the list.
    enum class Content { loading, failed, cleared, list };
    Content content() const;

    const std::optional<QString>& hoveredItemID() const { return m_hoveredItemID; }
    // The item the pane shows: the previewed one, else the first.
    std::optional<TrashItem> previewedItem() const;
    bool trashHasItems() const;

    // The previewed id after the list changed from `previous` to `current`.
    static std::optional<QString> retargetedPreview(const std::optional<QString>& previewed, const QList<TrashItem>& previous,
                                                    const QList<TrashItem>& current);
    // Font sizes for the panel font size: title, summary and reveal icon, "Cleared".
    static double titleFontSize(double panelFontSize) { return std::max(panelFontSize + 4, 12.0); }
    static double secondaryFontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }
    static double clearedFontSize(double panelFontSize) { return std::max(panelFontSize, 10.0); }

    // Parts, for tests and the drawer's controller.
    QLabel* titleLabel() const { return m_title; }
    QLabel* summaryLabel() const { return m_summary; }
    DrawerHoverButton* revealButton() const { return m_reveal; }
    DrawerHoverButton* emptyButton() const { return m_empty; }
    TrashInlineConfirmation* emptyConfirmation() const { return m_confirmation; }
    QWidget* progressIndicator() const { return m_progress; }
    // The bar inside it: determinate while an emptying reports how far it got.
    QProgressBar* progressBar() const { return m_progressBar; }
    QuickToolPermissionView* permissionCard() const;
    TrashDrawerFileList* fileList() const { return m_list; }
    QScrollArea* listScrollArea() const { return m_scroll; }
    TrashDrawerPreviewPane* previewPane() const { return m_pane; }
    QWidget* rightControl() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFaces();
    QWidget* buildCard();
    QWidget* buildBrowser();
    QWidget* buildHeader();
    QWidget* buildContent();
    void present();
    void renderCard();
    void renderHeader();
    void renderList();
    void hovered(const std::optional<QString>& id);
    void schedulePreview(const std::optional<QString>& id);
    void showPreviewed();

    TrashDrawerModel& m_model;
    AppState& m_state;
    Scheduler& m_scheduler;
    Actions m_actions;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};

    std::optional<QString> m_hoveredItemID;
    std::optional<QString> m_previewedItemID;
    ScheduledTask m_hoverPreviewTask;
    QList<TrashItem> m_shownItems;

    QStackedLayout* m_faces = nullptr;
    QWidget* m_card = nullptr;
    QPointer<QuickToolPermissionView> m_cardView;
    QString m_cardKey;
    QWidget* m_browser = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_summary = nullptr;
    DrawerHoverButton* m_reveal = nullptr;
    QStackedWidget* m_right = nullptr;
    QWidget* m_progress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    TrashInlineConfirmation* m_confirmation = nullptr;
    DrawerHoverButton* m_empty = nullptr;
    QStackedWidget* m_content = nullptr;
    SkeletonRows* m_skeleton = nullptr;
    QWidget* m_failed = nullptr;
    QWidget* m_cleared = nullptr;
    QLabel* m_clearedText = nullptr;
    QWidget* m_listArea = nullptr;
    QScrollArea* m_scroll = nullptr;
    TrashDrawerFileList* m_list = nullptr;
    TrashDrawerPreviewPane* m_pane = nullptr;
};

} // namespace quaymark
