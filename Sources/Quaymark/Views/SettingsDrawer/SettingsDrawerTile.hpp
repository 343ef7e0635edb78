#pragma once

#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace quaymark {

class BusySpinnerView;
class Scheduler;
class SettingsDrawerActionSwitch;
class SettingsDrawerIconGlyph;

// What a tile shows, derived by the drawer at every change of its state.
struct SettingsDrawerTileState {
    std::optional<SettingsDrawerTileSwitchState> switchState; // none: no switch
    bool reservesSwitchSpace = false; // a plain tile in a row with a switch tile
    bool isHovering = false;          // under the pointer, or the selected search result
    bool isDropTarget = false;
    bool isDisabled = false;
    bool isDragged = false;
    QString symbolName;
    double panelFontSize = 14;

    bool operator==(const SettingsDrawerTileState&) const = default;
};

// What a tile asks of the drawer.
struct SettingsDrawerTileCallbacks {
    std::function<void()> activate;                 // a click: the item's tap
    std::function<void(bool entered)> hoverChanged; // the pointer entered or left
    std::function<ActionMenu()> contextMenu;
    std::function<void()> menuWillShow;             // the drawer holds itself open
    std::function<void()> menuDidHide;
};

// The pill under a switch tile's title while its state is read or changed: a small spinner and
// "Loading…" or "Processing".
class SettingsDrawerProgressCapsule final : public QWidget {
    Q_OBJECT
public:
    SettingsDrawerProgressCapsule(Scheduler* scheduler, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QString m_title;
    BusySpinnerView* m_spinner = nullptr;
};

// One card of the settings drawer: the icon, the title under it and, for switch tiles, the
// switch or the progress pill. Lights up under the pointer, runs its item on a click (a press
// released within 3 points), offers the context menu and dims while disabled. Main thread.
class SettingsDrawerTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kClickSlop = 3;

    SettingsDrawerTile(SettingsDrawerItem item, QString groupID, double itemWidth, Scheduler* scheduler,
                       SettingsDrawerTileCallbacks callbacks, QWidget* parent = nullptr);

    const SettingsDrawerItem& item() const { return m_item; }
    const QString& groupID() const { return m_groupID; }
    const SettingsDrawerTileState& state() const { return m_state; }
    void setState(const SettingsDrawerTileState& state);
    double itemWidth() const { return m_itemWidth; }

    // The gear button in the top-trailing corner (the drawer makes it; the tile places it).
    void setSettingsButton(QAbstractButton* button);
    QAbstractButton* settingsButton() const { return m_settingsButton; }

    // The title as laid out now: whether it takes the one-line layout, its font (shrunk down to
    // 0.82 of the size on one line, 0.72 on two) and the lines drawn: one, or at most two, the
    // last ending in "…" when the title does not fit them whole.
    struct TitleLayout {
        QFont font;
        QStringList lines;
    };
    bool titleFitsOneLine() const;
    QFont titleFont() const { return titleLayout().font; }
    TitleLayout titleLayout() const;
    QRectF titleRect() const;
    QRectF iconRect() const;
    QRectF switchRect() const;
    SettingsDrawerIconGlyph* glyph() const { return m_glyph; }
    QMenu* openMenu() const { return m_openMenu; }

    // The card as the drag image shows it: highlighted, without transparency.
    QPixmap dragImage() const;
    // A click on the tile: runs its item unless it is disabled.
    void click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyState();
    void paintCard(QPainter& painter, bool highlighted) const;
    void paintTitle(QPainter& painter) const;
    double height(const SettingsDrawerTileState& state) const;

    SettingsDrawerItem m_item;
    QString m_groupID;
    double m_itemWidth;
    Scheduler* m_scheduler;
    SettingsDrawerTileCallbacks m_callbacks;
    SettingsDrawerTileState m_state;
    bool m_hasState = false;
    SettingsDrawerIconGlyph* m_glyph = nullptr;
    SettingsDrawerActionSwitch* m_switch = nullptr;
    SettingsDrawerProgressCapsule* m_capsule = nullptr;
    QPointer<QAbstractButton> m_settingsButton;
    QPointer<QMenu> m_openMenu;
    std::optional<QPointF> m_pressPosition;
    bool m_pressIsClick = false;
};

} // namespace quaymark
