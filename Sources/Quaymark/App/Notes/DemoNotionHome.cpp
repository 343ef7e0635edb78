#include "App/Notes/DemoNotionHome.hpp"

#include "App/Notes/LevelDBLogWriter.hpp"
#include "App/Notes/NotionCacheBuilder.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Notes/Notion/NotionRecents.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark {

namespace {

struct DemoNotionPage {
    const char* id;
    const char* title;
    const char* icon; // empty: none
    const char* parent; // empty: the workspace
    int minutesAgo;
    const char* lines; // paragraphs separated by '|'
};

// The ids are fixed so that a page keeps its row (and its unfolded state) across starts.
const DemoNotionPage demoNotionPages[] = {
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1001", "Weekly Planning", "🗓️", "", 12,
     "Ship the notes list under the Notion row.|Review the window layout palette with design.|Book the harbour room for Thursday."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1002", "Harbour Crew Wiki", "⚓", "", 95,
     "Everything the crew needs in one place: on-call, releases, how we review."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1003", "Release Checklist", "✅", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1002", 40,
     "Freeze the branch on Monday.|Run the start-up tests on a clean home.|Write the release notes."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1004", "On-call Handbook", "/icons/phone_gray.svg", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1002", 300,
     "Who to call, when, and what to look at first."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1005", "Escalation Ladder", "", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1004", 600,
     "First the on-call engineer, then the lead, then everyone."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1006", "Design Review: Dock Tiles", "🎨", "", 180,
     "Tiles keep their order when an app quits.|Badges stay inside the tile's corner."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1007", "Reading List", "📚", "", 1440,
     "The Pragmatic Programmer|Designing Data-Intensive Applications|A Philosophy of Software Design"},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1008", "Trip to Lisbon", "✈️", "", 2880,
     "Flights on the 14th, back on the 21st.|Tram 28 early in the morning."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1009", "Recipes", "custom", "", 4320, "Grandma's lemon cake, the quick version."},
    {"5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c100a", "Quarterly Goals", "🎯", "", 7200,
     "Notes and layouts shipped.|Start-up under a second on a busy machine."},
};

const char* const demoNotionRecents[] = {
    "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1001", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1003", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1006",
    "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1002", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1007",
};
const char* const demoNotionFavorites[] = {
    "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1002", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1001", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c100a",
};
const char* const demoNotionPrivate[] = {
    "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1007", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1008", "5d0c1a52-7a1e-4c55-9a3e-0b9f6f2c1009",
};

const QString demoCustomEmojiID = QStringLiteral("9e4f3b1c-2d6a-4f0e-8b7c-1a2b3c4d5e6f");
const QString demoSpaceViewID = QStringLiteral("3c9a7e10-55b2-4d1f-9e61-7f0a2b4c6d80");

QStringList demoIDs(const auto& list)
{
    QStringList ids;
    for (const char* id : list)
        ids.append(QString::fromLatin1(id));
    return ids;
}

// A content block's id: the page's id with its last eight digits replaced by the line number.
QString demoLineBlockID(const QString& pageID, int line)
{
    return pageID.left(24) + pageID.right(4) + QStringLiteral("%1").arg(line, 8, 16, QLatin1Char('0'));
}

