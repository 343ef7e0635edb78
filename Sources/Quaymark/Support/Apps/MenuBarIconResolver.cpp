#include "Support/Apps/MenuBarIconResolver.hpp"

#include "Localization/QuaymarkResources.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

const QString kTablesFile = QStringLiteral("MenuBar/MenuBarIconTables.json");
const QString kIconSetFolder = QStringLiteral("Iconify/brand-icons");
const QString kIconSetFile = QStringLiteral("icons.json");
const QString kLarkFolder = QStringLiteral("Iconify/icon-park");
const QString kLarkFile = QStringLiteral("lark.svg");
// SVG and bundle images are rendered this many pixels on their longer side (16 points at 3x).
constexpr int kRenderPixels = 48;

std::optional<int> optionalInt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toInt();
}

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text.contains(QLatin1String(word)); });
}

// Names that mark an image as meant for the menu bar, the status bar or a tray.
bool namesMenuBar(const QString& text)
{
    return containsAny(text, {"menubar", "menu-bar", "statusbar", "status-bar", "tray"});
}

// A folder the desktop shows as one item (an application, a plug-in bundle, a framework).
bool isInsidePackage(const QString& relativeFolder)
{
    static const QStringList packageSuffixes{QStringLiteral("app"),    QStringLiteral("appex"),
                                             QStringLiteral("bundle"), QStringLiteral("framework"),
                                             QStringLiteral("plugin"), QStringLiteral("xpc")};
    const QStringList parts = relativeFolder.split(u'/');
    return std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        const qsizetype dot = part.lastIndexOf(u'.');
        return dot > 0 && packageSuffixes.contains(part.mid(dot + 1).toLower());
    });
}

} // namespace

QIcon MenuBarIcon::toIcon() const
{
    QIcon icon(QPixmap::fromImage(image));
    icon.setIsMask(isTemplate);
    return icon;
}

MenuBarIconResolver::Tables MenuBarIconResolver::Tables::read(const QString& path)
{
    Tables tables;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tables;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const auto readMap = [&](const QString& key, QHash<QString, QString>& into, bool lowerKeys) {
        const QJsonObject map = root.value(key).toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            into.insert(lowerKeys ? it.key().toLower() : it.key(), it.value().toString());
    };
    readMap(QStringLiteral("bundleAliases"), tables.bundleAliases, true);
    readMap(QStringLiteral("nameAliases"), tables.nameAliases, false);
    const QJsonObject preferred = root.value(QStringLiteral("preferredBundleResourceNames")).toObject();
    for (auto it = preferred.begin(); it != preferred.end(); ++it) {
        QStringList names;
        for (const QJsonValue& name : it.value().toArray())
            names << name.toString();
        tables.preferredBundleResourceNames.insert(it.key().toLower(), names);
    }
    for (const QJsonValue& id : root.value(QStringLiteral("larkBundleIdentifiers")).toArray())
        tables.larkBundleIdentifiers.insert(id.toString().toLower());
    for (const QJsonValue& name : root.value(QStringLiteral("larkNames")).toArray())
        tables.larkNames.insert(name.toString().toLower());
    return tables;
}

MenuBarIconResolver::MenuBarIconResolver(QString resourceDirectory)
    : m_resourceDirectory(resourceDirectory.isEmpty() ? QuaymarkResources::directory() : std::move(resourceDirectory))
{
    m_tables = Tables::read(QDir(m_resourceDirectory).filePath(kTablesFile));
}

MenuBarIconResolver& MenuBarIconResolver::shared()
{
    static MenuBarIconResolver resolver;
    return resolver;
}

template <class Map, class Value>
void MenuBarIconResolver::remember(Map& map, const QString& key, Value value)
{
    if (map.size() < kCacheLimit || map.contains(key))
        map.insert(key, std::move(value));
}

QString MenuBarIconResolver::bundleKey(const RunningAppInfo& app)
{
    if (app.bundleURL)
        return app.bundleURL->toLocalFile().isEmpty() ? app.bundleURL->path() : app.bundleURL->toLocalFile();
    if (app.bundleIdentifier)
        return *app.bundleIdentifier;
    return app.name;
}

