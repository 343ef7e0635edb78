#include "Simulated/DesktopFixture.hpp"

#include "Simulated/DesktopFixtureJson.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

namespace quaymark::platform {

QString FixtureError::message() const
{
    if (path.isEmpty())
        return QStringLiteral("%1: %2").arg(file, problem);
    return QStringLiteral("%1: %2: %3").arg(file, path, problem);
}

namespace {

using namespace DesktopFixtureJson;

std::optional<SpaceType> spaceTypeFromRaw(const QString& raw)
{
    if (raw == QLatin1String("user"))
        return SpaceType::User;
    if (raw == QLatin1String("fullscreen"))
        return SpaceType::Fullscreen;
    return std::nullopt;
}

std::optional<SimulatedBrowserKind> browserKindFromRaw(const QString& raw)
{
    if (raw == QLatin1String("chromium"))
        return SimulatedBrowserKind::Chromium;
    if (raw == QLatin1String("safari"))
        return SimulatedBrowserKind::Safari;
    if (raw == QLatin1String("other"))
        return SimulatedBrowserKind::Other;
    return std::nullopt;
}

std::optional<QString> browserModeFromRaw(const QString& raw)
{
    if (raw == QLatin1String("normal") || raw == QLatin1String("incognito"))
        return raw;
    return std::nullopt;
}

std::optional<SimulatedSettingsPane::Permission> settingsPanePermissionFromRaw(const QString& raw)
{
    using Permission = SimulatedSettingsPane::Permission;
    if (raw == QLatin1String("accessibility"))
        return Permission::accessibility;
    if (raw == QLatin1String("screenRecording"))
        return Permission::screenRecording;
    if (raw == QLatin1String("fullDiskAccess"))
        return Permission::fullDiskAccess;
    if (raw == QLatin1String("automation"))
        return Permission::automation;
    return std::nullopt;
}

class Parser {
public:
    Parser(QString baseDirectory) : m_baseDirectory(std::move(baseDirectory)) {}

