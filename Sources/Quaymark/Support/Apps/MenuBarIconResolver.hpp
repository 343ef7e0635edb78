#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark {

// One menu-bar icon: its picture, its size in points and whether it is a template (a mask the
// menu bar tints) or keeps its own colours.
struct MenuBarIcon {
    QImage image;
    QSizeF pointSize;
    bool isTemplate = false;

    // For views that take icons: a template becomes a mask icon (QIcon::isMask).
    QIcon toIcon() const;
};

using MenuBarIconHandle = std::shared_ptr<const MenuBarIcon>;

// The single-colour icon the status item draws beside an application's badge count, best source
// first: the fixed Lark icon, a named image in the application's bundle, an entry of the brand
// icon set (by bundle identifier, then by name), an image in the bundle whose name or folder says
// menu bar, status bar or tray; else the application's own icon (or the generic "app" symbol),
// made grey. Each application is resolved once; later calls answer the same object.
//
// On this desktop a bundle is the application's folder (its bundle path): its resources are
// "Contents/Resources" inside it when that exists, else the folder itself.
// Main thread only.
class MenuBarIconResolver {
public:
    // The alias tables, read from "MenuBar/MenuBarIconTables.json" of the resources.
    struct Tables {
        QHash<QString, QString> bundleAliases; // lower-cased bundle identifier to icon key
        QHash<QString, QString> nameAliases;   // normalised name to icon key
        QHash<QString, QStringList> preferredBundleResourceNames; // lower-cased bundle identifier
        QSet<QString> larkBundleIdentifiers; // lower-cased
        QSet<QString> larkNames;             // lower-cased
        static Tables read(const QString& path);
    };

    // Every cache holds at most this many entries; past it results are answered but not kept.
    static constexpr int kCacheLimit = 1024;
    // Files looked at in one bundle scan at most.
    static constexpr int kScanEntryLimit = 20000;
    // Grey copies are rendered at most this many pixels on their longer side.
    static constexpr int kGreyPixelLimit = 64;

    static inline const QStringList templateImageExtensions{
        QStringLiteral("icns"), QStringLiteral("pdf"), QStringLiteral("png"),
        QStringLiteral("svg"),  QStringLiteral("tif"), QStringLiteral("tiff")};

    // Resources from `resourceDirectory` (the program's resource folder by default).
    explicit MenuBarIconResolver(QString resourceDirectory = {});
    static MenuBarIconResolver& shared();

    // The icon for the application; nothing when no source gives one.
    MenuBarIconHandle icon(const RunningAppInfo& app);

    // --- the rules, each on its own ------------------------------------------------------------
    // The bundle path, else the bundle identifier, else the name.
    static QString bundleKey(const RunningAppInfo& app);
    std::optional<QString> iconKey(const RunningAppInfo& app);
    // The normalised name (folded, lower-cased, letters and digits only), then the forms without
    // " ", "-", "_" and without "Mac"; empty and repeated forms are left out.
    static QStringList nameCandidates(const QString& name);
    static QString normalised(const QString& text);
    // Length, less 60 for "menubar"/"menu-bar", 40 for "statusbar"/"status-bar"/"tray", 5 for "@2x".
    static int templateScore(const QString& name);
    // The best-scoring menu-bar image below the folder (recursive, hidden files and packages
    // skipped); nothing when none qualifies.
    static std::optional<QString> templateImagePath(const QString& folder);
    // Whether any sampled pixel of the central area is (nearly) transparent.
    static bool hasTemplateTransparency(const QImage& image);
    // A grey copy at most 64 pixels on its longer side, keeping the alpha; not a template.
    static std::optional<MenuBarIcon> grayscaleImage(const MenuBarIcon& icon);
    // The SVG document of an icon-set entry (24 by 24 when neither the entry nor the set says).
    static QByteArray iconSetDocument(const QString& body, std::optional<int> width, std::optional<int> height,
                                      std::optional<int> setWidth, std::optional<int> setHeight);
    // An image from SVG data rendered for 16-point drawing at twice the resolution.
    static std::optional<MenuBarIcon> svgImage(const QByteArray& data);

    const Tables& tables() const { return m_tables; }
    bool hasIconSetEntry(const QString& key);

private:
    struct IconSetEntry {
        QString body;
        std::optional<int> width;
        std::optional<int> height;
    };
    struct IconSet {
        std::optional<int> width;
        std::optional<int> height;
        QHash<QString, IconSetEntry> icons;
    };

    std::optional<MenuBarIcon> templateIcon(const RunningAppInfo& app);
    std::optional<MenuBarIcon> larkIcon(const RunningAppInfo& app) const;
    std::optional<MenuBarIcon> preferredBundledIcon(const RunningAppInfo& app);
    std::optional<MenuBarIcon> bundledTemplateIcon(const RunningAppInfo& app);
    std::optional<MenuBarIcon> makeImage(const IconSetEntry& entry) const;
    const IconSet* loadIconSet();
    QString resourceFile(const QString& folder, const QString& name) const;
    static QString bundleResourcesFolder(const QString& bundlePath);
    static std::optional<MenuBarIcon> loadImageFile(const QString& path);
    template <class Map, class Value>
    static void remember(Map& map, const QString& key, Value value);

    QString m_resourceDirectory;
    Tables m_tables;
    std::optional<IconSet> m_iconSet;
    bool m_didLoadIconSet = false;
    QHash<QString, MenuBarIconHandle> m_imageCache;
    QHash<QString, MenuBarIcon> m_bundledTemplateCache;
    QSet<QString> m_bundledTemplateMisses;
};

} // namespace quaymark
