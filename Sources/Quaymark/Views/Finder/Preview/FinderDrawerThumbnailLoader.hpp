#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Finder/FinderDrawerFileItem.hpp"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>

#include <memory>
#include <optional>

namespace quaymark {

class FinderDrawerIconFactory;
class FinderDrawerThumbnailService;

// What a thumbnail loader works with.
struct FinderDrawerThumbnailDependencies {
    FinderDrawerThumbnailService* thumbnails = nullptr; // none: the shared one (icons only without)
    FinderDrawerIconFactory* icons = nullptr;           // none: the shared one, else one of its own
    Scheduler* scheduler = nullptr;                     // none: a QtScheduler of its own
    qreal scale = 0;                                    // 0: the primary screen's, 2 without one
};

// Loads the picture of one file for the inspector: its content thumbnail when it can have one
// (not a folder, not a link), otherwise its icon; when the thumbnail takes longer than
// kFallbackDelay the icon stands in until it arrives. A new load or cancel() ends the running
// one together with its stand-in, so only the newest load sets the picture. The picture stays
// until a load replaces it. Main thread.
class FinderDrawerThumbnailLoader : public QObject {
    Q_OBJECT
public:
    static constexpr Duration kFallbackDelay = Duration(150);
    // The inspector's request in points, times the screen's scale.
    static constexpr QSize kRequestPoints = QSize(360, 260);

    using Dependencies = FinderDrawerThumbnailDependencies;

    explicit FinderDrawerThumbnailLoader(Dependencies dependencies = {}, QObject* parent = nullptr);
    ~FinderDrawerThumbnailLoader() override;

    // Reads the file's kind and date off the main thread, then loads.
    void load(const QUrl& url);
    void load(const FinderDrawerFileItem& item);
    void cancel();
    // Drops the picture too.
    void clear();

    static bool shouldUseThumbnail(const FinderDrawerFileItem& item);
    QSize requestPixelSize() const;

    const QImage& image() const { return m_image; }
    QUrl url() const { return m_url; }
    bool isLoading() const { return m_loading; }

Q_SIGNALS:
    void imageChanged();

private:
    void start(const FinderDrawerFileItem& item, quint64 generation);
    void showIcon(const FinderDrawerFileItem& item);
    void setImage(QImage image);
    void finish();

    Dependencies m_dependencies;
    QPointer<FinderDrawerThumbnailService> m_thumbnails;
    std::unique_ptr<Scheduler> m_ownScheduler;
    std::unique_ptr<FinderDrawerIconFactory> m_ownIcons;
    ScheduledTask m_fallback;
    QImage m_image;
    QUrl m_url;
    std::optional<FinderDrawerFileItem> m_item;
    quint64 m_generation = 0;
    bool m_loading = false;
};

} // namespace quaymark