    SimulatedDesktopState parse(const QJsonValue& root)
    {
        const Object document(Node{root, {}}, {"format", "displays", "pointer", "permissions", "loginItem",
                                               "windowNumberLookup", "applications", "windowOrder", "networkServices",
                                               "volumes", "mediaSessions", "settingsPanes"});
        if (document.has("format") && document.string("format") != QLatin1String("quaymark.desktop"))
            reject(QStringLiteral("format"), QStringLiteral("expected \"quaymark.desktop\""));
        parseDisplays(document.required("displays"));
        if (document.has("pointer"))
            parsePointer(document.field("pointer"));
        if (document.has("permissions"))
            parsePermissions(document.field("permissions"));
        if (document.has("loginItem"))
            m_state.loginItem = asEnum<LoginItemStatus>(document.field("loginItem"), &loginItemStatusFromRaw,
                                                        QStringLiteral("login item status"),
                                                        QStringLiteral("notRegistered, enabled, requiresApproval or notFound"));
        m_state.windowNumberLookupAvailable = document.boolean("windowNumberLookup", true);
        parseApplications(document.field("applications"));
        parseNetworkServices(document.field("networkServices"));
        parseVolumes(document.field("volumes"));
        parseMediaSessions(document.field("mediaSessions"));
        if (document.has("settingsPanes"))
            parseSettingsPanes(document.field("settingsPanes"));
        resolveReferences();
        if (document.has("windowOrder"))
            applyWindowOrder(document.field("windowOrder"));
        return std::move(m_state);
    }

private:
    void parseDisplays(const Node& node)
    {
        const QJsonArray array = asArray(node);
        if (array.isEmpty())
            reject(node.path, QStringLiteral("needs at least one display"));
        QSet<quint32> ids;
        int primaries = 0;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const Object object(node.at(i), {"id", "name", "frame", "visibleFrame", "primary", "backingScale",
                                             "notch", "spaces", "currentSpace"});
            SimulatedDisplay display;
            display.display.id = quint32(Object::asInteger(object.required("id"), 1, std::numeric_limits<quint32>::max()));
            if (ids.contains(display.display.id))
                reject(object.fieldPath(QStringLiteral("id")), QStringLiteral("display id %1 is used twice").arg(display.display.id));
            ids.insert(display.display.id);
            display.display.name = object.string("name");
            display.display.frame = asRect(object.required("frame"));
            display.display.visibleFrame = object.has("visibleFrame") ? asRect(object.field("visibleFrame")) : display.display.frame;
            if (!display.display.frame.contains(display.display.visibleFrame))
                reject(object.fieldPath(QStringLiteral("visibleFrame")), QStringLiteral("lies outside the display's frame"));
            display.display.isPrimary = object.boolean("primary", false);
            primaries += display.display.isPrimary ? 1 : 0;
            display.display.backingScale = object.number("backingScale", 1.0);
            if (display.display.backingScale <= 0)
                reject(object.fieldPath(QStringLiteral("backingScale")), QStringLiteral("must be greater than 0"));
            if (object.has("notch"))
                display.display.setCameraHousing(asRect(object.field("notch")));
            const Node spaces = object.field("spaces");
            const QJsonArray spaceArray = spaces.isAbsent() ? QJsonArray() : asArray(spaces);
            for (qsizetype s = 0; s < spaceArray.size(); ++s) {
                const Object space(spaces.at(s), {"id", "type"});
                Space record;
                record.id = quint64(Object::asInteger(space.required("id"), 1, std::numeric_limits<qint32>::max()));
                if (m_spaceDisplay.contains(record.id))
                    reject(space.fieldPath(QStringLiteral("id")), QStringLiteral("space id %1 is used twice").arg(record.id));
                record.displayId = display.display.id;
                if (space.has("type"))
                    record.type = asEnum<SpaceType>(space.field("type"), &spaceTypeFromRaw, QStringLiteral("space type"),
                                                    QStringLiteral("user or fullscreen"));
                m_spaceDisplay.insert(record.id, display.display.id);
                display.spaces.append(record);
            }
            if (display.spaces.isEmpty())
                reject(object.fieldPath(QStringLiteral("spaces")), QStringLiteral("needs at least one space"));
            display.currentSpace = display.spaces.first().id;
            if (object.has("currentSpace")) {
                const Node current = object.field("currentSpace");
                const auto id = quint64(Object::asInteger(current, 1, std::numeric_limits<qint32>::max()));
                if (m_spaceDisplay.value(id) != display.display.id)
                    reject(current.path, QStringLiteral("space %1 is not one of this display's spaces").arg(id));
                display.currentSpace = id;
            }
            m_state.displays.append(display);
        }
        if (primaries != 1)
            reject(node.path, QStringLiteral("exactly one display must be primary, found %1").arg(primaries));
        // The primary display leads, as the system lists it.
        std::stable_partition(m_state.displays.begin(), m_state.displays.end(),
                              [](const SimulatedDisplay& d) { return d.display.isPrimary; });
    }

    void parsePointer(const Node& node)
    {
        const Object object(node, {"location", "buttons"});
        if (object.has("location"))
            m_state.pointerLocation = asPoint(object.field("location"));
        const Node buttons = object.field("buttons");
        const QJsonArray array = buttons.isAbsent() ? QJsonArray() : asArray(buttons);
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString name = Object::asString(buttons.at(i));
            if (name == QLatin1String("left"))
                m_state.pressedMouseButtons |= unsigned(MouseButton::Left);
            else if (name == QLatin1String("right"))
                m_state.pressedMouseButtons |= unsigned(MouseButton::Right);
            else if (name == QLatin1String("other"))
                m_state.pressedMouseButtons |= unsigned(MouseButton::Other);
            else
                reject(buttons.at(i).path, QStringLiteral("unknown mouse button %1 (expected left, right or other)").arg(quoted(name)));
        }
    }

