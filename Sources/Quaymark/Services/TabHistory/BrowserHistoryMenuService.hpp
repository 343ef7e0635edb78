#pragma once

#include "Foundation/Clock.hpp"
#include "Models/TabHistory/BrowserHistoryMenuSnapshot.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Sleeper;

namespace platform {
class Accessibility;
class Workspace;
} // namespace platform

// Reads a browser's History menu through accessibility into a snapshot, without opening it, and
// presses a picked item of it later once the item is found unchanged in the current menu bar.
// Synchronous: every call blocks on accessibility messaging (and, while pressing, on short
// sleeps), so callers run it off the main thread. Keeps no shared state.
class BrowserHistoryMenuService {
public:
    using ProcessActivator = std::function<void(qint32 pid)>;

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::Workspace> workspace;
        const Clock* clock = nullptr;  // none: the system clock
        Sleeper* sleeper = nullptr;    // none: real sleeps
    };

    Duration messagingTimeout = Duration(200);
    int maximumDepth = 6;        // the History menu-bar item is level 0
    int maximumItemCount = 500;  // nodes of one snapshot, the menu-bar item included
    // Called once at the start of an action. Default: activates the application with all its
    // windows unless it has gone.
    ProcessActivator processActivator;

    explicit BrowserHistoryMenuService(Dependencies dependencies, ProcessActivator activator = {});

    BrowserHistoryMenuLoadResult load(qint32 pid) const;
    BrowserHistoryMenuActionResult perform(const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot& snapshot,
                                           qint32 pid) const;

    static constexpr Duration kDiaMenuWait = Duration(800);
    static constexpr Duration kRaisedWindowWait = Duration(500);
    static constexpr Duration kPollInterval = Duration(25);

private:
    using Element = platform::AccessibilityElement;
    struct ReadLimitExceeded {};

    std::optional<Element> elementAttribute(const QString& name, const Element& element) const;
    QList<Element> elementsAttribute(const QString& name, const Element& element) const;
    std::optional<QString> optionalStringAttribute(const QString& name, const Element& element) const;
    std::optional<bool> boolAttribute(const QString& name, const Element& element) const;
    std::optional<int> numberAttribute(const QString& name, const Element& element) const;
    QList<Element> menuItemElements(const Element& element) const;
    std::optional<BrowserHistoryMenuShortcut> shortcut(const Element& element) const;
    BrowserHistoryMenuNode signatureNode(const Element& element, const QList<int>& path) const;
    std::expected<BrowserHistoryMenuNode, ReadLimitExceeded> snapshotNode(const Element& element, const QList<int>& path,
                                                                          int depth, int& itemCount) const;
    std::optional<QList<Element>> itemElementLineage(const Element& menuBar, const QList<int>& path) const;
    std::optional<QList<Element>> validatedItemLineage(const BrowserHistoryMenuNode& node,
                                                       const BrowserHistoryMenuSnapshot& snapshot,
                                                       const Element& menuBar) const;
    std::optional<QList<Element>> lineageAfterRaisingOtherWindow(const BrowserHistoryMenuNode& node,
                                                                 const BrowserHistoryMenuSnapshot& snapshot,
                                                                 const Element& appElement, const Element& menuBar) const;
    // Re-reads the menu bar every 25 ms until the node's validated lineage shows or the time is up.
    std::optional<QList<Element>> pollValidatedLineage(const BrowserHistoryMenuNode& node,
                                                       const BrowserHistoryMenuSnapshot& snapshot,
                                                       const Element& appElement, Duration budget) const;
    Element applicationElement(qint32 pid) const;

    Dependencies m_deps;
};

// Which top-level menu of a menu bar is the History menu: the one whose own items carry the
// History signature. Titles, languages and positions play no part.
namespace BrowserHistoryMenuLocator {
// None when no menu, or more than one, carries the signature.
std::optional<BrowserHistoryMenuNode> historyMenu(const QList<BrowserHistoryMenuNode>& topLevelNodes);
} // namespace BrowserHistoryMenuLocator

namespace BrowserHistoryMenuActionValidator {
// The snapshot's nodes from the root to the node at the path; none when the path does not resolve.
std::optional<QList<BrowserHistoryMenuNode>> lineage(const QList<int>& path, const BrowserHistoryMenuSnapshot& snapshot);
// Whether the identities read now along the item's path equal those of the snapshot's lineage.
bool matches(const BrowserHistoryMenuNode& item, const BrowserHistoryMenuSnapshot& snapshot,
             const QList<BrowserHistoryMenuIdentity>& currentLineage);
} // namespace BrowserHistoryMenuActionValidator

// Which applications are offered the History mirror: the vertical list's browsers and assistants,
// except the assistant apps, which have no History menu worth showing.
namespace BrowserHistoryMenuPolicy {
bool supports(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);
} // namespace BrowserHistoryMenuPolicy

} // namespace quaymark