NotionCacheBuilder demoCache(const QDateTime& now)
{
    const QString& user = DemoNotionHome::userID;
    const QString& space = DemoNotionHome::spaceID;
    NotionCacheBuilder cache;
    for (const DemoNotionPage& page : demoNotionPages) {
        const QString id = QString::fromLatin1(page.id);
        QStringList children;
        const QStringList lines = QString::fromUtf8(page.lines).split(u'|');
        for (int line = 0; line < lines.size(); ++line) {
            const QString blockID = demoLineBlockID(id, line);
            children.append(blockID);
            cache.blocks.append(NotionCacheBuilder::textBlock(blockID, line == 0 ? QStringLiteral("text") : QStringLiteral("bulleted_list"),
                                                              lines.at(line), id, user, space));
        }
        for (const DemoNotionPage& child : demoNotionPages) {
            if (QLatin1String(child.parent) == QLatin1String(page.id))
                children.append(QString::fromLatin1(child.id));
        }
        std::optional<QString> icon;
        if (QLatin1String(page.icon) == QLatin1String("custom"))
            icon = QStringLiteral("notion://custom_emoji/") + demoCustomEmojiID;
        else if (*page.icon)
            icon = QString::fromUtf8(page.icon);
        const std::optional<QString> parent = *page.parent ? std::optional<QString>(QString::fromLatin1(page.parent)) : std::nullopt;
        NotionCacheBuilder::Block block = NotionCacheBuilder::page(id, QString::fromUtf8(page.title), user, space, icon, parent, children);
        block.editedAt = now.addSecs(-qint64(page.minutesAgo) * 60).toMSecsSinceEpoch();
        cache.blocks.append(block);
    }
    cache.userRoots.append({user, NotionCacheBuilder::idList({demoSpaceViewID})});
    cache.spaceViews.append({demoSpaceViewID, space, user, 1, NotionCacheBuilder::idList(demoIDs(demoNotionFavorites)),
                             NotionCacheBuilder::idList(demoIDs(demoNotionPrivate))});
    cache.customEmoji.append({demoCustomEmojiID, QStringLiteral("https://www.notion.so/images/emoji/lemon-cake.png"), user, 1});
    return cache;
}

QByteArray demoState()
{
    const QJsonObject store{{QStringLiteral("currentUserId"), DemoNotionHome::userID},
                            {QStringLiteral("currentSpaceId"), DemoNotionHome::spaceID}};
    const QJsonObject tab{{QStringLiteral("tabId"), QStringLiteral("tab-1")}, {QStringLiteral("appStoreState"), store}};
    const QJsonObject window{{QStringLiteral("focusOrder"), 1},
                             {QStringLiteral("tabs"), QJsonArray{tab}},
                             {QStringLiteral("activeTabSectionId"), QStringLiteral("ungrouped")},
                             {QStringLiteral("activeTabIdMap"), QJsonObject{{QStringLiteral("ungrouped"), QStringLiteral("tab-1")}}}};
    const QJsonObject root{
        {QStringLiteral("history"),
         QJsonObject{{QStringLiteral("appRestorationState"), QJsonObject{{QStringLiteral("windows"), QJsonArray{window}}}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The recents value as Chromium's Local Storage keeps it: a 0 byte, then UTF-16LE JSON.
QByteArray demoRecentsValue()
{
    QJsonArray value;
    for (const char* id : demoNotionRecents) {
        const QJsonObject pointer{{QStringLiteral("table"), QStringLiteral("block")},
                                  {QStringLiteral("spaceId"), DemoNotionHome::spaceID},
                                  {QStringLiteral("id"), QString::fromLatin1(id)}};
        value.append(QJsonObject{{QStringLiteral("metadata"), QJsonObject{{QStringLiteral("pointer"), pointer}}}});
    }
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("value"), value}}).toJson(QJsonDocument::Compact));
    QByteArray bytes(1, '\0');
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

const QString DemoNotionHome::userID = QStringLiteral("7b1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f");
const QString DemoNotionHome::spaceID = QStringLiteral("c2f1e0d9-8b7a-4654-9321-0fedcba98765");

QString DemoNotionHome::directory(const QString& home)
{
    return QDir(home).filePath(QStringLiteral(".config/Notion"));
}

bool DemoNotionHome::write(const QString& home, const QDateTime& now)
{
    const QString folder = directory(home);
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray key = QByteArrayLiteral("_https://www.notion.so") + NotionRecents::keySuffix(userID, spaceID);
    return demoCache(now).write(QDir(folder).filePath(QStringLiteral("notion.db")))
        && QuaymarkAtomicFile::write(QDir(folder).filePath(QStringLiteral("state.json")), demoState(), QStringLiteral("demo")).has_value()
        && LevelDBLogWriter::writeFolder(NotionRecents::folder(folder), {{key, demoRecentsValue()}});
}

} // namespace quaymark
