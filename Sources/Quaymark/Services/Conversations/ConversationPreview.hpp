#pragma once

#include "Models/Conversations/DivedSidebarThreadInfo.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"

#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace quaymark {

// The AI assistants whose conversations get a card.
enum class ConversationPreviewKind { claude, dived, workBuddy, dsh };

QString toRaw(ConversationPreviewKind kind);

// What a card needs of a Notion page or an Obsidian note: its id, the reader it belongs to
// ("obsidian" for an Obsidian vault, the Notion user id otherwise), when it was edited, and what
// the Obsidian reader opens.
struct ConversationPreviewNote {
    QUuid id;
    QString userID;
    std::optional<QDateTime> editedAt;
    QString title;
    QString filePath;
    bool operator==(const ConversationPreviewNote&) const = default;
};

// The subject of one card of the tab-preview drawer.
struct ConversationPreview {
    struct Thread {
        DivedSidebarThreadInfo thread;
        ConversationPreviewKind kind = ConversationPreviewKind::dived;
        bool operator==(const Thread&) const = default;
    };
    struct Note {
        ConversationPreviewNote entry;
        bool operator==(const Note&) const = default;
    };
    struct ClosedTab {
        BrowserClosedTabStore::Entry entry;
        bool operator==(const ClosedTab&) const = default;
    };
    using Source = std::variant<Thread, Note, ClosedTab>;

    Source source;
    std::optional<QIcon> icon;
    std::optional<QString> projectName;

    // Names the subject whatever its age: "thread:<id>", "notion:<UUID>" (notes of both apps),
    // "closedTab:<url>".
    QString identity() const;
    // The subject's update time: a thread's, a note's edit time; none for a closed tab.
    std::optional<QDateTime> updatedAt() const;

    // Icons are the same when both are absent or they are one image.
    bool operator==(const ConversationPreview& other) const;
};

// The body text of a card; none when nothing could be found.
struct ConversationPreviewDetail {
    std::optional<QString> lastMessage;
    bool operator==(const ConversationPreviewDetail&) const = default;
};

} // namespace quaymark
