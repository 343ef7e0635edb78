#pragma once

#include "Models/Finder/FinderDrawerDefaultAppBrandIconSet.hpp"
#include "Services/Finder/FinderDrawerDefaultAppService.hpp"

#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

namespace quaymark {

// The icon of each default-app type, made once and kept: the brand glyph of the brand icon set,
// the program's line icon, else the desktop's icon for the type's first extension ("txt"
// without one). Main thread.
class FinderDrawerDefaultAppTypeIconCache {
public:
    static constexpr double kIconPoints = 18;
    // Icons kept at most; the type table has far fewer.
    static constexpr qsizetype kMaximumEntries = 256;

    struct Icon {
        QImage image;            // kIconPoints square at the pixel ratio
        bool isTemplate = false; // drawn in the text colour
        enum class Source { brand, symbol, fileType } source = Source::fileType;
    };

    // Empty folder: the program's resource folder.
    explicit FinderDrawerDefaultAppTypeIconCache(QString resourceDirectory = {}, qreal devicePixelRatio = 2.0);
    static FinderDrawerDefaultAppTypeIconCache& shared();

    const Icon& icon(const FinderDrawerDefaultAppType& type);
    // The set, read at most once; none when missing or broken.
    const FinderDrawerDefaultAppBrandIconSet* brandIconSet();
    std::optional<QImage> brandIcon(const QString& name);
    // The desktop's icon for the extension's type, or for generic data.
    QImage fileTypeIcon(const QString& fileExtension) const;
    qsizetype count() const { return m_icons.size(); }

private:
    QString m_resourceDirectory;
    qreal m_ratio;
    QHash<QString, Icon> m_icons;
    bool m_didLoadBrandIconSet = false;
    std::optional<FinderDrawerDefaultAppBrandIconSet> m_brandIconSet;
};

} // namespace quaymark
