#pragma once

#include "Models/WindowPreviews/WindowPreviewTypes.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QFont>
#include <QIcon>
#include <QStringList>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

class NotificationCenter;

// One window's cell of the window-preview grid: the window's picture (or the application's icon,
// or a window glyph) in a w x 0.625w area with rounded corners, an optional caption with the
// window's title under it, and while the pointer is over it the close, minimise / restore and
// full-screen controls at its top-left corner. A press anywhere else asks for the window to come
// forward. Under the icon a line may say why there is no picture, and a bubble over the picture
// that the desktop did not carry out an action. The card acts through its three functions only; its hover state ends when the pointer
// leaves, when the drawer closes ("Quaymark.windowPreviewDrawerDidClose") or when it is hidden.
class WindowPreviewCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double pictureRatio = 0.625;
    static constexpr double cornerRadius = 10;
    static constexpr double iconSideLimit = 42;
    static constexpr double iconSideFraction = 0.38;
    static constexpr double iconOpacity = 0.72;
    static constexpr double glyphSize = 24;

    explicit WindowPreviewCard(WindowPreviewSnapshot snapshot, QWidget* parent = nullptr,
                               NotificationCenter* notifications = nullptr);

    // The snapshot with another title: the picture, icon and font stay.
    void retitle(const WindowPreviewSnapshot& snapshot) { setContent(snapshot, m_image, m_appIcon, m_fontSize); }
    void setContent(const WindowPreviewSnapshot& snapshot, const std::optional<QImage>& image,
                    const std::optional<QIcon>& appIcon, double panelFontSize);
    // The card's width (the grid's card width); the height follows from it and the caption.
    void setCardWidth(double width);
    void setShowsCaption(bool shows);
    void setHighlighted(bool highlighted);
    // Why the window shows no picture, in lines under its icon; empty: none.
    void setPictureNote(const QString& note);
    // The desktop did not carry out an action asked of this window: a bubble at the bottom of the
    // picture says which, until cleared (empty).
    void setActionNote(const QString& note);
    // What the card says of a failed action.
    static QString actionFailureText(const WindowPreviewActionFailure& failure);

    const WindowPreviewSnapshot& snapshot() const { return m_snapshot; }
    double cardWidth() const { return m_width; }
    bool showsCaption() const { return m_showsCaption; }
    bool isHighlighted() const { return m_highlighted; }
    bool isHovered() const { return m_hovered; }
    bool showsThumbnail() const { return m_image.has_value() && !m_image->isNull(); }
    bool showsAppIcon() const { return !showsThumbnail() && m_appIcon && !m_appIcon->isNull(); }
    // The picture note as drawn: only on the icon card or the glyph, never over a picture.
    QString shownPictureNote() const { return showsThumbnail() ? QString() : m_pictureNote; }
    // The failed action's bubble while it shows; none otherwise.
    PreviewFeedbackBubble* actionNoteBubble() const;
    // The picture note's lines as drawn: wrapped to the picture's width, as many as fit under
    // the icon, the last one elided when even they cannot hold it all.
    QStringList shownPictureNoteLines() const;
    // Where the picture note is drawn, in the card's coordinates, and in which font.
    QRectF pictureNoteRect() const;
    QFont pictureNoteFont() const;
    QRectF pictureRect() const { return QRectF(0, 0, m_width, pictureRatio * m_width); }
    // The side of the application icon shown without a picture.
    static double iconSide(double width) { return std::min(iconSideFraction * width, iconSideLimit); }
    static QSize cardSize(double width, bool showsCaption);
    // Where the picture is drawn: filling the area, centred, cut off where it overflows.
    static QRectF filledRect(const QSizeF& imageSize, const QRectF& area);
    // The controls for a window, in action order (close, minimise, full screen).
    static QList<PreviewTrafficLight> trafficLights(const WindowPreviewSnapshot& snapshot,
                                                    std::function<void(WindowPreviewAction)> perform);

    PreviewCardCaption* caption() const { return m_caption; }
    // The controls' row while hovered; none otherwise.
    PreviewTrafficLights* lights() const;
    // The control of an action while hovered; none otherwise.
    PreviewTrafficLightButton* actionButton(WindowPreviewAction action) const;

    std::function<void(bool hovered)> onHoverChange;
    std::function<void()> onActivate;
    std::function<void(WindowPreviewAction)> onAction;

    // The pointer entered (true) or left (false); reports each change.
    void setHovered(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildLights();
    void relayout();
    void placeActionNote();
    void updateAccessibleDescription();

    WindowPreviewSnapshot m_snapshot;
    std::optional<QImage> m_image;
    std::optional<QIcon> m_appIcon;
    double m_width = 240;
    double m_fontSize = 14;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_showsCaption = false;
    bool m_highlighted = false;
    QString m_pictureNote;
    PreviewCardCaption* m_caption = nullptr;
    PreviewTrafficLights* m_lights = nullptr;
    PreviewFeedbackBubble* m_actionNote = nullptr;
};

} // namespace quaymark