    void parseSettingsPanes(const Node& node)
    {
        // Bounded like every list of the fixture: a settings program has a few dozen pages.
        constexpr qsizetype maximumPanes = 512;
        const Object object(node, {"panes", "legacyPanes"});
        const Node panes = object.field("panes");
        const QJsonArray paneArray = panes.isAbsent() ? QJsonArray() : asArray(panes);
        if (paneArray.size() > maximumPanes)
            reject(panes.path, QStringLiteral("lists more than %1 panes").arg(maximumPanes));
        QSet<QString> ids;
        for (qsizetype i = 0; i < paneArray.size(); ++i) {
            const Object pane(panes.at(i), {"id", "title", "permission"});
            SimulatedSettingsPane record;
            record.id = pane.string("id");
            if (record.id.isEmpty())
                reject(pane.fieldPath(QStringLiteral("id")), QStringLiteral("must not be empty"));
            if (ids.contains(record.id))
                reject(pane.fieldPath(QStringLiteral("id")), QStringLiteral("pane %1 is listed twice").arg(record.id));
            ids.insert(record.id);
            record.title = pane.string("title");
            if (pane.has("permission"))
                record.permission = asEnum<SimulatedSettingsPane::Permission>(
                    pane.field("permission"), &settingsPanePermissionFromRaw, QStringLiteral("permission"),
                    QStringLiteral("accessibility, screenRecording, fullDiskAccess or automation"));
            m_state.settingsPanes.append(record);
        }
        const Node legacy = object.field("legacyPanes");
        const QJsonArray legacyArray = legacy.isAbsent() ? QJsonArray() : asArray(legacy);
        if (legacyArray.size() > maximumPanes)
            reject(legacy.path, QStringLiteral("lists more than %1 panes").arg(maximumPanes));
        for (qsizetype i = 0; i < legacyArray.size(); ++i) {
            const Node name = legacy.at(i);
            if (!name.value.isString() || name.value.toString().isEmpty())
                wrongType(name, QStringLiteral("a pane file name"));
            m_state.legacySettingsPanes.append(name.value.toString());
        }
    }

    void parsePermissions(const Node& node)
    {
        const Object object(node, {"fullDiskAccess", "screenRecording", "accessibility", "automation"});
        auto& permissions = m_state.permissions;
        if (object.has("fullDiskAccess"))
            permissions.fullDiskAccess = asPermission(object.field("fullDiskAccess"));
        if (object.has("screenRecording"))
            permissions.screenRecording = asPermission(object.field("screenRecording"));
        if (object.has("accessibility"))
            permissions.accessibility = asPermission(object.field("accessibility"));
        const Node automation = object.field("automation");
        if (!automation.isAbsent()) {
            if (!automation.value.isObject())
                wrongType(automation, QStringLiteral("an object"));
            const QJsonObject targets = automation.value.toObject();
            for (auto it = targets.begin(); it != targets.end(); ++it)
                permissions.automation.insert(it.key(), asPermission(Node{it.value(), automation.path + QLatin1Char('.') + it.key()}));
        }
    }

    void parseApplications(const Node& node)
    {
        if (node.isAbsent())
            return;
        const QJsonArray array = asArray(node);
        for (qsizetype i = 0; i < array.size(); ++i)
            parseApplication(node.at(i));
    }

