#pragma once

#include "Services/Conversations/ConversationPreviewService.hpp"
#include "Services/Notes/Obsidian/ObsidianNoteService.hpp"

namespace quaymark {

// The excerpt of an Obsidian note card in the tab-preview drawer, through a service of its own.
// Only a Markdown note inside the vault the vault list names is read.
class ObsidianPreviewNoteReader final : public ConversationPreviewNoteReader {
public:
    explicit ObsidianPreviewNoteReader(ObsidianNoteService::Environment environment);
    std::optional<QString> excerpt(const ConversationPreviewNote& note) override;

private:
    ObsidianNoteService m_service;
};

} // namespace quaymark
