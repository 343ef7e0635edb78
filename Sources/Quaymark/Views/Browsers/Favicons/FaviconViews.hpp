#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class TabPreviewSeam;

// The default page icon: a globe drawn as one black path in a 1024 x 1024 box, a template image.
namespace ChromeDefaultFaviconImage {
// The SVG document of the globe.
const QByteArray& svgData();
// The globe, made once on first use: the SVG rendered as a template image; when that does not
// render, the "globe" line icon at 16 points; failing that, an empty 18 x 18 image.
const QImage& image();
// The same choice for any SVG text and fallback icon (the rule behind image()).
QImage imageFrom(const QByteArray& svg, const std::function<std::optional<QImage>()>& namedGlobe);
} // namespace ChromeDefaultFaviconImage

// Draws `templateImage` in `color`, scaled to fit `rect` with its aspect ratio kept, centred.
void paintTemplateImageFitted(QPainter& painter, const QRectF& rect, const QImage& templateImage, const QColor& color);
// Draws a favicon image scaled to fit `rect` with its aspect ratio kept, centred.
void paintImageFitted(QPainter& painter, const QRectF& rect, const QImage& image);

// The globe in the primary foreground colour, fitted to the view.
class ChromeDefaultFaviconView : public QWidget {
    Q_OBJECT
public:
    explicit ChromeDefaultFaviconView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A favicon from image data, decoded once per key off the main thread through FaviconImageCache;
// the globe until the image lands. The caller picks a key that changes with the data (the tab rows
// use the tab's identity and the byte count). Data that is not an image shows the globe.
class CachedFaviconView : public QWidget {
    Q_OBJECT
public:
    CachedFaviconView(QString cacheKey, QByteArray data, QWidget* parent = nullptr);

    void setFavicon(const QString& cacheKey, const QByteArray& data);
    const QString& cacheKey() const { return m_cacheKey; }
    // The decoded favicon, or none when the view shows the globe (asks for the decode on a miss).
    std::optional<QImage> resolvedImage() const;
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_cacheKey;
    QByteArray m_data;
};

// The favicon of a recently closed tab. Shown, in order: the data fetched for it decoded under
// "closed:" + url, an image already cached under that key, else the globe. While on screen it
// fetches the favicon of (browser, url, not private) from the tab-preview cache once per url,
// unless the image is already cached; the fetch is dropped when the view hides or goes away.
class ClosedTabFaviconView : public QWidget {
    Q_OBJECT
public:
    using Fetcher = std::function<QCoro::Task<std::optional<QByteArray>>(BrowserTabFaviconKey)>;

    // `fetcher` empty: the shared one (none set: nothing is fetched).
    ClosedTabFaviconView(QString url, std::optional<QString> bundleIdentifier, Fetcher fetcher = {},
                         QWidget* parent = nullptr);

    static QString cacheKey(const QString& url);
    QString cacheKey() const { return cacheKey(m_url); }
    const std::optional<QByteArray>& fetchedData() const { return m_data; }
    std::optional<QImage> resolvedImage() const;
    QSize sizeHint() const override { return {16, 16}; }

    // The fetcher of closed-tab views made without one; the program sets it at start.
    static void setSharedFetcher(Fetcher fetcher);
    // A fetcher that asks the tab-preview cache.
    static Fetcher previewCacheFetcher(std::shared_ptr<TabPreviewSeam> previews);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startFetchIfNeeded();
    QCoro::Task<void> fetch(TaskSlot::Token token, Fetcher fetcher, BrowserTabFaviconKey key, QString url);

    QString m_url;
    std::optional<QString> m_bundleIdentifier;
    Fetcher m_fetcher;
    std::optional<QByteArray> m_data;
    std::optional<QString> m_fetchedURL; // the url whose fetch finished or was not needed
    TaskSlot m_task;
};

} // namespace quaymark
