#pragma once

#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Views/Panel/List/PanelListActionButton.hpp"
#include "Views/PanelTimelineEntry.hpp"

#include <QFont>
#include <QImage>
#include <QLabel>

#include <functional>
#include <optional>

namespace quaymark {

class ClosedTabFaviconView;

// The "Remove from Timeline" button of note and thread rows: the tab rows' "xmark" close glyph in
// an 18-point square, red under the pointer.
QAbstractButton* makeTimelineRemoveButton(QWidget* parent);

// A day header of the time page: the group's title in the secondary colour, at least 22 points
// tall, with the section spacing above every header but the first.
class PanelTimelineHeader final : public QLabel {
    Q_OBJECT
public:
    PanelTimelineHeader(const QString& title, double topSpacing, double panelFontSize, QWidget* parent = nullptr);
};

// The line that stands in for an empty page, as tall as a child row.
class PanelTimelinePlaceholder final : public QLabel {
    Q_OBJECT
public:
    PanelTimelinePlaceholder(const QString& text, double rowHeight, double panelFontSize, QWidget* parent = nullptr);
};

// A Notion page or an Obsidian note of the time list: its icon (Obsidian's application icon for an
// Obsidian note; a page symbol with the Notion badge otherwise), its title and, outside the closed
// page, the remove button. A click opens it; the remove button takes it off the time list.
class PanelTimelineNoteRow final : public LocalHoverRow {
    Q_OBJECT
public:
    PanelTimelineNoteRow(const PanelTimelineEntry& entry, const PanelTimelineRowContext& context, const QFont& font,
                         double rowHeight, QWidget* parent = nullptr);
    ~PanelTimelineNoteRow() override;

    std::function<void()> onOpen;
    std::function<void()> onRemove;

    const QString& entryID() const { return m_id; }
    // Null on the closed page.
    QAbstractButton* removeButton() const { return m_remove; }
    bool showsBadge() const { return !m_badge.isNull(); }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_id;
    QString m_title;
    QFont m_font;
    QImage m_icon;       // Obsidian's application icon; a page symbol for Notion
    bool m_iconIsTemplate = false;
    QImage m_badge;      // Notion's application icon
    int m_rowHeight = 25;
    bool m_highlighted = false;
    QAbstractButton* m_remove = nullptr;
};

// A tab closed in its browser, on the recently closed page: favicon, the browser's icon as a badge
// while the page's closed tabs come from several browsers, the title (the address when it has
// none). A click reopens it.
class PanelClosedTabRow final : public LocalHoverRow {
    Q_OBJECT
public:
    PanelClosedTabRow(const BrowserClosedTabStore::Entry& entry, bool showsAppBadge, const QFont& font,
                      double rowHeight, QWidget* parent = nullptr);

    std::function<void()> onClick;

    const BrowserClosedTabStore::Entry& entry() const { return m_entry; }
    // "closedTab:" followed by the address.
    QString rowID() const { return QStringLiteral("closedTab:") + m_entry.url; }
    QString displayTitle() const;
    bool showsBadge() const { return !m_badge.isNull(); }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BrowserClosedTabStore::Entry m_entry;
    QFont m_font;
    QImage m_badge;
    int m_rowHeight = 25;
    bool m_highlighted = false;
    ClosedTabFaviconView* m_favicon = nullptr;
};

} // namespace quaymark