    void parseApplication(const Node& node)
    {
        const Object object(node, {"name", "bundleIdentifier", "bundlePath", "pid", "activationPolicy", "active",
                                   "hidden", "launchDate", "icon", "accessibilityResponds", "accessibilityAnswerDelay", "refusesToQuit",
                                   "browser", "menuBar", "windows", "statusLabel", "manualAccessibilityRequired",
                                   "asksToSaveOnQuit", "quitDelay", "allowsJavaScriptFromAppleEvents"});
        SimulatedApplication app;
        app.info.name = object.requiredString("name");
        app.info.bundleIdentifier = object.string("bundleIdentifier");
        app.info.bundlePath = object.string("bundlePath");
        if (object.has("pid")) {
            const Node pid = object.field("pid");
            app.info.pid = qint32(Object::asInteger(pid, 1, std::numeric_limits<qint32>::max()));
            if (const auto other = m_pidOwner.constFind(app.info.pid); other != m_pidOwner.cend())
                reject(pid.path, QStringLiteral("process id %1 is already used by %2").arg(app.info.pid).arg(*other));
            m_pidOwner.insert(app.info.pid, object.path());
            app.isRunning = true;
        }
        if (object.has("activationPolicy"))
            app.info.activationPolicy = asEnum<ActivationPolicy>(object.field("activationPolicy"), &activationPolicyFromRaw,
                                                                 QStringLiteral("activation policy"),
                                                                 QStringLiteral("regular, accessory or prohibited"));
        app.info.isActive = object.boolean("active", false);
        app.info.isHidden = object.boolean("hidden", false);
        if ((app.info.isActive || app.info.isHidden || object.has("launchDate")) && !app.isRunning)
            reject(object.fieldPath(QString::fromLatin1(app.info.isActive ? "active" : app.info.isHidden ? "hidden" : "launchDate")),
                   QStringLiteral("needs a running application (give it a pid)"));
        if (app.info.isActive) {
            if (!m_activeApplication.isEmpty())
                reject(object.fieldPath(QStringLiteral("active")), QStringLiteral("%1 is active already").arg(m_activeApplication));
            m_activeApplication = object.path();
        }
        if (object.has("launchDate")) {
            const Node date = object.field("launchDate");
            const QDateTime parsed = QDateTime::fromString(Object::asString(date), Qt::ISODate);
            if (!parsed.isValid())
                reject(date.path, QStringLiteral("not an ISO 8601 date: %1").arg(quoted(date.value.toString())));
            app.info.launchDate = parsed.toUTC();
        }
        if (object.has("icon"))
            app.icon = parseIcon(object.field("icon"), app.info.name);
        else
            app.icon.letter = app.info.name.left(1).toUpper();
        app.accessibilityResponds = object.boolean("accessibilityResponds", true);
        if (object.has("accessibilityAnswerDelay"))
            app.accessibilityAnswerDelay = Object::asDelay(object.field("accessibilityAnswerDelay"));
        app.refusesToQuit = object.boolean("refusesToQuit", false);
        app.requiresManualAccessibility = object.boolean("manualAccessibilityRequired", false);
        app.asksToSaveOnQuit = object.boolean("asksToSaveOnQuit", false);
        app.allowsJavaScriptFromAppleEvents = object.boolean("allowsJavaScriptFromAppleEvents", true);
        if (object.has("quitDelay"))
            app.quitDelay = Object::asDelay(object.field("quitDelay"));
        if (object.has("statusLabel"))
            app.statusLabel = object.string("statusLabel");
        const Node menuBar = object.field("menuBar");
        if (!menuBar.isAbsent()) {
            const QJsonArray menus = asArray(menuBar);
            for (qsizetype m = 0; m < menus.size(); ++m)
                app.menuBar.append(parseMenuItem(menuBar.at(m), 0));
        }
        const Node windows = object.field("windows");
        if (!windows.isAbsent()) {
            const QJsonArray array = asArray(windows);
            if (!array.isEmpty() && !app.isRunning)
                reject(windows.path, QStringLiteral("an application that is not running has no windows"));
            for (qsizetype w = 0; w < array.size(); ++w)
                parseWindow(windows.at(w), app.info.pid);
        }
        if (object.has("browser"))
            m_pendingBrowsers.append({qsizetype(m_state.applications.size()), object.field("browser")});
        m_state.applications.append(app);
    }

