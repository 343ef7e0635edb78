#pragma once

#include "Services/SettingsDrawer/SettingsDrawerGroup.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace quaymark {

class DrawerSectionTitle;
class SettingsItemGridLayout;
class SettingsDrawerTile;

// The recently used group's "All" / "Collapse" pill with its chevron.
class SettingsDrawerExpansionButton final : public QAbstractButton {
    Q_OBJECT
public:
    SettingsDrawerExpansionButton(const SettingsDrawerRecentUseExpansionInfo& info, double panelFontSize, QWidget* parent = nullptr);
    bool isExpanded() const { return m_info.isExpanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    SettingsDrawerRecentUseExpansionInfo m_info;
    double m_panelFontSize;
};

// The image of a dragged category: its title on one line, elided in the middle, over a rounded
// popup card; drawn centred in whatever size it is given, at least 72 points wide.
class SettingsDrawerCategoryDragPreview final : public QWidget {
    Q_OBJECT
public:
    static constexpr double horizontalPadding = 14;
    static constexpr double verticalPadding = 10;
    static constexpr double minimumWidth = 72;
    static constexpr double cornerRadius = 10;

    SettingsDrawerCategoryDragPreview(QString title, double panelFontSize, QWidget* parent = nullptr);
    // The card's size for the title, before it is fitted into the widget.
    QSizeF cardSize() const;
    QSize sizeHint() const override { return cardSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QFont m_font;
};

// Tiles in equal columns, each row as tall as its tallest tile (the house grid layout).
class SettingsDrawerTileGrid final : public QWidget {
    Q_OBJECT
public:
    SettingsDrawerTileGrid(double itemWidth, int columnCount, QWidget* parent = nullptr);
    void addTile(SettingsDrawerTile* tile);
    const QList<SettingsDrawerTile*>& tiles() const { return m_tiles; }
    // Places the tiles again (a tile's height changed).
    void relayout();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    SettingsItemGridLayout* m_layout = nullptr;
    QList<SettingsDrawerTile*> m_tiles;
};

// One group of the drawer: its header (title and, for the recently used group, the expansion
// control) over its tiles, in subsections when it has them. Main thread.
class SettingsDrawerGroupView final : public QWidget {
    Q_OBJECT
public:
    using TileFactory = std::function<SettingsDrawerTile*(const SettingsDrawerItem& item, const SettingsDrawerGroup& group,
                                                          double itemWidth, bool rowHasSwitchControl)>;
    struct Callbacks {
        TileFactory makeTile;
        std::function<void(bool entered)> hoverChanged;
        std::function<void()> toggleExpansion;
    };

    SettingsDrawerGroupView(SettingsDrawerGroup group, double itemWidth, int columnCount, double panelFontSize, Callbacks callbacks,
                            QWidget* parent = nullptr);

    const SettingsDrawerGroup& group() const { return m_group; }
    QWidget* header() const { return m_header; }
    DrawerSectionTitle* title() const { return m_title; }
    SettingsDrawerExpansionButton* expansionButton() const { return m_expansion; }
    QList<SettingsDrawerTile*> tiles() const;
    QList<SettingsDrawerTileGrid*> grids() const { return m_grids; }
    // Shows or hides the expansion control; hidden it keeps its place and takes no clicks.
    void setExpansionControlShown(bool shown);
    bool isExpansionControlShown() const { return m_expansionShown; }
    // The header stands invisible while its category is dragged (the drag image stands in).
    void setHeaderHidden(bool hidden);
    // Places every grid's tiles again.
    void relayoutTiles();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SettingsDrawerTileGrid* makeGrid(const QList<SettingsDrawerItem>& items, double itemWidth, int columnCount);

    SettingsDrawerGroup m_group;
    Callbacks m_callbacks;
    QWidget* m_header = nullptr;
    DrawerSectionTitle* m_title = nullptr;
    SettingsDrawerExpansionButton* m_expansion = nullptr;
    QList<SettingsDrawerTileGrid*> m_grids;
    bool m_expansionShown = true;
};

} // namespace quaymark
