#include "Services/Browsers/Sessions/ChromiumSessionFileReader.hpp"

#include <QHash>
#include <QMap>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quaymark {

namespace {

// The commands read; every other one is skipped by its size.
enum Command : quint8 {
    setTabWindow = 0,
    setTabIndexInWindow = 2,
    navigationPrunedFromBack = 5,
    updateTabNavigation = 6,
    setSelectedNavigationIndex = 7,
    setSelectedTabInIndex = 8,
    setWindowType = 9,
    navigationPrunedFromFront = 11,
    setPinnedState = 12,
    tabClosed = 16,
    windowClosed = 17,
    navigationPruned = 24,
    setTabGroup = 25,
    setTabGroupMetadata = 27,
};

constexpr qint32 normalWindowType = 0;

// A little-endian view of one payload that never reads past its end.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : m_bytes(bytes) {}

    qint64 remaining() const { return qint64(m_bytes.size()) - m_at; }
    bool skip(qint64 count)
    {
        if (count < 0 || count > remaining())
            return false;
        m_at += count;
        return true;
    }
    std::optional<quint16> uint16() { return fixed<quint16>(); }
    std::optional<qint32> int32() { return fixed<qint32>(); }
    std::optional<quint32> uint32() { return fixed<quint32>(); }
    std::optional<quint64> uint64() { return fixed<quint64>(); }
    std::optional<quint8> byte() { return fixed<quint8>(); }
    QByteArrayView take(qint64 count)
    {
        const QByteArrayView part = m_bytes.sliced(qsizetype(m_at), qsizetype(count));
        m_at += count;
        return part;
    }
    qint64 position() const { return m_at; }

private:
    template <typename T>
    std::optional<T> fixed()
    {
        if (remaining() < qint64(sizeof(T)))
            return std::nullopt;
        T value;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += qint64(sizeof(T));
        return qFromLittleEndian(value);
    }

    QByteArrayView m_bytes;
    qint64 m_at = 0;
};

// A pickled payload: a 32-bit body size, then fields each padded to four bytes.
class Pickle {
public:
    explicit Pickle(QByteArrayView payload)
    {
        Cursor header(payload);
        const auto size = header.uint32();
        if (size && qint64(*size) <= header.remaining())
            m_body = Cursor(payload.sliced(4, qsizetype(*size)));
        else
            m_valid = false;
    }
    bool isValid() const { return m_valid; }

    std::optional<qint32> int32() { return m_valid ? m_body.int32() : std::nullopt; }
    std::optional<quint32> uint32() { return m_valid ? m_body.uint32() : std::nullopt; }
    std::optional<quint64> uint64() { return m_valid ? m_body.uint64() : std::nullopt; }
    // Bytes of a string of `length` units of `unitBytes` each; none when they do not fit. Bytes
    // past `cap` units are skipped and given as an empty view with ok set.
    std::optional<QByteArrayView> string(int unitBytes, qint64 cap)
    {
        const auto length = int32();
        if (!length || *length < 0)
            return fail();
        const qint64 bytes = qint64(*length) * unitBytes;
        const qint64 padded = (bytes + 3) & ~qint64(3);
        if (bytes > m_body.remaining())
            return fail();
        const QByteArrayView data = *length > cap ? QByteArrayView() : m_body.take(bytes);
        if (*length > cap)
            m_body.skip(bytes);
        // The padding of the last field may be cut at the body's end.
        m_body.skip(std::min(padded - bytes, m_body.remaining()));
        return data;
    }

private:
    std::optional<QByteArrayView> fail()
    {
        m_valid = false;
        return std::nullopt;
    }

    Cursor m_body{QByteArrayView()};
    bool m_valid = true;
};

QString utf16Text(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder.decode(bytes);
}

struct Navigation {
    QString url;
    QString title;
};

using GroupToken = std::pair<quint64, quint64>;

struct TabState {
    qint32 window = 0;
    bool hasWindow = false;
    int indexInWindow = -1;
    int selectedNavigation = -1;
    QMap<int, Navigation> navigations;
    bool pinned = false;
    std::optional<GroupToken> group;
};

struct WindowState {
    int selectedTabIndex = -1;
    qint32 type = normalWindowType;
};