    void parseNetworkServices(const Node& node)
    {
        if (node.isAbsent())
            return;
        const QJsonArray array = asArray(node);
        for (qsizetype i = 0; i < array.size(); ++i) {
            const Object object(node.at(i), {"name", "bundleIdentifier", "serviceID", "connected"});
            SimulatedNetworkService service;
            service.name = object.requiredString("name");
            service.bundleIdentifier = object.requiredString("bundleIdentifier");
            service.serviceID = object.string("serviceID", QStringLiteral("00000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0')));
            service.isConnected = object.boolean("connected", false);
            m_state.networkServices.append(service);
        }
    }

    void parseMediaSessions(const Node& node)
    {
        if (node.isAbsent())
            return;
        const QJsonArray array = asArray(node);
        for (qsizetype i = 0; i < array.size(); ++i) {
            const Object object(node.at(i), {"bundleIdentifier", "title", "artist", "album", "duration", "elapsed",
                                             "playing", "mode", "listLoop", "listShuffle", "primary"});
            MediaSession session;
            session.bundleIdentifier = object.requiredString("bundleIdentifier");
            session.title = object.string("title");
            session.artist = object.string("artist");
            session.album = object.string("album");
            session.duration = object.number("duration", 0);
            session.elapsed = object.number("elapsed", 0);
            if (session.duration < 0 || session.elapsed < 0)
                reject(node.at(i).path, QStringLiteral("media times must not be negative"));
            session.isPlaying = object.boolean("playing", false);
            session.playbackRate = session.isPlaying ? 1 : 0;
            const QString mode = object.string("mode", QStringLiteral("off"));
            if (mode == QLatin1String("off"))
                session.mode = MediaSessionMode::off;
            else if (mode == QLatin1String("singleLoop"))
                session.mode = MediaSessionMode::singleLoop;
            else if (mode == QLatin1String("listLoop"))
                session.mode = MediaSessionMode::listLoop;
            else if (mode == QLatin1String("listShuffle"))
                session.mode = MediaSessionMode::listShuffle;
            else
                reject(object.fieldPath(QStringLiteral("mode")),
                       QStringLiteral("expected off, singleLoop, listLoop or listShuffle"));
            session.supportsListLoop = object.boolean("listLoop", false);
            session.supportsListShuffle = object.boolean("listShuffle", false);
            session.isPrimary = object.boolean("primary", i == 0);
            m_state.mediaSessions.append(session);
        }
    }

    void parseVolumes(const Node& node)
    {
        if (node.isAbsent())
            return;
        const QJsonArray array = asArray(node);
        QSet<QString> paths;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const Object object(node.at(i), {"name", "path", "device", "removable", "readOnly", "network", "capacity",
                                             "available"});
            MountedVolume volume;
            volume.name = object.requiredString("name");
            volume.path = object.requiredString("path");
            if (!volume.path.startsWith(QLatin1Char('/')))
                reject(object.fieldPath(QStringLiteral("path")), QStringLiteral("must be an absolute path"));
            if (paths.contains(volume.path))
                reject(object.fieldPath(QStringLiteral("path")), QStringLiteral("%1 is mounted twice").arg(quoted(volume.path)));
            paths.insert(volume.path);
            volume.deviceIdentifier = object.string("device");
            volume.isRemovable = object.boolean("removable", false);
            volume.isReadOnly = object.boolean("readOnly", false);
            volume.isNetwork = object.boolean("network", false);
            if (object.has("capacity"))
                volume.totalCapacity = Object::asInteger(object.field("capacity"), 0, maximumVolumeBytes);
            if (object.has("available"))
                volume.availableCapacity = Object::asInteger(object.field("available"), 0, maximumVolumeBytes);
            m_state.volumes.append(volume);
        }
    }

    SimulatedIcon parseIcon(const Node& node, const QString& name)
    {
        const Object object(node, {"color", "letter", "file"});
        SimulatedIcon icon;
        if (object.has("color")) {
            const Node color = object.field("color");
            icon.color = QColor::fromString(Object::asString(color));
            if (!icon.color.isValid())
                reject(color.path, QStringLiteral("not a colour: %1").arg(quoted(color.value.toString())));
        }
        icon.letter = object.string("letter", name.left(1).toUpper());
        if (object.has("file")) {
            const Node file = object.field("file");
            icon.file = QDir(m_baseDirectory).absoluteFilePath(Object::asString(file));
            if (!QFileInfo(icon.file).isFile())
                reject(file.path, QStringLiteral("no such file: %1").arg(file.value.toString()));
        }
        return icon;
    }

    SimulatedMenuItem parseMenuItem(const Node& node, int depth)
    {
        const Object object(node, {"title", "enabled", "identifier", "key", "items", "separator", "onPress", "mark"});
        SimulatedMenuItem item;
        if (object.boolean("separator", false)) {
            if (object.has("title") || object.has("items"))
                reject(object.path(), QStringLiteral("a separator has no title or items"));
            item.isEnabled = false;
            return item;
        }
        item.title = object.string("title");
        item.isEnabled = object.boolean("enabled", true);
        item.identifier = object.string("identifier");
        item.mark = object.string("mark");
        item.pressEffect = pressEffect(object.field("onPress"));
        if (object.has("key")) {
            const Object key(object.field("key"), {"character", "modifiers", "virtualKey", "glyph"});
            if (key.has("character"))
                item.keyCharacter = key.string("character");
            if (key.has("modifiers"))
                item.keyModifiers = int(Object::asInteger(key.field("modifiers"), 0, 255));
            if (key.has("virtualKey"))
                item.virtualKey = int(Object::asInteger(key.field("virtualKey"), 0, 0xFFFF));
            if (key.has("glyph"))
                item.glyph = int(Object::asInteger(key.field("glyph"), 0, 0xFFFF));
        }
        const Node items = object.field("items");
        if (!items.isAbsent()) {
            if (depth >= 6)
                reject(items.path, QStringLiteral("menus nest at most six levels deep"));
            const QJsonArray array = asArray(items);
            for (qsizetype i = 0; i < array.size(); ++i)
                item.items.append(parseMenuItem(items.at(i), depth + 1));
        }
        return item;
    }

    static SimulatedPressEffect pressEffect(const Node& node)
    {
        if (node.isAbsent())
            return {};
        auto effect = SimulatedPressEffect::fromJson(node.value);
        if (!effect)
            reject(node.path, effect.error());
        return *effect;
    }

    SimulatedElement parseElement(const Node& node, int depth)
    {
        const Object object(node, {"role", "subrole", "title", "description", "identifier", "value", "enabled",
                                   "actions", "attributes", "children", "hidden", "onPress"});
        SimulatedElement element;
        element.role = object.requiredString("role");
        element.subrole = object.string("subrole");
        element.title = object.string("title");
        element.description = object.string("description");
        element.identifier = object.string("identifier");
        if (object.has("value"))
            element.value = asScalar(object.field("value"));
        const Node attributes = object.field("attributes");
        if (!attributes.isAbsent()) {
            if (!attributes.value.isObject())
                wrongType(attributes, QStringLiteral("an object"));
            const QJsonObject map = attributes.value.toObject();
            for (auto it = map.begin(); it != map.end(); ++it) {
                if (!it.key().startsWith(QLatin1String("AX")))
                    reject(attributes.path + QLatin1Char('.') + it.key(), QStringLiteral("attribute names start with \"AX\""));
                element.attributes.append({it.key(), asScalar(Node{it.value(), attributes.path + QLatin1Char('.') + it.key()})});
            }
        }
        element.isEnabled = object.boolean("enabled", true);
        element.isHidden = object.boolean("hidden", false);
        element.pressEffect = pressEffect(object.field("onPress"));
        const Node actions = object.field("actions");
        const QJsonArray actionArray = actions.isAbsent() ? QJsonArray() : asArray(actions);
        for (qsizetype i = 0; i < actionArray.size(); ++i)
            element.actions.append(Object::asString(actions.at(i)));
        const Node children = object.field("children");
        if (!children.isAbsent()) {
            if (depth >= 16)
                reject(children.path, QStringLiteral("elements nest at most sixteen levels deep"));
            const QJsonArray array = asArray(children);
            for (qsizetype i = 0; i < array.size(); ++i)
                element.children.append(parseElement(children.at(i), depth + 1));
        }
        return element;
    }

    void parseWindow(const Node& node, qint32 applicationPid)
    {
        const Object object(node, {"number", "owner", "title", "bounds", "layer", "onScreen", "alpha", "space",
                                   "minimized", "fullscreen", "role", "subrole", "closeButton", "closeButtonCloses",
                                   "exposesWindowNumber", "elements", "folder"});
        SimulatedWindow window;
        const Node number = object.required("number");
        window.number = quint32(Object::asInteger(number, 1, std::numeric_limits<quint32>::max()));
        if (const auto other = m_windowPath.constFind(window.number); other != m_windowPath.cend())
            reject(number.path, QStringLiteral("window number %1 is already used by %2").arg(window.number).arg(*other));
        m_windowPath.insert(window.number, object.path());
        window.ownerPid = applicationPid;
        if (object.has("owner")) {
            const Node owner = object.field("owner");
            window.ownerPid = qint32(Object::asInteger(owner, 1, std::numeric_limits<qint32>::max()));
            m_pendingOwners.append(owner);
        }
        window.title = object.string("title");
        window.bounds = asRect(object.required("bounds"));
        window.layer = int(Object::asInteger(object.field("layer").isAbsent() ? Node{0, {}} : object.field("layer"),
                                             std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        window.isVisible = object.boolean("onScreen", true);
        window.alpha = object.number("alpha", 1.0);
        if (window.alpha < 0 || window.alpha > 1)
            reject(object.fieldPath(QStringLiteral("alpha")), QStringLiteral("must lie between 0 and 1"));
        if (object.has("space")) {
            const Node space = object.field("space");
            window.space = quint64(Object::asInteger(space, 0, std::numeric_limits<qint32>::max()));
            if (window.space != 0 && !m_spaceDisplay.contains(window.space))
                reject(space.path, QStringLiteral("no display has space %1").arg(window.space));
        } else {
            window.space = currentSpaceForBounds(window.bounds);
        }
        window.isMinimized = object.boolean("minimized", false);
        window.isFullscreen = object.boolean("fullscreen", false);
        window.role = object.string("role", window.role);
        window.subrole = object.string("subrole", window.subrole);
        window.hasCloseButton = object.boolean("closeButton", true);
        window.closeButtonCloses = object.boolean("closeButtonCloses", true);
        window.exposesWindowNumber = object.boolean("exposesWindowNumber", false);
        window.folderPath = object.string("folder");
        const Node elements = object.field("elements");
        if (!elements.isAbsent()) {
            const QJsonArray array = asArray(elements);
            for (qsizetype i = 0; i < array.size(); ++i)
                window.elements.append(parseElement(elements.at(i), 0));
        }
        m_state.windows.append(window);
    }

    // A window without a Space lives on the current Space of the display under its centre.
    quint64 currentSpaceForBounds(const QRectF& bounds) const
    {
        const QRectF primary = m_state.displays.first().display.frame;
        const double top = primary.y() + primary.height();
        const QPointF centre = bounds.center();
        for (const auto& display : m_state.displays) {
            const QRectF f = display.display.frame;
            const QRectF topLeft(f.x(), top - (f.y() + f.height()), f.width(), f.height());
            if (topLeft.contains(centre))
                return display.currentSpace;
        }
        return m_state.displays.first().currentSpace;
    }

    void parseBrowser(qsizetype applicationIndex, const Node& node)
    {
        SimulatedApplication& app = m_state.applications[applicationIndex];
        const Object object(node, {"kind", "windows"});
        app.browserKind = asEnum<SimulatedBrowserKind>(object.required("kind"), &browserKindFromRaw,
                                                       QStringLiteral("browser kind"),
                                                       QStringLiteral("chromium, safari or other"));
        QSet<QString> windowIds;
        QSet<QString> tabIds;
        QSet<quint32> usedWindows;
        const Node windows = object.field("windows");
        const QJsonArray array = windows.isAbsent() ? QJsonArray() : asArray(windows);
        for (qsizetype w = 0; w < array.size(); ++w) {
            const Object windowObject(windows.at(w), {"id", "window", "mode", "activeTab", "titleSuffix", "tabs"});
            SimulatedBrowserWindow browserWindow;
            browserWindow.id = windowObject.requiredString("id");
            if (windowIds.contains(browserWindow.id))
                reject(windowObject.fieldPath(QStringLiteral("id")), QStringLiteral("browser window id %1 is used twice").arg(quoted(browserWindow.id)));
            windowIds.insert(browserWindow.id);
            const Node windowNumber = windowObject.required("window");
            browserWindow.window = quint32(Object::asInteger(windowNumber, 1, std::numeric_limits<quint32>::max()));
            const auto found = std::find_if(m_state.windows.begin(), m_state.windows.end(), [&](const SimulatedWindow& candidate) {
                return candidate.number == browserWindow.window && candidate.ownerPid == app.info.pid;
            });
            if (found == m_state.windows.end())
                reject(windowNumber.path, QStringLiteral("no window %1 of this application").arg(browserWindow.window));
            if (usedWindows.contains(browserWindow.window))
                reject(windowNumber.path, QStringLiteral("window %1 already holds another browser window").arg(browserWindow.window));
            usedWindows.insert(browserWindow.window);
            if (windowObject.has("mode"))
                browserWindow.mode = asEnum<QString>(windowObject.field("mode"), &browserModeFromRaw,
                                                     QStringLiteral("browser window mode"), QStringLiteral("normal or incognito"));
            browserWindow.titleSuffix = windowObject.string("titleSuffix");
            const Node tabs = windowObject.required("tabs");
            const QJsonArray tabArray = asArray(tabs);
            if (tabArray.isEmpty())
                reject(tabs.path, QStringLiteral("a browser window has at least one tab"));
            for (qsizetype t = 0; t < tabArray.size(); ++t) {
                const Object tabObject(tabs.at(t), {"id", "title", "url", "loading", "media", "pageScript"});
                SimulatedTab tab;
                tab.id = tabObject.requiredString("id");
                if (tabIds.contains(tab.id))
                    reject(tabObject.fieldPath(QStringLiteral("id")), QStringLiteral("tab id %1 is used twice in this browser").arg(quoted(tab.id)));
                tabIds.insert(tab.id);
                tab.title = tabObject.string("title");
                tab.url = tabObject.string("url");
                if (!tab.url.isEmpty() && !QUrl(tab.url, QUrl::StrictMode).isValid())
                    reject(tabObject.fieldPath(QStringLiteral("url")), QStringLiteral("not a valid address: %1").arg(quoted(tab.url)));
                tab.isLoading = tabObject.boolean("loading", false);
                if (tabObject.has("media"))
                    tab.media = asTabMedia(tabObject.field("media"));
                if (tabObject.has("pageScript"))
                    tab.pageScripting = asPageScripting(tabObject.field("pageScript"));
                browserWindow.tabs.append(tab);
            }
            if (windowObject.has("activeTab")) {
                const Node active = windowObject.field("activeTab");
                browserWindow.activeTabIndex = int(Object::asInteger(active, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
                if (browserWindow.activeTabIndex < 1 || browserWindow.activeTabIndex > browserWindow.tabs.size())
                    reject(active.path, QStringLiteral("tab %1 is outside the window's %2 tabs").arg(browserWindow.activeTabIndex).arg(browserWindow.tabs.size()));
            }
            if (found->title.isEmpty())
                found->title = browserWindow.tabs.at(browserWindow.activeTabIndex - 1).title + browserWindow.titleSuffix;
            app.browserWindows.append(browserWindow);
        }
    }

    void resolveReferences()
    {
        for (const Node& owner : m_pendingOwners) {
            const auto pid = qint32(owner.value.toDouble());
            if (!m_pidOwner.contains(pid))
                reject(owner.path, QStringLiteral("no application has process id %1").arg(pid));
        }
        for (const auto& [index, node] : m_pendingBrowsers)
            parseBrowser(index, node);
    }

    void applyWindowOrder(const Node& node)
    {
        const QJsonArray array = asArray(node);
        QList<SimulatedWindow> ordered;
        QSet<quint32> seen;
        for (qsizetype i = 0; i < array.size(); ++i) {
            const Node entry = node.at(i);
            const auto number = quint32(Object::asInteger(entry, 1, std::numeric_limits<quint32>::max()));
            if (seen.contains(number))
                reject(entry.path, QStringLiteral("window %1 is listed twice").arg(number));
            seen.insert(number);
            const auto found = std::find_if(m_state.windows.cbegin(), m_state.windows.cend(),
                                            [&](const SimulatedWindow& w) { return w.number == number; });
            if (found == m_state.windows.cend())
                reject(entry.path, QStringLiteral("no window has number %1").arg(number));
            ordered.append(*found);
        }
        for (const auto& window : std::as_const(m_state.windows)) {
            if (!seen.contains(window.number))
                ordered.append(window);
        }
        m_state.windows = ordered;
    }

    QString m_baseDirectory;
    SimulatedDesktopState m_state;
    QHash<qint32, QString> m_pidOwner;       // pid to the path of its application
    QHash<quint32, QString> m_windowPath;    // window number to the path of its record
    QHash<quint64, quint32> m_spaceDisplay;  // space id to display id
    QString m_activeApplication;
    QList<Node> m_pendingOwners;
    QList<std::pair<qsizetype, Node>> m_pendingBrowsers;
};

} // namespace

std::expected<SimulatedDesktopState, FixtureError> DesktopFixture::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(FixtureError{path, {}, QStringLiteral("cannot read the file: %1").arg(file.errorString())});
    return parse(file.readAll(), path, QFileInfo(path).absolutePath());
}

std::expected<SimulatedDesktopState, FixtureError> DesktopFixture::parse(const QByteArray& json, const QString& fileName,
                                                                         const QString& baseDirectory)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(FixtureError{fileName, {},
                                            QStringLiteral("not valid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset)});
    if (!document.isObject())
        return std::unexpected(FixtureError{fileName, {}, QStringLiteral("expected an object at the top")});
    try {
        return Parser(baseDirectory).parse(document.object());
    } catch (const Rejection& rejection) {
        return std::unexpected(FixtureError{fileName, rejection.path, rejection.problem});
    }
}

} // namespace quaymark::platform
