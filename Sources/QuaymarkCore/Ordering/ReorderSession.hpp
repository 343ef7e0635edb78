#pragma once

#include <QHash>
#include <QList>

#include <chrono>
#include <optional>

namespace quaymark {

// One drag that reorders items in lists grouped by section. While the pointer moves, the preview
// calls keep a draft of all lists with the item at its prospective place (each returns whether
// the caller must redraw); on drop, commit() replays that one move on the lists as they are then,
// so changes made elsewhere during the drag survive. Driven from one thread.
template <class Item, class Section>
class ReorderSession {
public:
    using Lists = QHash<Section, QList<Item>>;

    // Where the item lands: in front of `before`, or at the end of the section without one.
    struct Target {
        Section section;
        std::optional<Item> before;
        bool operator==(const Target&) const = default;
    };

    // The minimum time between two swaps made by previewOccupying().
    static constexpr std::chrono::milliseconds swapGuard{300};

    // None when `items` has no list for `section` or that list does not hold the item.
    static std::optional<ReorderSession> start(const Item& itemID, const Section& section, const Lists& items)
    {
        const auto list = items.constFind(section);
        if (list == items.constEnd())
            return std::nullopt;
        const qsizetype position = list->indexOf(itemID);
        if (position < 0)
            return std::nullopt;
        std::optional<Item> next;
        if (position + 1 < list->size())
            next = list->at(position + 1);
        return ReorderSession(itemID, section, items, Target{section, next});
    }

    const Item& itemID() const { return m_itemID; }
    const Section& sourceSection() const { return m_sourceSection; }
    const Lists& draft() const { return m_draft; }
    const Target& target() const { return m_target; }
    bool isCommitted() const { return m_isCommitted; }

    // Puts the item into `section` in front of `before` (none: at the end). Whether the draft changed.
    bool preview(const Section& section, const std::optional<Item>& before)
    {
        const Target next{section, before};
        if (m_isCommitted || next == m_target)
            return false;
        if (before && *before == m_itemID)
            return false;
        const auto list = m_draft.constFind(section);
        if (list == m_draft.constEnd())
            return false;
        if (before && !list->contains(*before))
            return false;

        if (auto current = m_draft.find(m_currentSection); current != m_draft.end())
            current->removeAll(m_itemID);
        QList<Item> updated = m_draft.value(section);
        qsizetype position = before ? updated.indexOf(*before) : -1;
        if (position < 0)
            position = updated.size();
        updated.insert(position, m_itemID);
        m_draft.insert(section, updated);

        m_currentSection = section;
        m_target = next;
        m_hoveredItemID = before;
        return true;
    }

    // The pointer is over `over`: the item goes in front of it, or behind it when `after`.
    // Whether the draft or the hovered item changed.
    bool previewOver(const Section& section, const Item& over, bool after)
    {
        if (over == m_itemID)
            return false;
        const auto list = m_draft.constFind(section);
        if (list == m_draft.constEnd())
            return false;
        const qsizetype overPosition = list->indexOf(over);
        if (overPosition < 0)
            return false;

        std::optional<Item> aim = over;
        if (after) {
            aim.reset();
            for (qsizetype i = overPosition + 1; i < list->size(); ++i) {
                if (!(list->at(i) == m_itemID)) {
                    aim = list->at(i);
                    break;
                }
            }
        }
        const bool draftChanged = preview(section, aim);
        if (m_isCommitted)
            return false;
        const bool hoverChanged = !(m_hoveredItemID && *m_hoveredItemID == over);
        m_hoveredItemID = over;
        return draftChanged || hoverChanged;
    }

    // The item takes the slot of `targetID` (behind it when moving forward within its own section,
    // in front otherwise), at most once per swapGuard; `now` is a monotonic time.
    bool previewOccupying(const Section& section, const Item& targetID, std::chrono::milliseconds now)
    {
        if (targetID == m_itemID)
            return false;
        const auto list = m_draft.constFind(section);
        if (list == m_draft.constEnd())
            return false;
        const qsizetype targetPosition = list->indexOf(targetID);
        if (targetPosition < 0)
            return false;
        if (swapGuardHoldsUntil(now))
            return false;

        bool after = false;
        if (m_currentSection == section) {
            const qsizetype own = std::max<qsizetype>(list->indexOf(m_itemID), 0);
            after = own < targetPosition;
        }
        const Target before = m_target;
        const bool changed = previewOver(section, targetID, after);
        if (!(m_target == before))
            m_lastSwapAt = now;
        return changed;
    }

    // While the guard keeps previewOccupying() from swapping at `now`: when it may swap again.
    std::optional<std::chrono::milliseconds> swapGuardHoldsUntil(std::chrono::milliseconds now) const
    {
        if (!m_lastSwapAt || now - *m_lastSwapAt >= swapGuard)
            return std::nullopt;
        return *m_lastSwapAt + swapGuard;
    }

    // Ends the drag with the lists to save, built from `latest` (the lists as stored now); none
    // when the drop must be rejected, which leaves the session open for another try.
    std::optional<Lists> commit(const Lists& latest)
    {
        if (m_isCommitted)
            return std::nullopt;
        const auto source = latest.constFind(m_sourceSection);
        if (source == latest.constEnd() || !source->contains(m_itemID))
            return std::nullopt;
        const auto destination = latest.constFind(m_target.section);
        if (destination == latest.constEnd())
            return std::nullopt;
        if (m_hoveredItemID && !destination->contains(*m_hoveredItemID))
            return std::nullopt;
        if (m_target.before && !destination->contains(*m_target.before))
            return std::nullopt;

        m_isCommitted = true;
        if (m_draft == m_original)
            return latest;

        Lists result = latest;
        result[m_sourceSection].removeAll(m_itemID);
        QList<Item> list = result.value(m_target.section);
        qsizetype position = m_target.before ? list.indexOf(*m_target.before) : -1;
        if (position < 0)
            position = list.size();
        list.insert(position, m_itemID);
        result.insert(m_target.section, list);
        return result;
    }

private:
    ReorderSession(const Item& itemID, const Section& section, const Lists& items, Target target)
        : m_itemID(itemID)
        , m_sourceSection(section)
        , m_draft(items)
        , m_target(std::move(target))
        , m_currentSection(section)
        , m_original(items)
    {
    }

    Item m_itemID;
    Section m_sourceSection;
    Lists m_draft;
    Target m_target;
    bool m_isCommitted = false;
    Section m_currentSection;
    Lists m_original;
    std::optional<Item> m_hoveredItemID;
    std::optional<std::chrono::milliseconds> m_lastSwapAt;
};

} // namespace quaymark