class Replay {
public:
    void run(Command command, QByteArrayView payload)
    {
        Cursor in(payload);
        switch (command) {
        case setTabWindow: {
            const auto window = in.int32();
            const auto tab = in.int32();
            if (!window || !tab || !windowState(*window))
                return;
            if (TabState* state = tabState(*tab)) {
                state->window = *window;
                state->hasWindow = true;
            }
            return;
        }
        case setTabIndexInWindow: {
            const auto tab = in.int32();
            const auto index = in.int32();
            if (tab && index && *index >= 0 && *index < ChromiumSessionFileReader::maximumTabs)
                if (TabState* state = tabState(*tab))
                    state->indexInWindow = *index;
            return;
        }
        case navigationPrunedFromBack: {
            const auto tab = in.int32();
            const auto count = in.int32();
            if (tab && count && m_tabs.contains(*tab))
                m_tabs[*tab].navigations.removeIf([&](const auto& entry) { return entry.key() >= *count; });
            return;
        }
        case navigationPrunedFromFront: {
            const auto tab = in.int32();
            const auto count = in.int32();
            if (!tab || !count || *count <= 0 || !m_tabs.contains(*tab))
                return;
            TabState& state = m_tabs[*tab];
            QMap<int, Navigation> kept;
            for (auto it = state.navigations.cbegin(); it != state.navigations.cend(); ++it)
                if (it.key() >= *count)
                    kept.insert(it.key() - *count, it.value());
            state.navigations = std::move(kept);
            state.selectedNavigation = std::max(-1, state.selectedNavigation - *count);
            return;
        }
        case navigationPruned: {
            const auto tab = in.int32();
            const auto index = in.int32();
            const auto count = in.int32();
            if (!tab || !index || !count || *index < 0 || *count <= 0 || !m_tabs.contains(*tab))
                return;
            TabState& state = m_tabs[*tab];
            const qint64 end = qint64(*index) + *count;
            QMap<int, Navigation> kept;
            for (auto it = state.navigations.cbegin(); it != state.navigations.cend(); ++it) {
                if (it.key() < *index)
                    kept.insert(it.key(), it.value());
                else if (it.key() >= end)
                    kept.insert(int(it.key() - *count), it.value());
            }
            state.navigations = std::move(kept);
            if (state.selectedNavigation >= end)
                state.selectedNavigation -= *count;
            return;
        }
        case updateTabNavigation: return navigation(payload);
        case setSelectedNavigationIndex: {
            const auto tab = in.int32();
            const auto index = in.int32();
            if (tab && index && *index >= 0 && *index < ChromiumSessionFileReader::maximumNavigationIndex)
                if (TabState* state = tabState(*tab))
                    state->selectedNavigation = *index;
            return;
        }
        case setSelectedTabInIndex: {
            const auto window = in.int32();
            const auto index = in.int32();
            if (window && index && *index >= 0 && *index < ChromiumSessionFileReader::maximumTabs)
                if (WindowState* state = windowState(*window))
                    state->selectedTabIndex = *index;
            return;
        }
        case setWindowType: {
            const auto window = in.int32();
            const auto type = in.int32();
            if (window && type)
                if (WindowState* state = windowState(*window))
                    state->type = *type;
            return;
        }
        case setPinnedState: {
            const auto tab = in.int32();
            const auto pinned = in.byte();
            if (tab && pinned)
                if (TabState* state = tabState(*tab))
                    state->pinned = *pinned != 0;
            return;
        }
        case tabClosed: {
            if (const auto tab = in.int32())
                m_tabs.remove(*tab);
            return;
        }
        case windowClosed: {
            const auto window = in.int32();
            if (!window)
                return;
            m_windows.remove(*window);
            m_tabs.removeIf([&](const auto& entry) { return entry.value().hasWindow && entry.value().window == *window; });
            return;
        }
        case setTabGroup: {
            // The tab's id, four bytes of padding, the group token, and whether there is a group.
            const auto tab = in.int32();
            if (!tab || !in.skip(4))
                return;
            const auto high = in.uint64();
            const auto low = in.uint64();
            const auto has = in.byte();
            if (!high || !low || !has)
                return;
            if (TabState* state = tabState(*tab))
                state->group = *has ? std::optional(GroupToken{*high, *low}) : std::nullopt;
            return;
        }
        case setTabGroupMetadata: {
            Pickle pickle(payload);
            const auto high = pickle.uint64();
            const auto low = pickle.uint64();
            const auto title = pickle.string(2, ChromiumSessionFileReader::maximumTitleCharacters);
            const auto color = pickle.uint32();
            if (!high || !low || !title)
                return;
            const GroupToken token{*high, *low};
            if (!m_groups.contains(token) && m_groups.size() >= ChromiumSessionFileReader::maximumGroups)
                return;
            m_groups.insert(token, {utf16Text(*title), color ? colorName(*color) : QString()});
            return;
        }
        }
    }

