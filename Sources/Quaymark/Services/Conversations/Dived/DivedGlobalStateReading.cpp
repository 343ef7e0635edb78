#include "Services/Conversations/Dived/DivedSidebarService.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Conversations/AIConversationData.hpp"
#include "Storage/SqliteDatabase.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace quaymark {

namespace {

// The global-state document is another app's file of modest size; a larger one is not read.
constexpr qint64 maximumGlobalStateBytes = 64LL * 1024 * 1024;

const QString electronPersistedAtomState = QStringLiteral("electron-persisted-atom-state");
const QString ownerAtomsPrefix = QStringLiteral("electron-owner-atoms:");

// An array of texts; none when the value is no array or one element is not a text.
std::optional<QStringList> textArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

std::optional<QJsonObject> DivedSidebarService::readGlobalStateObject() const
{
    const QString database = QDir(m_divedDirectory).filePath(QStringLiteral(".dived-global-state.sqlite"));
    if (QFileInfo::exists(database)) {
        if (auto object = readGlobalStateDatabase(database))
            return object;
    }
    const auto data = QuaymarkAtomicFile::read(QDir(m_divedDirectory).filePath(QStringLiteral(".dived-global-state.json")),
                                               maximumGlobalStateBytes);
    if (!data)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonObject> DivedSidebarService::readGlobalStateDatabase(const QString& path) const
{
    SqliteDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(std::max(0, m_busyTimeout));
    auto database = SqliteDatabase::openReadOnly(path, options);
    if (!database)
        return std::nullopt;
    auto statement = database->prepare(
        QStringLiteral("SELECT scope, key, value FROM settings WHERE scope = 'global' OR key LIKE 'sidebar-%'"));
    if (!statement)
        return std::nullopt;
    QJsonObject result;
    QHash<QString, QJsonObject> atomGroups;
    QStringList groupOrder;
    while (true) {
        const auto step = statement->step();
        if (!step)
            return std::nullopt; // busy past the time-out, or an error: the document is used instead
        if (!*step)
            break;
        const auto scope = statement->text(0);
        const auto key = statement->text(1);
        const auto text = statement->text(2);
        if (!scope || !key || !text)
            continue;
        const QByteArray bytes = text->toUtf8();
        const QJsonValue value = aiconversations::parseJsonValue(bytes).value_or(QJsonValue(*text));
        if (*scope == QStringLiteral("global")) {
            result.insert(*key, value);
            continue;
        }
        const QString group = *scope == QStringLiteral("atom") ? electronPersistedAtomState : *scope;
        if (!atomGroups.contains(group))
            groupOrder.append(group);
        atomGroups[group].insert(*key, value);
    }
    for (const QString& group : groupOrder) {
        QJsonObject merged = result.value(group).toObject();
        const QJsonObject& entries = atomGroups[group];
        for (auto it = entries.begin(); it != entries.end(); ++it)
            merged.insert(it.key(), it.value());
        result.insert(group, merged);
    }
    return result;
}

dived::GlobalState DivedSidebarService::readGlobalState() const
{
    GlobalState state;
    const auto loaded = readGlobalStateObject();
    if (!loaded)
        return state;
    const QJsonObject& object = *loaded;

    QHash<QString, QString> projectPathsByID;
    const QJsonObject projects = object.value(QStringLiteral("local-projects")).toObject();
    for (auto it = projects.begin(); it != projects.end(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject project = it.value().toObject();
        const auto rootPaths = textArray(project.value(QStringLiteral("rootPaths")));
        if (!rootPaths)
            continue;
        const auto rootPath = std::find_if(rootPaths->cbegin(), rootPaths->cend(), [](const QString& path) { return !isBlank(path); });
        if (rootPath == rootPaths->cend())
            continue;
        projectPathsByID.insert(it.key(), *rootPath);
        const QJsonValue name = project.value(QStringLiteral("name"));
        if (name.isString() && !isBlank(name.toString()))
            state.projectNamesByPath.insert(*rootPath, name.toString());
    }
    for (const QString& path : projectPathsByID)
        state.localProjectPaths.insert(path);
    const auto mapped = [&projectPathsByID](const QString& id) { return projectPathsByID.value(id, id); };
    const auto mappedList = [&](const QJsonValue& value) {
        QStringList paths;
        for (const QString& id : textArray(value).value_or(QStringList()))
            paths.append(mapped(id));
        return paths;
    };

    state.pinnedProjectPaths = mappedList(object.value(QStringLiteral("pinned-project-ids")));
    state.pinnedThreadIDs = textArray(object.value(QStringLiteral("pinned-thread-ids"))).value_or(QStringList());
    state.projectOrder = mappedList(object.value(QStringLiteral("project-order")));
    for (const QString& id : textArray(object.value(QStringLiteral("projectless-thread-ids"))).value_or(QStringList()))
        state.projectlessThreadIDs.insert(id);

    const QJsonValue assignments = object.value(QStringLiteral("thread-project-assignments"));
    if (assignments.isObject()) {
        state.usesThreadProjectAssignments = true;
        const QJsonObject entries = assignments.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QJsonValue projectID = it.value();
            if (projectID.isObject())
                projectID = projectID.toObject().value(QStringLiteral("projectId"));
            if (projectID.isString() && projectPathsByID.contains(projectID.toString()))
                state.projectPathsByThreadID.insert(it.key(), projectPathsByID.value(projectID.toString()));
            else
                state.unresolvedProjectThreadIDs.insert(it.key());
        }
    }

    QJsonObject atoms = object.value(electronPersistedAtomState).toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.key().startsWith(ownerAtomsPrefix) || !it.value().isObject())
            continue;
        const QJsonObject owner = it.value().toObject();
        for (auto entry = owner.begin(); entry != owner.end(); ++entry)
            atoms.insert(entry.key(), entry.value());
    }

