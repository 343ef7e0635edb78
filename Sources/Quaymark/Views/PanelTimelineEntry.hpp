#pragma once

#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Conversations/DivedSidebarThreadInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

namespace quaymark {

// What the time list reads of a Notion or Obsidian note; the notes feeds hand their entries over
// in this form.
struct PanelTimelineNote {
    QUuid id;
    qint32 sourcePID = 0;    // the application process the note was read from
    QString sourceUserID;    // "obsidian" for Obsidian notes
    QString title;
    std::optional<QDateTime> editedAt;
    QString filePath;        // the note's file, for an Obsidian note; its card reads it

    bool isObsidian() const { return sourceUserID == QLatin1String("obsidian"); }
    bool operator==(const PanelTimelineNote&) const = default;
};

// The identifiers of the time list's items. The "thread:" and "notion:" forms are also the keys of
// the closed-item store.
namespace PanelTimelineIDs {
QString chrome(const ChromeTabInfo& tab);
QString generic(const GenericTabInfo& tab);
QString thread(const QString& threadID);
// The UUID as 36 upper-case characters in the hyphenated grouping.
QString note(const QUuid& noteID);
QString closedTab(const QString& url);
} // namespace PanelTimelineIDs

// One row of the time list: a browser tab, a conversation thread or a note, dated by its own last
// activity (none when it has no recent one).
struct PanelTimelineEntry {
    struct ChromeTab {
        ChromeTabInfo tab;
        ChromeWindowTabsInfo windowTabs;
        WindowInfo window;
    };
    struct GenericTab {
        GenericTabInfo tab;
        GenericWindowTabsInfo windowTabs;
        WindowInfo window;
    };
    struct Thread {
        DivedSidebarThreadInfo thread;
        // The project the thread is listed under; its id's prefix names the assistant.
        QString projectID;
    };
    struct Note {
        PanelTimelineNote note;
    };
    using Target = std::variant<ChromeTab, GenericTab, Thread, Note>;

    QString id;
    std::optional<QDateTime> date;
    QString title;
    RunningAppInfo app;
    Target target;

    bool isBrowserTab() const
    {
        return std::holds_alternative<ChromeTab>(target) || std::holds_alternative<GenericTab>(target);
    }
};

// One row of the recently closed page: a thread or note closed from the list (with the entry the
// time list would show for it, shared and never changed) or a tab closed in its browser.
struct PanelClosedItem {
    using Content = std::variant<std::shared_ptr<const PanelTimelineEntry>, BrowserClosedTabStore::Entry>;

    QString id;
    QDateTime closedAt;
    Content content;

    static PanelClosedItem timeline(QString id, QDateTime closedAt, PanelTimelineEntry entry)
    {
        return PanelClosedItem{std::move(id), std::move(closedAt),
                               std::make_shared<const PanelTimelineEntry>(std::move(entry))};
    }
    static PanelClosedItem tab(BrowserClosedTabStore::Entry entry)
    {
        QString id = PanelTimelineIDs::closedTab(entry.url);
        QDateTime closedAt = entry.closedAt;
        return PanelClosedItem{std::move(id), std::move(closedAt), std::move(entry)};
    }

    const PanelTimelineEntry* timelineEntry() const
    {
        const auto* entry = std::get_if<std::shared_ptr<const PanelTimelineEntry>>(&content);
        return entry ? entry->get() : nullptr;
    }
    const BrowserClosedTabStore::Entry* closedTab() const { return std::get_if<BrowserClosedTabStore::Entry>(&content); }
};

// Where a timeline row stands.
struct PanelTimelineRowContext {
    RunningAppInfo app;
    bool showsAppBadge = false; // tab rows draw the owning application's icon over their favicon
    bool showsTime = false;     // a thread row shows its relative time
    bool isClosed = false;      // on the recently closed page
};

} // namespace quaymark
