#pragma once

#include "Shortcuts/ShortcutItem.hpp"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark {

namespace platform {
class AppBindings;
class FileEvents;
} // namespace platform

class SerialQueue;

// Which shortcuts have a link preview, and the application that opens a non-file link. Handler
// look-ups read the desktop's associations off the main thread and are kept per link text (found
// or not) until an association list or an applications folder changes. Main thread.
class LinkShortcutPreview final : public QObject {
    Q_OBJECT
public:
    // Link texts whose handler is kept at most.
    static constexpr int maximumCachedHandlers = 256;

    struct Environment {
        std::shared_ptr<const platform::AppBindings> bindings;
        // Watches the association lists and applications folders; none: the cache is never dropped.
        std::shared_ptr<platform::FileEvents> fileEvents;
        // The association lists ("mimeapps.list") and applications folders to watch; a missing
        // file is watched through its folder.
        QStringList watchedPaths;
    };

    explicit LinkShortcutPreview(Environment environment, QObject* parent = nullptr);
    ~LinkShortcutPreview() override;

    // A scheme shortcut that is no drawer shortcut, not the Trash shortcut (by id, or value
    // exactly "quaymark://trash") and whose trimmed value is not empty.
    static bool supports(const ShortcutItem& shortcut);
    // The link text a handler is looked up for: none for an unsupported shortcut or a local file.
    static std::optional<QString> handlerKey(const ShortcutItem& shortcut);

    // The cached handler (an application entry's path as a file URL): the outer none while it is
    // not known yet, then the answer (none: no application opens it).
    std::optional<std::optional<QUrl>> cachedHandler(const ShortcutItem& shortcut) const;
    // The cached handler, or none; a link not known yet is looked up and handlersChanged follows.
    std::optional<QUrl> handlerAppURL(const ShortcutItem& shortcut);
    // The handler, from the cache at once or after a look-up (on the main thread); none for an
    // unsupported shortcut or a local file.
    void lookUpHandler(const ShortcutItem& shortcut, std::function<void(std::optional<QUrl>)> done);

    // Forgets every answer (an association changed).
    void dropCache();
    int cachedCount() const { return int(m_cache.size()); }

    // The look-up itself: "x-scheme-handler/<scheme>" of a valid URL with a scheme. Blocking.
    static std::optional<QUrl> lookUp(const platform::AppBindings& bindings, const QString& linkText);

Q_SIGNALS:
    void handlersChanged();
    void cacheDropped();

private:
    void finish(const QString& key, int generation, std::optional<QUrl> handler);
    void watch();

    Environment m_environment;
    std::unique_ptr<SerialQueue> m_queue;
    QHash<QString, std::optional<QUrl>> m_cache;
    QStringList m_cacheOrder;
    QHash<QString, std::vector<std::function<void(std::optional<QUrl>)>>> m_waiting;
    int m_generation = 0;
    struct Watches;
    std::unique_ptr<Watches> m_watches;
};

} // namespace quaymark
