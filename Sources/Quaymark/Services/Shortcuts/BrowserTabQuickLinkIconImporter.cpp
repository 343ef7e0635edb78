#include "Services/Shortcuts/BrowserTabQuickLinkIconImporter.hpp"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>

namespace quaymark::BrowserTabQuickLinkIconImporter {

std::optional<QString> importIcon(const std::optional<QByteArray>& data, const QUuid& shortcutID,
                                  const ShortcutIconStore& store, const QString& temporaryDirectory)
{
    if (!data || data->isEmpty())
        return std::nullopt;
    const QImage image = QImage::fromData(*data);
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    buffer.close();

    const QDir folder(temporaryDirectory.isEmpty() ? QDir::tempPath() : temporaryDirectory);
    const QString path = folder.filePath(QStringLiteral("QuaymarkQuickLink-")
                                         + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                         + QStringLiteral(".png"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return std::nullopt;
    auto stored = store.importIcon(path, shortcutID, false);
    QFile::remove(path);
    return stored;
}

} // namespace quaymark::BrowserTabQuickLinkIconImporter
