#pragma once

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quaymark {

// Browser windows whose accessibility element answers with no children read after read (Chromium
// started without renderer accessibility): their rows say what the user can do. One per process, fed by
// the accessibility tab reads; holds only windows the last read saw. Main thread.
class AccessibilityTreelessWindows {
public:
    static AccessibilityTreelessWindows& shared()
    {
        static AccessibilityTreelessWindows windows;
        return windows;
    }

    // Reads in a row without a tree before a window counts as treeless.
    static constexpr int emptyReadsToCount = 2;

    // One successful read: the windows it read (`observed`) and those of them that had a tree under them
    // (`withTree`); windows it did not see are forgotten. Whether any window's standing changed.
    bool noteRead(const QSet<quint32>& observed, const QSet<quint32>& withTree)
    {
        bool changed = false;
        for (auto it = m_emptyReads.begin(); it != m_emptyReads.end();) {
            if (observed.contains(it.key())) {
                ++it;
                continue;
            }
            changed = changed || it.value() >= emptyReadsToCount;
            it = m_emptyReads.erase(it);
        }
        for (const quint32 windowID : observed) {
            const int before = m_emptyReads.value(windowID, 0);
            const int after = withTree.contains(windowID) ? 0 : std::min(before + 1, emptyReadsToCount);
            if (after == 0)
                m_emptyReads.remove(windowID);
            else
                m_emptyReads.insert(windowID, after);
            changed = changed || ((before >= emptyReadsToCount) != (after >= emptyReadsToCount));
        }
        return changed;
    }

    bool isTreeless(quint32 windowID) const { return m_emptyReads.value(windowID, 0) >= emptyReadsToCount; }
    void resetForTesting() { m_emptyReads.clear(); }

private:
    QHash<quint32, int> m_emptyReads; // bounded by the windows of the last read
};

} // namespace quaymark
