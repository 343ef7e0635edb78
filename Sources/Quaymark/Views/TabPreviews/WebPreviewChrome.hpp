#pragma once

#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class DivedRunningIndicator;
class Scheduler;

// The browser-like chrome the web-page previews share. Sizes in points.

// A toolbar strip behind a view: the view sits inset by the bleed at the sides, the top inset at
// the top and 6 at the bottom; the whole strip is filled with the toolbar colour and a 0.5 line of
// the divider colour runs along its bottom edge.
class WebPreviewToolbarBackground final : public QWidget {
    Q_OBJECT
public:
    static constexpr double bottomBleed = 6;
    static constexpr double dividerHeight = 0.5;

    WebPreviewToolbarBackground(QWidget* content, double horizontalBleed, double topInset, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QRectF dividerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

// The address line of a page: its 16-point icon (corners rounded by 4; the grey globe without
// one), the title (13 semibold, kept whole first), the domain (cut in its middle; semibold and
// primary without a title, regular and secondary beside one) and, while loading, the busy ring
// with the "Loading" tip. 24 high on a rounded field of the address colour.
class WebAddressPill final : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 24;
    static constexpr double iconSide = 16;
    static constexpr double iconRadius = 4;
    static constexpr double spacing = 6;
    static constexpr double leadingPadding = 7;
    static constexpr double trailingPadding = 10;
    static constexpr double cornerRadius = 8;
    static constexpr double indicatorSide = 14;
    static constexpr double fontSize = 13;

    // The busy ring turns on the scheduler; none: a scheduler of the pill's own.
    explicit WebAddressPill(Scheduler* scheduler = nullptr, QWidget* parent = nullptr);
    ~WebAddressPill() override;

    void setContent(std::optional<QString> title, std::optional<QString> domain, bool isLoading, QImage icon);

    const std::optional<QString>& title() const { return m_title; }
    const std::optional<QString>& domain() const { return m_domain; }
    bool isLoading() const { return m_isLoading; }
    bool showsTitle() const { return m_title && !m_title->isEmpty(); }
    bool showsSiteIcon() const { return !m_icon.isNull(); }
    QFont titleFont() const;
    QFont domainFont() const;
    QColor domainColor() const;
    // Where the parts are drawn, in the pill's coordinates (empty when not shown).
    QRectF iconRect() const;
    QRectF titleRect() const;
    QRectF domainRect() const;
    // The busy ring, shown only while loading.
    DivedRunningIndicator* loadingIndicator() const { return m_indicator; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QRectF icon;
        QRectF title;
        QRectF domain;
        QRectF indicator;
    };
    Row row() const;

    std::unique_ptr<Scheduler> m_ownScheduler;
    std::optional<QString> m_title;
    std::optional<QString> m_domain;
    bool m_isLoading = false;
    QImage m_icon;
    QWidget* m_indicatorHost = nullptr;
    DivedRunningIndicator* m_indicator = nullptr;
};

// A site icon on a white rounded plate: the icon (the globe in black at 38 % without one) fitted
// in a `size` square, 10 points of plate around it, corners rounded by 12, a soft shadow below.
class WebFaviconPlate final : public QWidget {
    Q_OBJECT
public:
    static constexpr double padding = 10;
    static constexpr double cornerRadius = 12;
    static constexpr double globeSize = 16;
    // Room around the plate for its shadow.
    static constexpr double shadowMargin = 4;

    WebFaviconPlate(double size, QWidget* parent = nullptr);

    void setImage(QImage image);
    const QImage& image() const { return m_image; }
    bool showsGlobe() const { return m_image.isNull(); }
    double iconSize() const { return m_size; }
    // The plate and the icon's square in the widget's coordinates.
    QRectF plateRect() const;
    QRectF iconRect() const;
    // The globe's tint.
    static QColor globeColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    QImage m_image;
};

// A web tab's three controls: close (red, "xmark"), reload (yellow, "arrow.clockwise") and copy
// title and link (green, "checkmark" while just copied, else "link"). Holds no state.
class WebTabTrafficLights final : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    WebTabTrafficLights(bool isCopied, Action close, Action reload, Action copy, QWidget* parent = nullptr);

    static QList<PreviewTrafficLight> lights(bool isCopied, Action close, Action reload, Action copy);
    void setContent(bool isCopied, Action close, Action reload, Action copy);
    PreviewTrafficLights* row() const { return m_row; }

private:
    PreviewTrafficLights* m_row = nullptr;
};

} // namespace quaymark
