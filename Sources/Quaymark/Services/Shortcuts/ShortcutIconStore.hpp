#pragma once

#include "Services/Shortcuts/ShortcutDragAppearance.hpp"
#include "Services/Shortcuts/ShortcutIconImages.hpp"
#include "Services/Shortcuts/ShortcutIconImportCheck.hpp"
#include "Services/Shortcuts/ShortcutTargetIcons.hpp"
#include "Settings/AppSettings.hpp"

#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark {

class SerialQueue;

// Every picture that stands for a shortcut. It keeps the icon files the user picked (or that
// were supplied) in the program's folder "ShortcutIcons" beside the configuration, copied in
// under the shortcut's identifier; it loads them, makes a shortcut's default image from its
// target (an application's or file's icon, a link's handler, a web or link glyph) and picks the
// image a shortcut shows by its icon style.
//
// The synchronous image calls are safe from any thread and read files on a cache miss. The main
// thread asks through the look-ups instead: they answer from memory, and what is not there yet
// is loaded on worker lanes and announced by imagesLoaded().
class ShortcutIconStore : public QObject {
    Q_OBJECT
public:
    // Results of look-ups kept (including "nothing": the caller draws its fallback).
    static constexpr int kSettledLookupEntries = 512;
    // Worker lanes a batch of misses is spread over at most.
    static constexpr int kMaximumLanes = 4;

    // Draws a text icon; called on the main thread.
    using TextIconRenderer = std::function<std::optional<QImage>(const ShortcutTextIcon&)>;

    // An empty folder: no path is managed and nothing can be imported. Without target icons a
    // file or application target has no default image.
    explicit ShortcutIconStore(QString iconDirectory, std::shared_ptr<const ShortcutTargetIcons> targets = {},
                               QObject* parent = nullptr);
    ~ShortcutIconStore() override;

    // The store the program made at start-up; none before or after.
    static ShortcutIconStore* shared();
    static void installShared(ShortcutIconStore* store);

    void setTextIconRenderer(TextIconRenderer renderer);

    const QString& iconDirectory() const { return m_iconDirectory; }
    // The path, standardised, lies inside the folder.
    bool isManagedPath(const QString& path) const;

    // Copies an image file into the folder as "<UUID>-custom.<ext>" or "<UUID>-default.<ext>"
    // ("png" without an extension). The copy is written under a private name in the folder and
    // renamed onto its place only once complete, so a failed import keeps the earlier icon; other
    // files of the same base name are removed then, except those in `stillNamed`. None when the
    // source is no regular, readable image file within ShortcutIconImportCheck::kImportLimits or the copy fails.
    std::optional<QString> importIcon(const QString& sourcePath, const QUuid& shortcutID, bool custom,
                                      const QStringList& stillNamed = {}) const;
    // A managed path is returned as it is (trimmed); any other path is imported.
    std::optional<QString> importIconIfNeeded(const QString& path, const QUuid& shortcutID, bool custom,
                                              const QStringList& stillNamed = {}) const;
    // Moves every shortcut icon kept outside the folder into it: a picked image into the
    // "-custom" place, an image that is also the default icon into the "-default" place; a file
    // another field names is never removed; a shortcut whose file cannot be imported stays as it was.
    AppSettings migrateExternalIconPaths(AppSettings settings) const;

    // Synchronous pictures (any thread; a text icon only on the main thread).
    std::optional<QImage> image(const QString& path) const { return m_images->image(path); }
    QImage appIcon(const QString& path, int points) const { return m_images->appIcon(path, points); }
    std::optional<QImage> defaultImage(const QString& target) const { return m_images->defaultImage(target); }
    std::optional<QImage> configuredImage(const ShortcutItem& shortcut) const;
    static ShortcutDragAppearance dragAppearance(const QImage& image, int canvasSize, int alphaThreshold)
    {
        return ShortcutDragAppearance::of(image, canvasSize, alphaThreshold);
    }

    // Main-thread look-ups that never read files: `known` is false while the answer is being
    // loaded (imagesLoaded() follows); a known answer without image means "draw the fallback".
    struct Lookup {
        bool known = false;
        std::optional<QImage> image;
    };
    Lookup lookUpConfiguredImage(const ShortcutItem& shortcut);
    Lookup lookUpDefaultImage(const QString& target);

Q_SIGNALS:
    // Some look-ups that were not known are now: ask again.
    void imagesLoaded();

private:
    struct Pending {
        QString key;
        std::function<std::optional<QImage>(ShortcutIconImages&)> load;
    };
    void enqueue(Pending pending);
    void dispatch();
    void settle(quint64 generation, const QList<QPair<QString, std::optional<QImage>>>& results);
    void forgetAfterImport(const QStringList& paths) const;
    Lookup settled(const QString& key) const;

    QString m_iconDirectory;
    std::shared_ptr<ShortcutIconImages> m_images;
    TextIconRenderer m_textIcons;
    std::vector<std::unique_ptr<SerialQueue>> m_lanes;
    QList<Pending> m_pending;
    QSet<QString> m_inFlight;
    bool m_dispatchQueued = false;
    // Bumped by every import: answers loaded before it are not kept.
    mutable quint64 m_generation = 0;
    mutable QCache<QString, std::optional<QImage>> m_settled{kSettledLookupEntries};
};

} // namespace quaymark
