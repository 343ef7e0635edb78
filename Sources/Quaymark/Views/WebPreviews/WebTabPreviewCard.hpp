#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

class BrowserTabLoadingObserver;
class DivedRunningIndicator;
class NotificationCenter;
class PreviewCardCaption;
class Scheduler;
class WebFaviconPlate;
class WebTabTrafficLights;

// One open tab of a web shortcut's site: the page's picture (its favicon on a plate until one is
// found), the title caption when asked, the close, reload and copy lights while the pointer is
// over it, and the busy ring while the tab loads. A click elsewhere on the card activates the tab.
// The lights' copied mark and the hover end when the window-preview drawer closes. Main thread.
class WebTabPreviewCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr double pictureHeight = 150;
    static constexpr double captionHeight = 24;
    static constexpr double cornerRadius = 10;
    static constexpr double plateIconSize = 34;
    static constexpr double indicatorPadding = 6;
    // The pictures are drawn from scaled copies shared by every card and paint of one picture at
    // one size, kept up to this many bytes.
    static constexpr qsizetype maximumScaledPictureBytes = 16 * 1024 * 1024;
    // How many scaled copies the cards have made so far.
    static int scaledPictureScalings();

    // Delivers the tab's picture (none: nothing stored and nothing captured) to `deliver`, on
    // the main thread, while `context` lives.
    using ImageLoader = std::function<void(const BrowserTabPreviewTarget& target, QObject* context,
                                           std::function<void(std::optional<QImage>)> deliver)>;

    struct Actions {
        std::function<void(bool)> onHoverChange;
        std::function<void()> activate;
        std::function<void()> close;
        std::function<void()> reload;
        std::function<void()> copy;
    };
    struct Environment {
        ImageLoader loadImage;
        BrowserTabLoadingObserver* loading = nullptr;
        // The drawer's announcements; none: the shared centre.
        NotificationCenter* notifications = nullptr;
        double panelFontSize = 14;
    };

    WebTabPreviewCard(BrowserTabPreviewTarget target, double width, bool showsCaption, bool isHighlighted, Actions actions,
                      Environment environment, QWidget* parent = nullptr);
    ~WebTabPreviewCard() override;

    const BrowserTabPreviewTarget& target() const { return m_target; }
    // Another tab, or the same with other details; the picture is looked up again when the id changed.
    void setTarget(BrowserTabPreviewTarget target);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_isHighlighted; }
    bool showsCaption() const { return m_showsCaption; }
    const QImage& image() const { return m_image; }
    bool isHovered() const { return m_isHovered; }
    bool isCopied() const { return m_isCopied; }
    // The favicon plate while no picture shows; none otherwise.
    WebFaviconPlate* faviconPlate() const;
    PreviewCardCaption* caption() const { return m_caption; }
    // The lights while hovered; none otherwise.
    WebTabTrafficLights* lights() const;
    // The busy ring while the tab loads; none otherwise.
    QWidget* loadingIndicator() const;
    QRectF pictureRect() const { return QRectF(0, 0, width(), pictureHeight); }
    int imageLoads() const { return m_imageLoads; }

    // The pointer entered or left (the hover region); tests drive it as the pointer does.
    void setHovered(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadImage();
    void updateFavicon();
    void updateLights();
    void updateLoading();
    void drawerDidClose();

    BrowserTabPreviewTarget m_target;
    double m_width;
    bool m_showsCaption;
    bool m_isHighlighted;
    Actions m_actions;
    Environment m_env;
    QImage m_image;
    bool m_isHovered = false;
    bool m_isCopied = false;
    quint64 m_loadGeneration = 0;
    int m_imageLoads = 0;
    WebFaviconPlate* m_plate = nullptr;
    PreviewCardCaption* m_caption = nullptr;
    WebTabTrafficLights* m_lights = nullptr;
    QWidget* m_indicatorHost = nullptr;
    QObject m_observerContext;
};

} // namespace quaymark
