#pragma once

#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"

#include <QAbstractButton>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace quaymark {

class FadingSingleLineTitle;

// The folder icon of folder entries: the desktop's icon for folders at 18 x 18, made once; without
// one, the line icon in the secondary label colour of the appearance of the moment.
namespace WindowPreviewRecentActivityIconProvider {
QImage folder();
}

// Sizes of the recent-activity list, in points.
namespace WindowPreviewRecentActivityListMetrics {
inline constexpr double rowWidth = 240;
inline constexpr double rowHeight = WindowPreviewRecentActivityLayoutPolicy::rowHeight;
inline constexpr double rowGap = WindowPreviewRecentActivityLayoutPolicy::rowGap;
inline constexpr double columnGap = 8;
inline constexpr double headerHeight = WindowPreviewRecentActivityLayoutPolicy::headerHeight;
inline constexpr double headerGap = WindowPreviewRecentActivityLayoutPolicy::headerGap;
inline constexpr double sectionGap = WindowPreviewRecentActivityLayoutPolicy::sectionGap;
inline constexpr double dividerSpace = 8;
inline constexpr double dividerHeight = 1;
inline constexpr double groupsTop = 8;
inline constexpr double iconBox = 18;
inline constexpr double iconSpacing = 7;
inline constexpr double trailingSpace = 6;
inline constexpr double titleHeight = 20;
inline constexpr double rowCornerRadius = 4;
inline constexpr double headerFontSize = 11;
inline constexpr double globeSize = 13;
} // namespace WindowPreviewRecentActivityListMetrics

// One entry: its icon in an 18-point box and its title fading out at the end, in a 240 x 22 row
// that highlights under the pointer; a click performs the entry. The whole title shows as a tooltip.
class WindowPreviewRecentActivityRow final : public QAbstractButton {
    Q_OBJECT
public:
    // Which picture the entry shows; the first that applies wins.
    enum class IconChoice { folder, suppliedImage, favicon, globe };

    WindowPreviewRecentActivityRow(WindowPreviewRecentActivityItem item, std::optional<QByteArray> faviconData,
                                   std::optional<QImage> iconImage, double panelFontSize, std::function<void()> perform,
                                   QWidget* parent = nullptr);

    void setContent(WindowPreviewRecentActivityItem item, std::optional<QByteArray> faviconData,
                    std::optional<QImage> iconImage, double panelFontSize, std::function<void()> perform);

    const WindowPreviewRecentActivityItem& item() const { return m_item; }
    static double titleFontSize(double panelFontSize) { return std::max(panelFontSize, 10.0); }
    double titleFontSize() const { return titleFontSize(m_panelFontSize); }
    FadingSingleLineTitle* titleView() const { return m_title; }
    IconChoice iconChoice() const { return m_iconChoice; }
    // The picture drawn in the icon box (for the globe, the tinted glyph; empty when the set lacks it).
    const QImage& iconImage() const { return m_icon; }
    bool isHovered() const { return m_hovered; }
    // How strongly the hover fill shows, 0 to 1; follows the hover state with a 0.14 s ease-out
    // where small animations are allowed, at once otherwise.
    double highlightProgress() const { return m_highlight; }
    bool isAnimatingHighlight() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void chooseIcon();
    void setHovered(bool hovered);

    WindowPreviewRecentActivityItem m_item;
    std::optional<QByteArray> m_faviconData;
    std::optional<QImage> m_suppliedIcon;
    double m_panelFontSize = 14;
    std::function<void()> m_perform;
    IconChoice m_iconChoice = IconChoice::globe;
    QImage m_icon;
    FadingSingleLineTitle* m_title = nullptr;
    bool m_hovered = false;
    double m_highlight = 0;
    QVariantAnimation* m_animation = nullptr;
};

// The expand button of the first group's header: "All" with a down chevron while collapsed,
// "Collapse" with an up chevron while expanded, on a 19-point rounded capsule.
class WindowPreviewRecentActivityExpandButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double buttonHeight = 19;
    static constexpr double sidePadding = 7;
    static constexpr double cornerRadius = 7;
    static constexpr double chevronSize = 9;
    static constexpr double spacing = 2;

    explicit WindowPreviewRecentActivityExpandButton(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }
    QString chevronName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_expanded = false;
};

// The recent-activity band under the window cards: a divider, then one titled group per section
// with a grid of entry rows. Takes plain values, so any preview can show it. It never grows beyond
// `maximumHeight`; when its natural height is larger its groups scroll (without indicators).
// Hovering reveals the expand button in the first group's header when the list can expand.
class WindowPreviewRecentActivityList final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QList<WindowPreviewRecentActivitySection> sections;
        int columns = 1;
        double maximumHeight = 0;
        bool canExpand = false;
        bool isExpanded = false;
        std::function<void()> toggleExpanded;
        std::function<std::optional<QByteArray>(const WindowPreviewRecentActivityItem&)> faviconData;
        // When present, shown for every entry that is not a folder instead of favicons.
        std::optional<QImage> iconImage;
        std::function<void(const WindowPreviewRecentActivityItem&)> perform;
        // The pointer entered (true) or left (false) the list.
        std::function<void(bool)> onHoverChange;
    };

    explicit WindowPreviewRecentActivityList(QWidget* parent = nullptr);
    ~WindowPreviewRecentActivityList() override;

    void setContent(Content content);
    const Content& content() const { return m_content; }

    // The title of a group (the English default when the table lacks the key).
    static QString groupTitle(WindowPreviewRecentActivityKind kind);
    double naturalHeight() const;
    // min(maximumHeight, natural height); 0 when the list draws nothing.
    double listHeight() const;
    bool scrolls() const;
    bool isHistoryHovered() const { return m_isHistoryHovered; }
    // The expand button while it shows; none otherwise.
    WindowPreviewRecentActivityExpandButton* expandButton() const;
    // The header that holds the expand button (the first group's).
    QWidget* firstHeader() const;
    QList<WindowPreviewRecentActivityRow*> rows() const;
    QStringList groupTitles() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Group {
        QWidget* header = nullptr;
        QList<WindowPreviewRecentActivityRow*> rows;
    };

    void rebuild();
    void layoutGroups();
    void updateExpandButton();
    void setHistoryHovered(bool hovered);
    double panelFontSize() const;

    Content m_content;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_groups = nullptr;
    QList<Group> m_groupViews;
    QHash<QString, QPointer<WindowPreviewRecentActivityRow>> m_rowsByID;
    WindowPreviewRecentActivityExpandButton* m_expand = nullptr;
    bool m_isHistoryHovered = false;
};

} // namespace quaymark
