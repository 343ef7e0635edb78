#pragma once

#include <QHash>
#include <QSet>

#include <algorithm>

namespace quaymark {

// Names of the Firefox kin, which build their tree when started while the desktop's accessibility
// switch is on (matched in a browser's lower-case identifier and name); the others, Chromium's kin,
// only with --force-renderer-accessibility.
inline constexpr const char* treelessFirefoxKin[] = {"firefox", "librewolf", "floorp", "waterfox", "mozilla"};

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
    // Whether the log has not yet told of this process's treeless windows; it is told from now on.
    bool takeUntold(qint32 pid)
    {
        if (m_toldPIDs.contains(pid))
            return false;
        if (m_toldPIDs.size() >= maxToldPIDs)
            m_toldPIDs.clear();
        m_toldPIDs.insert(pid);
        return true;
    }

private:
    static constexpr qsizetype maxToldPIDs = 256;
    QHash<quint32, int> m_emptyReads; // bounded by the windows of the last read
    QSet<qint32> m_toldPIDs;
};

} // namespace quaymark
