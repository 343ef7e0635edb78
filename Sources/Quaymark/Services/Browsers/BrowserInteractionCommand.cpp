#include "Services/Browsers/BrowserInteractionCommand.hpp"

#include "Platform/Workspace/KeyEvents.hpp"

namespace quaymark {

bool BrowserNativeCommandShortcut::matches(const BrowserNativeCommandShortcut& other) const
{
    if (modifiers != other.modifiers)
        return false;
    if (!character.isEmpty() && character.compare(other.character, Qt::CaseInsensitive) == 0)
        return true;
    return virtualKey && other.virtualKey && *virtualKey == *other.virtualKey;
}

BrowserNativeCommandShortcut nativeShortcut(BrowserInteractionCommand command)
{
    switch (command) {
    case BrowserInteractionCommand::back:
        return {QStringLiteral("["), 0, 33, std::nullopt};
    case BrowserInteractionCommand::forward:
        return {QStringLiteral("]"), 0, 30, std::nullopt};
    case BrowserInteractionCommand::reopenClosed:
        return {QStringLiteral("t"), 1, 17, std::nullopt};
    case BrowserInteractionCommand::closeTab:
        return {QStringLiteral("w"), 0, 13, std::nullopt};
    case BrowserInteractionCommand::newTab:
        return {QStringLiteral("t"), 0, 17, std::nullopt};
    }
    return {};
}

quint64 postedShortcutFlags(BrowserInteractionCommand command)
{
    const auto command_ = static_cast<quint64>(platform::KeyModifier::Command);
    if (command == BrowserInteractionCommand::reopenClosed)
        return command_ | static_cast<quint64>(platform::KeyModifier::Shift);
    return command_;
}

QString toString(BrowserInteractionCommand command)
{
    switch (command) {
    case BrowserInteractionCommand::back:
        return QStringLiteral("back");
    case BrowserInteractionCommand::forward:
        return QStringLiteral("forward");
    case BrowserInteractionCommand::reopenClosed:
        return QStringLiteral("reopenClosed");
    case BrowserInteractionCommand::closeTab:
        return QStringLiteral("closeTab");
    case BrowserInteractionCommand::newTab:
        return QStringLiteral("newTab");
    }
    return {};
}

} // namespace quaymark