MenuBarIconHandle MenuBarIconResolver::icon(const RunningAppInfo& app)
{
    const QString cacheKey = QStringLiteral("resolved:") + bundleKey(app);
    if (const auto cached = m_imageCache.constFind(cacheKey); cached != m_imageCache.cend())
        return *cached;

    std::optional<MenuBarIcon> image = templateIcon(app);
    if (!image && app.icon && !app.icon->isNull()) {
        const QImage own = app.icon->pixmap(QSize(kRenderPixels, kRenderPixels)).toImage();
        if (!own.isNull())
            image = MenuBarIcon{own, QSizeF(16, 16), false};
    }
    if (!image) {
        if (auto symbol = QuaymarkIcons::image(QStringLiteral("app"), 16, 2.0))
            image = MenuBarIcon{*symbol, QSizeF(16, 16), true};
    }
    if (!image)
        return nullptr;

    // A failed grey conversion is not kept: the next call tries again.
    std::optional<MenuBarIcon> result = image->isTemplate ? image : grayscaleImage(*image);
    if (!result)
        return nullptr;
    auto handle = std::make_shared<const MenuBarIcon>(std::move(*result));
    remember(m_imageCache, cacheKey, handle);
    return handle;
}

std::optional<MenuBarIcon> MenuBarIconResolver::templateIcon(const RunningAppInfo& app)
{
    if (auto lark = larkIcon(app))
        return lark;
    if (auto preferred = preferredBundledIcon(app))
        return preferred;
    if (const auto key = iconKey(app)) {
        if (const IconSet* set = loadIconSet(); set && set->icons.contains(*key)) {
            if (const auto cached = m_imageCache.constFind(*key); cached != m_imageCache.cend())
                return **cached;
            std::optional<MenuBarIcon> made = makeImage(set->icons.value(*key));
            if (made)
                remember(m_imageCache, *key, std::make_shared<const MenuBarIcon>(*made));
            // The icon set's answer stands, even an empty one.
            return made;
        }
    }
    return bundledTemplateIcon(app);
}

std::optional<MenuBarIcon> MenuBarIconResolver::larkIcon(const RunningAppInfo& app) const
{
    const QString identifier = app.bundleIdentifier.value_or(QString()).toLower();
    if (!m_tables.larkBundleIdentifiers.contains(identifier) && !m_tables.larkNames.contains(app.name.toLower()))
        return std::nullopt;
    const QString path = resourceFile(kLarkFolder, kLarkFile);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto image = svgImage(file.readAll());
    if (image)
        image->isTemplate = true;
    return image;
}

QString MenuBarIconResolver::resourceFile(const QString& folder, const QString& name) const
{
    const QDir root(m_resourceDirectory);
    for (const QString& candidate : {root.filePath(folder + u'/' + name), root.filePath(name)})
        if (QFileInfo(candidate).isFile())
            return candidate;
    return {};
}

QString MenuBarIconResolver::bundleResourcesFolder(const QString& bundlePath)
{
    const QDir bundle(bundlePath);
    const QString resources = bundle.filePath(QStringLiteral("Contents/Resources"));
    if (QFileInfo(resources).isDir())
        return resources;
    return QFileInfo(bundlePath).isDir() ? bundlePath : QString();
}

std::optional<MenuBarIcon> MenuBarIconResolver::loadImageFile(const QString& path)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("svg")) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return svgImage(file.readAll());
    }
    QImage image(path);
    if (image.isNull())
        return std::nullopt;
    // A "@2x" image is two pixels a point.
    const double scale = QFileInfo(path).completeBaseName().contains(QLatin1String("@2x")) ? 2.0 : 1.0;
    return MenuBarIcon{image, QSizeF(image.width() / scale, image.height() / scale), false};
}

