#pragma once

#include "Models/Notes/NotionSidebarModels.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Services/Conversations/ConversationPreview.hpp"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class BrowserTabPreviewRowFrameReader;

// Sizes shared by the notes list's rows, by density.
namespace NotionSidebarMetrics {
double rowMinHeight(RunningChildListDensity density); // 18, 25, 32
double itemSpacing(RunningChildListDensity density);  // 7, 7, 8
double guideMinHeight(RunningChildListDensity density); // 72, 72, 83.2
inline constexpr double iconSlot = 18;
inline constexpr int maximumDepth = 12;
} // namespace NotionSidebarMetrics

// One note of the notes list: its icon in an 18-point slot (a chevron over it while hovered when
// the note has children), its title, indented by its depth (18 points a level for Obsidian notes,
// with a guide line per level, 12 for Notion pages), and the hover background. The chevron calls
// `toggle`, the title `action`. A remote image icon is fetched through the shared icon cache
// while `loadIcons` is on. With a preview provider the row registers its frame under its preview
// key and reports hover changes.
class NotionSidebarNoteRow final : public QWidget {
    Q_OBJECT
public:
    // What the row is compared by: a change of anything else does not count.
    struct Fields {
        NotionSidebarEntry entry;
        double fontSize = 14;
        RunningChildListDensity density = RunningChildListDensity::comfortable;
        double titleSpacing = 8;
        bool expanded = false;
        bool loadIcons = false;
        bool highlighted = false;
        bool operator==(const Fields&) const = default;
    };
    struct Hooks {
        std::function<void()> toggle;
        std::function<void()> action;
        std::function<ConversationPreview()> preview;
        std::function<void(const ConversationPreview&, bool hovering, const std::optional<QRectF>& frame)> onPreviewHover;
        std::optional<QPixmap> appIcon;
        QWidget* badge = nullptr;       // taken over by the row
        QWidget* closeButton = nullptr; // taken over by the row; shown while hovered
    };
    enum class IconForm { appIcon, folder, emoji, image, document };
    // The hover background reaches this far past the content on both sides; the content starts
    // this far into the widget, so the list lays rows out that much wider than their content.
    static constexpr double backgroundOutset = 4;

    NotionSidebarNoteRow(Fields fields, Hooks hooks, QWidget* parent = nullptr);
    ~NotionSidebarNoteRow() override;

    // New inputs; the hover state and a loaded image stay.
    void setFields(Fields fields);
    void setHooks(Hooks hooks);
    const Fields& fields() const { return m_fields; }

    static bool isObsidianEntry(const NotionSidebarEntry& entry);
    static double indentStep(const NotionSidebarEntry& entry);
    static int cappedDepth(const NotionSidebarEntry& entry);
    // "notion:" + the entry id in upper case, for both applications.
    static QString previewKey(const NotionSidebarEntry& entry);
    double leadingInset() const;
    // The x of each guide line from the row's leading edge; none for Notion pages and top-level notes.
    QList<double> guideLineOffsets() const;
    double titlePointSize() const;
    IconForm iconForm() const;
    // The image icon's address while icons may load; none otherwise.
    std::optional<QUrl> iconAddress() const;
    bool isHovered() const { return m_hovered; }
    bool showsChevron() const { return m_fields.entry.hasChildren && m_hovered; }
    bool showsBackground() const { return m_hovered || m_fields.highlighted; }
    QRectF iconSlotRect() const;
    QRectF titleRect() const;
    bool hasFrameReader() const { return m_frameReader != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(bool hovered);
    void placeChildren();
    void updateFrameReader();
    void startIconTask();

    Fields m_fields;
    Hooks m_hooks;
    bool m_hovered = false;
    std::optional<QImage> m_image;
    std::optional<QUrl> m_iconTaskKey;
    quint64 m_iconTaskGeneration = 0;
    mutable QSize m_sizeHint;
    BrowserTabPreviewRowFrameReader* m_frameReader = nullptr;
    QPointer<QWidget> m_badge;
    QPointer<QWidget> m_closeButton;
};

} // namespace quaymark
