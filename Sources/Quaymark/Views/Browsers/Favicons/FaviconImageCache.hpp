#pragma once

#include "Views/Browsers/Favicons/FaviconDecoding.hpp"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWidget;

namespace quaymark {

// Decoded favicon images under string keys, at most `limit` of them; the least recently used
// image goes first. The same bytes under another key (one site's icon in many tabs) are decoded
// once: the images are also held by their data, as many. Bytes that are no image are remembered
// under their keys and by their data (as many again) and not decoded twice. Safe to use from any
// thread.
//
// `request` is the main thread's way in: it never decodes on the caller's thread. A held image is
// answered at once; otherwise the decode runs on the executor (the shared worker pool), one per
// distinct data however many keys and callers ask for it meanwhile, and each caller's `landed` is
// called by a queued call on the main thread (the thread of the first request) once the result is
// stored, unless its receiver went away first.
class FaviconImageStore {
public:
    static constexpr int defaultLimit = 400;
    static constexpr qsizetype maximumDataKeyBytes = 256 * 1024;

    using Executor = std::function<void(std::function<void()>)>;
    using Decoder = std::function<std::optional<QImage>(const QByteArray&, QSize)>;

    // `executor` empty: the shared worker pool; `decoder` empty: FaviconDecoding::decode.
    explicit FaviconImageStore(int limit = defaultLimit, Executor executor = {}, Decoder decoder = {});
    ~FaviconImageStore();
    FaviconImageStore(const FaviconImageStore&) = delete;
    FaviconImageStore& operator=(const FaviconImageStore&) = delete;

    // On the calling thread: the image held under the key (the data is not looked at then) if it
    // was decoded for `box` or larger; otherwise the data decoded and stored under the key. None
    // when the data is not an image.
    std::optional<QImage> image(const QString& key, const QByteArray& data, QSize box = {});

    enum class State { ready, undecodable, decoding };
    struct Answer {
        State state = State::decoding;
        QImage image; // when ready
    };
    // Never decodes on the calling thread (see above); called from the main thread only.
    Answer request(const QString& key, const QByteArray& data, QSize box, QObject* receiver, std::function<void()> landed);

    // The image held under the key, without decoding anything.
    std::optional<QImage> cached(const QString& key) const;
    bool contains(const QString& key) const;
    int count() const;
    int limit() const;
    // Counts every decode attempt, for tests of the once-per-image rule.
    int decodeCount() const;
    // Decodes started by `request` that have not landed yet.
    int decodesInFlight() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// The program's one favicon image cache (tab rows, closed tabs, recent activity).
namespace FaviconImageCache {
FaviconImageStore& images();
} // namespace FaviconImageCache

// A view's favicon through the cache, for painting: the image once it is decoded for `points` at
// the view's pixel ratio, none (the view paints its placeholder) until then. A miss asks for the
// decode, whose landing repaints the view.
std::optional<QImage> faviconForView(QWidget* view, const QString& key, const QByteArray& data, QSizeF points,
                                     FaviconImageStore& store = FaviconImageCache::images());
// The box in device pixels that a favicon of `points` is decoded for at a pixel ratio.
QSize faviconBox(QSizeF points, qreal devicePixelRatio);

} // namespace quaymark
