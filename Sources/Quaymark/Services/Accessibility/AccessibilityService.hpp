#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Apps/AccessibilityWindowDetails.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

namespace platform {
class Accessibility;
class KeyEvents;
class WindowServer;
} // namespace platform

// Remembers, across restarts, that the system's accessibility prompt was asked for (the runtime
// store key "Quaymark.accessibilityPermissionPrompted").
class AccessibilityPromptRecord {
public:
    static constexpr auto runtimeKey = "Quaymark.accessibilityPermissionPrompted";
    virtual ~AccessibilityPromptRecord() = default;
    virtual bool wasPrompted() const = 0;
    virtual void markPrompted() = 0;
};

class QuaymarkRuntimeStore;

// The flag as the program keeps it: in the runtime store.
class RuntimeStoreAccessibilityPromptRecord final : public AccessibilityPromptRecord {
public:
    explicit RuntimeStoreAccessibilityPromptRecord(QuaymarkRuntimeStore& store) : m_store(store) {}
    bool wasPrompted() const override;
    void markPrompted() override;

private:
    QuaymarkRuntimeStore& m_store;
};

// Windows of other processes through accessibility: lists them with numbers, titles, frames, roles
// and states; raises, closes and un-minimises them; reads an application's focused-window title.
// Synchronous: each read may block for the element's messaging time-out.
class AccessibilityService {
public:
    static constexpr Duration messagingTimeout = Duration(200);
    static constexpr Duration focusedTitleTimeout = Duration(250);
    // A close button that reported success but left the window on screen gets command-W after this.
    static constexpr Duration closeFallbackDelay = Duration(600);

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::WindowServer> windowServer;
        std::shared_ptr<platform::KeyEvents> keyEvents;
        std::shared_ptr<AccessibilityPromptRecord> promptRecord;
        Scheduler* scheduler = nullptr; // runs the close fallback; none: no fallback
    };

    explicit AccessibilityService(Dependencies dependencies);
    ~AccessibilityService();

    // Every window of each process that has one; empty without trust.
    QHash<qint32, QList<AccessibilityWindowDetails>> windowsByPID(const QSet<qint32>& pids) const;
    // The same for some processes whose windows were read before: a window with a number in
    // `known` and not in `changed` keeps its known details unread.
    struct KnownWindows {
        QHash<quint32, AccessibilityWindowDetails> known;
        QSet<quint32> changed;
    };
    QHash<qint32, QList<AccessibilityWindowDetails>> windowsByPID(const QSet<qint32>& pids,
                                                                  const QHash<qint32, KnownWindows>& known) const;
    // Standard windows only; one entry for every process asked about.
    QHash<qint32, AccessibilityWindowInventoryResult> trustedWindowInventory(const QSet<qint32>& pids) const;

    void raise(const WindowInfo& window);
    void close(const WindowInfo& window);
    // Whether any minimised window was found (and un-minimising was asked for).
    bool restoreAllWindows(const QSet<qint32>& pids);
    std::optional<QString> focusedWindowTitle(qint32 pid) const;

    // The accessibility window of a window-server window: by number, then title, then frame.
    struct FoundWindow {
        platform::AccessibilityElement application;
        platform::AccessibilityElement window;
    };
    std::optional<FoundWindow> findWindow(const WindowInfo& window, bool matchTitle = true) const;

    const platform::Accessibility& accessibility() const { return *m_deps.accessibility; }
    bool isTrusted() const;
    // The accessibility's answer generation (see platform::Accessibility::answerGeneration).
    std::optional<quint64> answerGeneration() const;

    // Shows the system's accessibility prompt unless the record says it was shown before.
    void askForPermissionOnce();

private:
    QList<AccessibilityWindowDetails> windowDetails(qint32 pid, const KnownWindows* known = nullptr) const;
    std::optional<QList<AccessibilityWindowDetails>> trustedWindowDetails(qint32 pid) const;
    std::optional<QList<platform::AccessibilityElement>> windowElements(const platform::AccessibilityElement& app) const;
    std::optional<QString> stringAttribute(const QString& name, const platform::AccessibilityElement& element) const;
    std::optional<QRectF> frame(const platform::AccessibilityElement& element) const;
    bool boolAttribute(const QString& name, const platform::AccessibilityElement& element) const;
    void focusWindowForClose(const FoundWindow& found);
    bool hasKeyboardFocus(const FoundWindow& found) const;
    bool hasAttachedSheet(const platform::AccessibilityElement& window) const;
    void pressCloseWindowShortcut(const FoundWindow& found, qint32 pid);
    void scheduleShortcutCloseFallback(const WindowInfo& window);

    Dependencies m_deps;
    std::unique_ptr<QObject> m_context; // pending fallbacks die with the service
};

} // namespace quaymark
