#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

class PreviewCardCaption;

// One card of a link preview: the item's thumbnail (or its icon while there is none) in a
// width x 150 well with rounded corners, an optional caption with its name, the path as tooltip.
// A click runs `activate`; entering and leaving report to `onHoverChange`.
class LinkPreviewCard final : public QWidget {
    Q_OBJECT
public:
    struct Target {
        enum class Kind { file, app };
        Kind kind = Kind::file;
        QUrl url;
        bool operator==(const Target&) const = default;
    };

    static constexpr double previewHeight = 150;
    static constexpr double captionedHeight = 174;
    static constexpr double cornerRadius = 10;
    static constexpr double thumbnailPadding = 10;
    static constexpr double iconSide = 48;

    struct Environment {
        // The icon of a path (the workspace's).
        std::function<QImage(const QString& path)> icon;
        // Asks for the file's thumbnail within a pixel size; the answer comes later on the main
        // thread, or never. None: no thumbnails.
        std::function<void(const QUrl& url, QSize pixelSize, QObject* context, std::function<void(QImage)> deliver)> thumbnail;
        double panelFontSize = 14;
    };

    LinkPreviewCard(Target target, double width, bool showsCaption, Environment environment, QWidget* parent = nullptr);

    const Target& target() const { return m_target; }
    bool showsCaption() const { return m_showsCaption; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool showsThumbnail() const { return m_thumbnail.has_value(); }
    bool showsIcon() const { return !showsThumbnail() && !m_icon.isNull(); }
    PreviewCardCaption* caption() const { return m_caption; }
    // The name under the card: the file's name.
    static QString displayName(const QUrl& url);

    std::function<void(bool)> onHoverChange;
    std::function<void()> activate;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Target m_target;
    double m_width;
    bool m_showsCaption;
    bool m_highlighted = false;
    Environment m_environment;
    PreviewCardCaption* m_caption = nullptr;
    QImage m_icon;
    std::optional<QImage> m_thumbnail;
};

} // namespace quaymark