std::optional<MenuBarIcon> MenuBarIconResolver::preferredBundledIcon(const RunningAppInfo& app)
{
    if (!app.bundleURL)
        return std::nullopt;
    const QString bundlePath = bundleKey(app);
    const QString folder = bundleResourcesFolder(bundlePath);
    if (folder.isEmpty())
        return std::nullopt;
    const QString key = QStringLiteral("preferred:") + bundlePath;
    if (const auto cached = m_bundledTemplateCache.constFind(key); cached != m_bundledTemplateCache.cend())
        return *cached;
    const QStringList names =
        m_tables.preferredBundleResourceNames.value(app.bundleIdentifier.value_or(QString()).toLower());
    for (const QString& name : names) {
        for (const QString& extension : templateImageExtensions) {
            const QString path = QDir(folder).filePath(name + u'.' + extension);
            if (!QFileInfo(path).isFile())
                continue;
            std::optional<MenuBarIcon> image = loadImageFile(path);
            if (!image)
                continue;
            image->isTemplate = hasTemplateTransparency(image->image);
            remember(m_bundledTemplateCache, key, *image);
            return image;
        }
    }
    return std::nullopt;
}

std::optional<MenuBarIcon> MenuBarIconResolver::bundledTemplateIcon(const RunningAppInfo& app)
{
    const QString key = bundleKey(app);
    if (const auto cached = m_bundledTemplateCache.constFind(key); cached != m_bundledTemplateCache.cend())
        return *cached;
    if (m_bundledTemplateMisses.contains(key))
        return std::nullopt;
    if (app.bundleURL) {
        const QString folder = bundleResourcesFolder(key);
        const auto path = folder.isEmpty() ? std::nullopt : templateImagePath(folder);
        if (path) {
            if (std::optional<MenuBarIcon> image = loadImageFile(*path)) {
                image->isTemplate = hasTemplateTransparency(image->image);
                remember(m_bundledTemplateCache, key, *image);
                return image;
            }
        }
    }
    if (m_bundledTemplateMisses.size() < kCacheLimit)
        m_bundledTemplateMisses.insert(key);
    return std::nullopt;
}

std::optional<QString> MenuBarIconResolver::templateImagePath(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    struct Candidate {
        int score;
        QString path;
    };
    std::vector<Candidate> candidates;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext() && seen < kScanEntryLimit) {
        const QString path = it.next();
        ++seen;
        const QFileInfo info = it.fileInfo();
        // Hidden entries are left out by the iterator (no QDir::Hidden); the insides of packages
        // are skipped here.
        const QString relative = QDir(folder).relativeFilePath(info.absolutePath());
        if (relative != QLatin1String(".") && isInsidePackage(relative))
            continue;
        if (!templateImageExtensions.contains(info.suffix().toLower()))
            continue;
        const QString name = info.completeBaseName().toLower();
        const QString parent = info.absolutePath().toLower();
        if (!namesMenuBar(name) && !namesMenuBar(parent))
            continue;
        candidates.push_back({templateScore(name), path});
    }
    if (candidates.empty())
        return std::nullopt;
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.score != b.score ? a.score < b.score : a.path < b.path;
    });
    return candidates.front().path;
}

int MenuBarIconResolver::templateScore(const QString& name)
{
    int score = static_cast<int>(name.size());
    if (containsAny(name, {"menubar", "menu-bar"}))
        score -= 60;
    if (containsAny(name, {"statusbar", "status-bar", "tray"}))
        score -= 40;
    if (name.contains(QLatin1String("@2x")))
        score -= 5;
    return score;
}

QString MenuBarIconResolver::normalised(const QString& text)
{
    // Compatibility decomposition folds width; the combining marks it splits off go with the rest
    // of what is neither a letter nor a digit.
    const QString folded = text.normalized(QString::NormalizationForm_KD).toCaseFolded().toLower();
    QString result;
    result.reserve(folded.size());
    for (const QChar c : folded)
        if (c.isLetterOrNumber())
            result.append(c);
    return result;
}

QStringList MenuBarIconResolver::nameCandidates(const QString& name)
{
    QStringList candidates;
    const auto append = [&](const QString& candidate) {
        if (!candidate.isEmpty() && !candidates.contains(candidate))
            candidates.append(candidate);
    };
    const QString base = normalised(name);
    append(base);
    QString compact = base;
    compact.remove(u' ').remove(u'-').remove(u'_');
    append(compact);
    QString withoutMac = base;
    withoutMac.remove(QStringLiteral("Mac"), Qt::CaseSensitive);
    append(withoutMac);
    return candidates;
}

bool MenuBarIconResolver::hasIconSetEntry(const QString& key)
{
    const IconSet* set = loadIconSet();
    return set && set->icons.contains(key);
}