    BrowserSessionTabs result() const
    {
        BrowserSessionTabs tabs;
        for (qint32 id : m_windowOrder) {
            const auto window = m_windows.constFind(id);
            if (window == m_windows.cend() || window->type != normalWindowType)
                continue;
            // The window's tabs by their index, ties in the order they first appeared.
            QList<std::pair<int, qint32>> members;
            for (qsizetype order = 0; order < m_tabOrder.size(); ++order) {
                const auto tab = m_tabs.constFind(m_tabOrder[order]);
                if (tab != m_tabs.cend() && tab->hasWindow && tab->window == id)
                    members.append({tab->indexInWindow, m_tabOrder[order]});
            }
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            BrowserSessionWindow out;
            for (const auto& [index, tabID] : members)
                out.tabs.append(tab(m_tabs[tabID]));
            if (out.tabs.isEmpty())
                continue;
            out.selectedTabIndex = window->selectedTabIndex < out.tabs.size() ? window->selectedTabIndex : -1;
            tabs.windows.append(std::move(out));
        }
        return tabs;
    }

private:
    static QString colorName(quint32 color)
    {
        static const char* const names[] = {"grey", "blue", "red", "yellow", "green", "pink", "purple", "cyan", "orange"};
        return color < std::size(names) ? QString::fromLatin1(names[color]) : QString();
    }

    BrowserSessionTab tab(const TabState& state) const
    {
        BrowserSessionTab tab;
        tab.isPinned = state.pinned;
        // The selected entry; when the log names none (or one it no longer has), the newest.
        auto entry = state.navigations.constFind(state.selectedNavigation);
        if (entry == state.navigations.cend() && !state.navigations.isEmpty())
            entry = std::prev(state.navigations.cend());
        if (entry != state.navigations.cend()) {
            tab.url = entry->url;
            tab.title = entry->title;
        }
        if (state.group) {
            const auto group = m_groups.constFind(*state.group);
            tab.group = group != m_groups.cend() ? *group : BrowserSessionTabGroup{};
        }
        return tab;
    }

    // The tab's navigation: tab id, entry index, address (UTF-8), title (UTF-16), then fields not read.
    void navigation(QByteArrayView payload)
    {
        Pickle pickle(payload);
        const auto tab = pickle.int32();
        const auto index = pickle.int32();
        const auto url = pickle.string(1, ChromiumSessionFileReader::maximumURLBytes);
        const auto title = pickle.string(2, ChromiumSessionFileReader::maximumTitleCharacters);
        if (!tab || !index || !url || !title || *index < 0 || *index >= ChromiumSessionFileReader::maximumNavigationIndex)
            return;
        TabState* state = tabState(*tab);
        if (!state)
            return;
        if (!state->navigations.contains(*index) && state->navigations.size() >= ChromiumSessionFileReader::maximumNavigationsPerTab) {
            // Past the cap, the entry farthest from this one makes room.
            const int first = state->navigations.firstKey();
            const int last = state->navigations.lastKey();
            state->navigations.remove(std::abs(*index - first) > std::abs(*index - last) ? first : last);
        }
        state->navigations.insert(*index, {QString::fromUtf8(*url), utf16Text(*title)});
    }

    TabState* tabState(qint32 id)
    {
        auto it = m_tabs.find(id);
        if (it != m_tabs.end())
            return &*it;
        if (m_tabs.size() >= ChromiumSessionFileReader::maximumTabs || m_tabOrder.size() >= 4 * ChromiumSessionFileReader::maximumTabs)
            return nullptr;
        m_tabOrder.append(id);
        return &*m_tabs.insert(id, {});
    }
    WindowState* windowState(qint32 id)
    {
        auto it = m_windows.find(id);
        if (it != m_windows.end())
            return &*it;
        if (m_windows.size() >= ChromiumSessionFileReader::maximumWindows
            || m_windowOrder.size() >= 4 * ChromiumSessionFileReader::maximumWindows)
            return nullptr;
        m_windowOrder.append(id);
        return &*m_windows.insert(id, {});
    }

    QHash<qint32, TabState> m_tabs;
    QList<qint32> m_tabOrder;
    QHash<qint32, WindowState> m_windows;
    QList<qint32> m_windowOrder;
    QHash<GroupToken, BrowserSessionTabGroup> m_groups;
};

} // namespace

std::expected<BrowserSessionTabs, BrowserSessionReadError> ChromiumSessionFileReader::decode(QByteArrayView bytes)
{
    if (qint64(bytes.size()) > maximumFileBytes)
        return std::unexpected(BrowserSessionReadError::tooLarge);
    Cursor in(bytes);
    if (bytes.size() < 8 || bytes.first(4) != QByteArrayView("SNSS"))
        return std::unexpected(BrowserSessionReadError::unrecognised);
    in.skip(4);
    // 1 and 3 (with a marker command after the initial state); 2 and 4 are encrypted.
    const auto version = in.int32();
    if (!version || (*version != 1 && *version != 3))
        return std::unexpected(BrowserSessionReadError::unrecognised);
    Replay replay;
    while (in.remaining() >= 2) {
        const quint16 size = *in.uint16();
        if (size == 0)
            return std::unexpected(BrowserSessionReadError::malformed);
        if (qint64(size) > in.remaining())
            break; // cut off while the browser appends it
        const QByteArrayView record = in.take(size);
        replay.run(Command(quint8(record.front())), record.sliced(1));
    }
    return replay.result();
}

} // namespace quaymark
