#pragma once

#include "Models/Browsers/BrowserTabMoveCapability.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Views/Browsers/BrowserTabRowModel.hpp"
#include "Views/Panel/List/PanelListActionButton.hpp"

#include <QPointer>

#include <optional>
#include <variant>

class QAbstractButton;

namespace quaymark {

class BrowserTabPreviewRowFrameReader;
class BrowserTabRowHost;

// Who a Chrome tab row stands for: the tab within its Chrome window, the browser and the system
// window the tab list sits under.
struct ChromeTabRowIdentity {
    ChromeTabInfo tab;
    ChromeWindowTabsInfo window;
    RunningAppInfo app;
    WindowInfo systemWindow;
};

// Who another browser's tab row stands for: the tab within its window's tab list, the system
// window, the browser's tab-move capability (none: nothing may be dropped on the row).
struct GenericTabRowIdentity {
    GenericTabInfo tab;
    GenericWindowTabsInfo window;
    WindowInfo systemWindow;
    std::optional<BrowserTabMoveCapability> capability;
    RunningAppInfo app;
};

// One tab of a browser window in the vertical list: the tab's icon, its title, and at the trailing
// end the speaker, the close button (while hovered) or the loading mark. A plain click selects
// the tab; Command (Control here) or Shift builds the multi-selection; a right click or Control
// (Meta here) asks for the tab menu. The row is known by its preview target's id, under which it
// is registered in the row frame registry. Its background is drawn by the section around it
// (`paintBackground`), so that it reaches past the row. Drops and drags are installed from
// outside: the row's identity and `dropOwnerID` are all they need.
class BrowserTabRow final : public LocalHoverRow {
    Q_OBJECT
public:
    BrowserTabRow(BrowserTabRowHost* host, ChromeTabRowIdentity identity, QWidget* parent = nullptr);
    BrowserTabRow(BrowserTabRowHost* host, GenericTabRowIdentity identity, QWidget* parent = nullptr);
    ~BrowserTabRow() override;

    const QString& rowID() const { return m_drawn.rowID; }
    bool isChrome() const { return std::holds_alternative<ChromeTabRowIdentity>(m_identity); }
    const ChromeTabRowIdentity* chromeIdentity() const { return std::get_if<ChromeTabRowIdentity>(&m_identity); }
    const GenericTabRowIdentity* genericIdentity() const { return std::get_if<GenericTabRowIdentity>(&m_identity); }
    const QString& tabID() const;
    // The tab is its browser window's active (selected) tab.
    bool isActiveTab() const;
    BrowserTabPreviewTarget target() const;
    BrowserTabSelectionGroup group() const;
    // The ids of the tabs of the row's window the selection counts in, in window order.
    QStringList windowTabIDs() const;
    // "chrome-browser-tab:" or "generic-browser-tab:" and the tab id.
    QString dropOwnerID() const;
    // The minimum height of the row, by the list's density; a drop switches from before to after
    // at half of it.
    int rowHeight() const { return m_rowHeight; }

    // New records of the same tab (a title, favicon or window change): the model is worked out
    // again and the row redrawn when it changed.
    void setIdentity(ChromeTabRowIdentity identity);
    void setIdentity(GenericTabRowIdentity identity);
    void setTitleFont(const QFont& font);
    const QFont& titleFont() const { return m_font; }
    void setRowHeight(int height);
    // The mark over the favicon in the time list: the private-window badge, else the owning
    // application's icon; none in the application list.
    struct Badge {
        bool isPrivate = false;
        QImage appIcon;
        bool operator==(const Badge& other) const
        {
            return isPrivate == other.isPrivate && appIcon.cacheKey() == other.appIcon.cacheKey();
        }
    };
    void setBadge(std::optional<Badge> badge);
    const std::optional<Badge>& badge() const { return m_badge; }
    // Where the badge lies: 11 points square at the favicon box's bottom-trailing corner, 4 points
    // further right and down.
    static QRectF badgeFrame(const QRectF& iconFrame);
    // Works the model out from the identity, the list's state and the hover flag; true when it changed.
    bool refresh();
    const BrowserTabRowDrawn& drawn() const { return m_drawn; }
    int redrawCount() const { return m_redraws; }

    // The icon as drawn: the favicon, else Chrome's default page icon or the other browsers' symbol.
    QImage iconImage() const;
    QAbstractButton* closeButton() const { return m_close; }
    QWidget* trailingItem(BrowserTabTrailingItem item) const;

    // The row's background in `painter`, whose origin the row's `area` is given in.
    void paintBackground(QPainter& painter, const QRectF& area) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void init();
    void rebuildTrailing();
    void backgroundMayHaveChanged(BrowserTabRowBackground before);
    struct Icon {
        QImage image;
        bool isTemplate = false; // drawn in a colour
    };
    Icon icon() const;

    QPointer<BrowserTabRowHost> m_host;
    std::variant<ChromeTabRowIdentity, GenericTabRowIdentity> m_identity;
    BrowserTabRowDrawn m_drawn;
    QFont m_font;
    int m_rowHeight = 25;
    std::optional<Badge> m_badge;
    int m_redraws = 0;
    bool m_pressed = false;
    QWidget* m_trailing = nullptr;
    QAbstractButton* m_close = nullptr;
    BrowserTabPreviewRowFrameReader* m_frameReader = nullptr;
};

} // namespace quaymark