    const QJsonValue collapsed = atoms.value(QStringLiteral("sidebar-collapsed-groups"));
    if (collapsed.isObject()) {
        const QJsonObject groups = collapsed.toObject();
        const bool allBooleans = std::all_of(groups.begin(), groups.end(), [](const auto& value) { return value.isBool(); });
        if (allBooleans) {
            for (auto it = groups.begin(); it != groups.end(); ++it) {
                if (it.value().toBool())
                    state.collapsedProjectPaths.insert(mapped(it.key()));
            }
        }
    }

    const QJsonValue unreadByIdentity =
        object.value(QStringLiteral("electron-thread-read-state-v1")).toObject().value(QStringLiteral("unreadByIdentity"));
    if (unreadByIdentity.isObject()) {
        const QJsonObject identities = unreadByIdentity.toObject();
        const bool allObjects = std::all_of(identities.begin(), identities.end(), [](const auto& value) { return value.isObject(); });
        if (allObjects) {
            for (const auto& identity : identities) {
                const QJsonObject lists = identity.toObject();
                for (auto it = lists.begin(); it != lists.end(); ++it) {
                    if (!it.key().startsWith(QStringLiteral("local")))
                        continue;
                    for (const QString& id : textArray(it.value()).value_or(QStringList()))
                        state.unreadThreadIDs.insert(id);
                }
            }
        }
    }

    const QJsonObject sectionGroups = atoms.value(QStringLiteral("sidebar-custom-sections-v3")).toObject();
    for (const auto& groupValue : sectionGroups) {
        if (!groupValue.isObject())
            continue;
        const QJsonObject group = groupValue.toObject();
        state.sidebarBlockOrder += textArray(group.value(QStringLiteral("sectionOrder"))).value_or(QStringList());
        const QJsonValue sections = group.value(QStringLiteral("sections"));
        if (!sections.isArray())
            continue;
        const QJsonArray sectionArray = sections.toArray();
        if (!std::all_of(sectionArray.begin(), sectionArray.end(), [](const auto& value) { return value.isObject(); }))
            continue;
        for (const auto& sectionValue : sectionArray) {
            const QJsonObject section = sectionValue.toObject();
            const QJsonValue id = section.value(QStringLiteral("id"));
            const QJsonValue name = section.value(QStringLiteral("name"));
            if (!id.isString() || !name.isString())
                continue;
            CustomSection custom;
            custom.id = id.toString();
            custom.name = name.toString();
            for (const QString& key : textArray(section.value(QStringLiteral("itemKeys"))).value_or(QStringList())) {
                if (key.startsWith(QStringLiteral("dived:thread:"))) {
                    const QStringList pieces = key.split(QLatin1Char(':'), Qt::SkipEmptyParts);
                    const QString threadID = pieces.last();
                    custom.threadIDs.append(threadID);
                    custom.orderedItemIDs.append(threadID);
                } else if (key.startsWith(QStringLiteral("dived:project:"))) {
                    const QString path = mapped(key.mid(QStringLiteral("dived:project:").size()));
                    custom.projectPaths.append(path);
                    custom.orderedItemIDs.append(QStringLiteral("path:") + path);
                }
            }
            state.customSections.append(std::move(custom));
        }
    }
    return state;
}

} // namespace quaymark