std::optional<QString> MenuBarIconResolver::iconKey(const RunningAppInfo& app)
{
    if (app.bundleIdentifier) {
        const auto alias = m_tables.bundleAliases.constFind(app.bundleIdentifier->toLower());
        if (alias != m_tables.bundleAliases.cend() && hasIconSetEntry(*alias))
            return *alias;
    }
    for (const QString& candidate : nameCandidates(app.name)) {
        const auto alias = m_tables.nameAliases.constFind(candidate);
        if (alias != m_tables.nameAliases.cend() && hasIconSetEntry(*alias))
            return *alias;
        if (hasIconSetEntry(candidate))
            return candidate;
    }
    return std::nullopt;
}

const MenuBarIconResolver::IconSet* MenuBarIconResolver::loadIconSet()
{
    if (m_didLoadIconSet)
        return m_iconSet ? &*m_iconSet : nullptr;
    m_didLoadIconSet = true;
    QFile file(resourceFile(kIconSetFolder, kIconSetFile));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject root = document.object();
    const QJsonValue icons = root.value(QStringLiteral("icons"));
    if (!icons.isObject())
        return nullptr;
    IconSet set{optionalInt(root, QStringLiteral("width")), optionalInt(root, QStringLiteral("height")), {}};
    const QJsonObject entries = icons.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QJsonValue body = entry.value(QStringLiteral("body"));
        // An entry without its markup makes the whole set undecodable.
        if (!body.isString())
            return nullptr;
        set.icons.insert(it.key(), {body.toString(), optionalInt(entry, QStringLiteral("width")),
                                    optionalInt(entry, QStringLiteral("height"))});
    }
    m_iconSet = std::move(set);
    return &*m_iconSet;
}

QByteArray MenuBarIconResolver::iconSetDocument(const QString& body, std::optional<int> width, std::optional<int> height,
                                                std::optional<int> setWidth, std::optional<int> setHeight)
{
    const int w = width.value_or(setWidth.value_or(24));
    const int h = height.value_or(setHeight.value_or(24));
    const QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2" viewBox="0 0 %1 %2">)")
                            .arg(w)
                            .arg(h)
                        + u'\n' + body + u'\n' + QStringLiteral("</svg>");
    return svg.toUtf8();
}

std::optional<MenuBarIcon> MenuBarIconResolver::makeImage(const IconSetEntry& entry) const
{
    const IconSet* set = m_iconSet ? &*m_iconSet : nullptr;
    auto image = svgImage(iconSetDocument(entry.body, entry.width, entry.height, set ? set->width : std::nullopt,
                                          set ? set->height : std::nullopt));
    if (image)
        image->isTemplate = true;
    return image;
}

std::optional<MenuBarIcon> MenuBarIconResolver::svgImage(const QByteArray& data)
{
    QSvgRenderer renderer(data);
    if (!renderer.isValid())
        return std::nullopt;
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty())
        size = renderer.viewBoxF().size();
    if (size.isEmpty())
        return std::nullopt;
    const double scale = kRenderPixels / std::max(size.width(), size.height());
    QImage image(QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    return MenuBarIcon{image, size, false};
}

bool MenuBarIconResolver::hasTemplateTransparency(const QImage& source)
{
    if (source.isNull())
        return false;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    const int rowStep = std::max(1, h / 20);
    const int columnStep = std::max(1, w / 20);
    for (int y = h / 5; y < 4 * h / 5; y += rowStep)
        for (int x = w / 5; x < 4 * w / 5; x += columnStep)
            if (qAlpha(image.pixel(x, y)) < 0.1 * 255)
                return true;
    return false;
}

std::optional<MenuBarIcon> MenuBarIconResolver::grayscaleImage(const MenuBarIcon& icon)
{
    if (icon.image.isNull())
        return std::nullopt;
    QImage image = icon.image;
    const int longer = std::max(image.width(), image.height());
    if (longer > kGreyPixelLimit)
        image = image.scaled(image.size() * (double(kGreyPixelLimit) / longer), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const int luma = std::clamp(int(std::lround(0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p))), 0, 255);
            line[x] = qRgba(luma, luma, luma, qAlpha(p));
        }
    }
    return MenuBarIcon{image, icon.pointSize, false};
}

} // namespace quaymark
