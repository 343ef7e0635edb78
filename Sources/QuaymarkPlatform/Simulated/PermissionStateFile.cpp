#include "Simulated/PermissionStateFile.hpp"

#include "Foundation/JsonInputBounds.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

constexpr int formatVersion = 1;
const QLatin1String formatKey("format");
const QLatin1String fullDiskAccessKey("fullDiskAccess");
const QLatin1String screenRecordingKey("screenRecording");
const QLatin1String accessibilityKey("accessibility");
const QLatin1String automationKey("automation");
const QLatin1String readsSystemKey("readsSystem");
const QLatin1String runningKey("running");

std::optional<PermissionStatus> statusField(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return permissionStatusFromRaw(value.toString());
}

} // namespace

QByteArray PermissionStateFile::encode(const FreshProcessPermissionStates& states)
{
    QJsonObject automation;
    for (auto it = states.automation.cbegin(); it != states.automation.cend(); ++it)
        automation.insert(it.key(), toRaw(it.value()));
    QJsonObject root;
    root.insert(formatKey, formatVersion);
    root.insert(fullDiskAccessKey, toRaw(states.fullDiskAccess));
    root.insert(screenRecordingKey, toRaw(states.screenRecording));
    root.insert(accessibilityKey, toRaw(states.accessibility));
    root.insert(automationKey, automation);
    root.insert(readsSystemKey, states.readsSystem);
    QStringList running(states.running.begin(), states.running.end());
    running.sort();
    root.insert(runningKey, QJsonArray::fromStringList(running));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<FreshProcessPermissionStates> PermissionStateFile::decode(const QByteArray& text)
{
    if (!JsonInputBounds{maximumBytes, 2}.admit(text))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    if (root.value(formatKey) != QJsonValue(formatVersion))
        return std::nullopt;
    const auto fullDiskAccess = statusField(root, fullDiskAccessKey);
    const auto screenRecording = statusField(root, screenRecordingKey);
    const auto accessibility = statusField(root, accessibilityKey);
    const QJsonValue automation = root.value(automationKey);
    const QJsonValue readsSystem = root.value(readsSystemKey);
    const QJsonValue running = root.value(runningKey);
    if (!fullDiskAccess || !screenRecording || !accessibility || !automation.isObject() || !readsSystem.isBool()
        || !running.isArray() || running.toArray().size() > maximumRunning)
        return std::nullopt;
    FreshProcessPermissionStates states;
    states.fullDiskAccess = *fullDiskAccess;
    states.screenRecording = *screenRecording;
    states.accessibility = *accessibility;
    states.readsSystem = readsSystem.toBool();
    const QJsonObject targets = automation.toObject();
    if (targets.size() > maximumAutomationTargets)
        return std::nullopt;
    for (auto it = targets.constBegin(); it != targets.constEnd(); ++it) {
        const auto status = it.value().isString() ? permissionStatusFromRaw(it.value().toString()) : std::nullopt;
        if (!status || it.key().isEmpty() || it.key().size() > maximumBundleIdentifierLength)
            return std::nullopt;
        states.automation.insert(it.key(), *status);
    }
    for (const QJsonValue& id : running.toArray()) {
        if (!id.isString() || id.toString().isEmpty() || id.toString().size() > maximumBundleIdentifierLength)
            return std::nullopt;
        states.running.insert(id.toString());
    }
    return states;
}

bool PermissionStateFile::write(const QString& path, const FreshProcessPermissionStates& states)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = encode(states);
    if (file.write(text) != text.size())
        return false;
    return file.commit();
}

std::optional<FreshProcessPermissionStates> PermissionStateFile::read(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const int fd = ::open(NativePath::toNative(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    struct stat info {};
    const bool trusted = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
                         && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 && info.st_size <= maximumBytes;
    if (trusted) {
        text.resize(static_cast<qsizetype>(info.st_size) + 1);
        qsizetype filled = 0;
        while (filled < text.size()) {
            const ssize_t got = ::read(fd, text.data() + filled, static_cast<size_t>(text.size() - filled));
            if (got <= 0)
                break;
            filled += got;
        }
        text.truncate(filled);
    }
    ::close(fd);
    if (!trusted || text.size() > maximumBytes)
        return std::nullopt;
    return decode(text);
}

} // namespace quaymark::platform
