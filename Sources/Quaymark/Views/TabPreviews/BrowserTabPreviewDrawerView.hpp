#pragma once

#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace quaymark {

class BrowserTabLoadingObserver;
class BrowserTabPreviewControlBar;
class ConversationPreviewCardView;
class Scheduler;
class WebAddressPill;
class WebFaviconPlate;
class WebPreviewToolbarBackground;

// The page area of the mini browser: 260 x 162.5 points (16:10), the captured picture scaled to
// fill and aligned to the top, or the placeholder with the site icon on a plate. Clickable.
class BrowserTabPreviewPageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double pageWidth = 260;
    static constexpr double pageHeight = 162.5;
    static constexpr double plateIconSize = 14;

    explicit BrowserTabPreviewPageView(QWidget* parent = nullptr);
    // `note`: what the placeholder says under the site icon (why there is no picture).
    void setContent(const QImage& picture, const QImage& favicon, const QString& note = {});
    bool showsPicture() const { return !m_picture.isNull(); }
    const QString& note() const { return m_note; }
    // The site icon's plate of the placeholder, shown while there is no picture.
    WebFaviconPlate* faviconPlate() const { return m_plate; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    QString m_note;
    WebFaviconPlate* m_plate = nullptr;
};

// The whole content of the tab-preview drawer: the mini browser of the shown tab or recently closed
// tab (address header with the control bar, the page picture or its placeholder, the Screen
// Recording bar while pictures cannot be taken), or the card of the shown conversation. It reads the drawer's session, placement and feedback models, and
// after every layout change reports its height, for the shown identity and the current
// measurement generation, on a later turn of the event loop. Main thread.
class BrowserTabPreviewDrawerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 10;
    static constexpr int headerVerticalPadding = 6;
    static constexpr int headerHeight = 24;
    static constexpr int headerSpacing = 4;
    static constexpr int feedbackOffset = 28;
    static constexpr int cardPadding = 10;

    struct Callbacks {
        std::function<void(const BrowserTabPreviewTarget&)> onActivate;
        // The conversation card, or the page of a recently closed tab, was clicked.
        std::function<void(const ConversationPreview&)> onActivateConversation;
        std::function<void(BrowserTabPreviewDrawerAction, QWidget* button)> performAction;
        std::function<void(const BrowserTabPreviewContentMeasurement&)> onContentHeight;
        ScreenshotPermissionBar::Request requestScreenRecording;
        // Which tabs are loading (the address line's ring); none: no tab is.
        const BrowserTabLoadingObserver* loading = nullptr;
        // Turns the ring; none: a scheduler of the address line's own.
        Scheduler* scheduler = nullptr;
    };

    BrowserTabPreviewDrawerView(BrowserTabPreviewSessionModel& session, BrowserTabPreviewDrawerPlacementModel& placement,
                                BrowserTabPreviewActionFeedbackModel& feedback, Callbacks callbacks,
                                QWidget* parent = nullptr);

    // The domain the header shows: the target address's host in lower case without one leading
    // "www.", else the displayed address.
    static std::optional<QString> domain(const std::optional<BrowserTabPreviewTarget>& target,
                                         const std::optional<QString>& displayedURL);
    // A recently closed tab's domain: its host the same way, or the stored address as it is when
    // it has none.
    static QString closedTabDomain(const QString& url);
    // The page's tooltip: title and address, the empty ones left out, one per line.
    static QString pageTip(const QString& title, const std::optional<QString>& url);

    WebAddressPill* addressPill() const { return m_pill; }
    WebPreviewToolbarBackground* header() const { return m_header; }
    BrowserTabPreviewControlBar* controlBar() const { return m_bar; }
    BrowserTabPreviewPageView* page() const { return m_page; }
    ScreenshotPermissionBar* permissionBar() const { return m_permission; }
    ConversationPreviewCardView* card() const { return m_card; }
    // The conversation card is the face shown (else the mini browser).
    bool showsCard() const;
    PreviewFeedbackBubble* feedbackBubble() const { return m_bubble; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload();
    void reloadPill();
    // The shown tab's favicon, decoded off the main thread (none until it lands, then reloaded),
    // else the shown conversation's icon.
    QImage favicon();
    void reloadFeedback();
    void placeBubble();
    void fadeBubble(double opacity);
    void scheduleMeasurement();
    void measure();
    double panelFontSize() const;

    BrowserTabPreviewSessionModel& m_session;
    BrowserTabPreviewDrawerPlacementModel& m_placement;
    BrowserTabPreviewActionFeedbackModel& m_feedback;
    Callbacks m_callbacks;
    WebPreviewToolbarBackground* m_header = nullptr;
    WebAddressPill* m_pill = nullptr;
    BrowserTabPreviewControlBar* m_bar = nullptr;
    BrowserTabPreviewPageView* m_page = nullptr;
    QWidget* m_permissionHost = nullptr;
    ScreenshotPermissionBar* m_permission = nullptr;
    QWidget* m_cardHost = nullptr;
    ConversationPreviewCardView* m_card = nullptr;
    PreviewFeedbackBubble* m_bubble = nullptr;
    QGraphicsOpacityEffect* m_bubbleOpacity = nullptr;
    QPropertyAnimation* m_bubbleFade = nullptr;
    bool m_measurementScheduled = false;
    std::optional<BrowserTabPreviewContentMeasurement> m_published;
};

} // namespace quaymark
