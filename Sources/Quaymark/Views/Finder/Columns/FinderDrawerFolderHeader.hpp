#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"
#include "Support/Widgets/ElidedLabel.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnHeaderMenu.hpp"
#include "Views/Finder/Columns/FinderDrawerRecentAccessMenu.hpp"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;
class QMenu;
class QToolButton;

namespace quaymark {

class FinderDrawerView;
class RefusedDragShake;

// The header above a folder's rows: its title (the folder with a back button, the Spotlight
// results, the recent location, or the focused layout's home / back / name bar), then the preview
// toggle and the menu button, and a thin separator. The menu button shows while the pointer is over
// the header of a tiled column, always in the focused layout. Main thread.
class FinderDrawerFolderHeader final : public QWidget {
    Q_OBJECT
public:
    enum class TitleVariant { spotlight, focusedNavigation, recentAccess, folder };
    enum class MenuKind { none, folder, recentAccess };

    struct Commands {
        FinderDrawerColumnHeaderMenu::Commands folder;
        FinderDrawerRecentAccessMenu::Commands recent;
    };

    // The separator's height below the 52-point row.
    static constexpr int kSeparatorHeight = 1;
    // A drag of the recent-location title shorter than this is no drag.
    static constexpr double kRefusedDragMinimumDistance = 3;
    static constexpr double kRefusedDragShakeSeconds = 0.36;

    // The first match: the Spotlight root, the focused layout, a "recent:" root, else a folder.
    static TitleVariant titleVariant(const QString& rootID, bool showsFolderTools);
    // What the menu button opens, when it shows: none for the Spotlight root and for an unhovered
    // tiled column; the history in a tiled recent-location column; else the folder menu.
    static MenuKind menuKind(const QString& rootID, bool showsFolderTools, const std::optional<QString>& hoveredFolderID);
    // The title font: max(size, 10) + 1 points, semibold.
    static QFont columnTitleFont(double panelFontSize);

    FinderDrawerFolderHeader(FinderDrawerView& view, const FinderDrawerFolder& rootFolder,
                             const FinderDrawerFolder& currentFolder, bool showsFolderTools, Commands commands,
                             QWidget* parent = nullptr);
    ~FinderDrawerFolderHeader() override;

    TitleVariant variant() const { return m_variant; }
    // The part of the title that drags the column (the whole title row).
    QWidget* titleBlock() const { return m_titleBlock; }
    // The folder's name: cut with an ellipsis at the end (in the middle in the focused bar and
    // the recent location) where the room runs out.
    ElidedLabel* titleLabel() const { return m_title; }
    // Under the name, where the list's dates stand in for the sort mode's ("Date Modified").
    ElidedLabel* sortNote() const { return m_sortNote; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* homeButton() const { return m_home; }
    QToolButton* menuButton() const { return m_menuButton; }
    QToolButton* previewToggle() const { return m_previewToggle; }
    // Whether the drag grip stands in for the folder icon.
    bool showsGrip() const;
    // The menu the button opens now (the history's entries read off the main thread first); it
    // is shown under the button and deletes itself once closed.
    void openMenu();

Q_SIGNALS:
    // A menu opened from the button (for whoever drives it).
    void menuShown(QMenu* menu);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitle(QWidget* row);
    void buildFolderTitle(QWidget* row);
    void buildSpotlightTitle(QWidget* row);
    void buildRecentTitle(QWidget* row);
    void buildFocusedNavigation(QWidget* row);
    // The name into the title row, with the note of stand-in dates below it when there is one.
    void addName(QHBoxLayout* layout);
    void followHover();
    void refuseRecentDrag(const QPoint& position);

    QPointer<FinderDrawerView> m_view;
    FinderDrawerFolder m_root;
    FinderDrawerFolder m_current;
    bool m_showsFolderTools = false;
    Commands m_commands;
    TitleVariant m_variant = TitleVariant::folder;
    QWidget* m_titleBlock = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_sortNote = nullptr;
    QWidget* m_folderIcon = nullptr;
    QWidget* m_grip = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_home = nullptr;
    QToolButton* m_menuButton = nullptr;
    QToolButton* m_previewToggle = nullptr;
    std::optional<QPoint> m_pressPosition;
    std::unique_ptr<RefusedDragShake> m_shake;
};

} // namespace quaymark
