#include "Support/Panel/QuickDrawerTitleIcon.hpp"

#include "Foundation/ResourceLocator.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Shortcuts/DrawerIconResource.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

struct TitleIconSource {
    DrawerShortcutKind kind;
    const char* resourceName;
    const char* symbolName;
};

constexpr TitleIconSource kSources[] = {
    {DrawerShortcutKind::settings, "SettingsDrawer", "gearshape.fill"},
    {DrawerShortcutKind::finder, "FinderDrawer", "folder.fill"},
    {DrawerShortcutKind::application, "ApplicationDrawer", "square.grid.3x3.fill"},
};

constexpr int kIconSize = 22;

} // namespace

QHash<QString, QIcon> QuickDrawerTitleIcon::makeIconTable(const QString& resourceDirectory)
{
    QHash<QString, QIcon> table;
    for (const auto& source : kSources) {
        QIcon icon;
        if (const std::optional<QString> path =
                drawerIconResourcePath(QLatin1String(source.resourceName), resourceDirectory)) {
            const QPixmap image = QIcon(*path).pixmap(QSize(kIconSize, kIconSize));
            if (!image.isNull())
                icon = QIcon(image);
        }
        if (icon.isNull()) {
            // The line icon at 16 points; the view fits it into its 22-point square.
            const QPixmap line = QuaymarkIcons::pixmap(QLatin1String(source.symbolName), 16, Qt::black, 2.0);
            if (!line.isNull())
                icon = QIcon(line);
        }
        table.insert(toRaw(source.kind), icon);
    }
    return table;
}

const QHash<QString, QIcon>& QuickDrawerTitleIcon::iconTable()
{
    static const QHash<QString, QIcon> table = makeIconTable(ResourceLocator::resourceDirectory());
    return table;
}

QuickDrawerTitleIcon::QuickDrawerTitleIcon(DrawerShortcutKind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setFixedSize(26, 26);
    // Decorative: the drawer's title says what it is.
    setAccessibleName({});
}

void QuickDrawerTitleIcon::paintEvent(QPaintEvent*)
{
    const QIcon icon = iconTable().value(toRaw(m_kind));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(2, 2, kIconSize, kIconSize);
    QPainterPath clip;
    clip.addRoundedRect(box, 4.84, 4.84);
    p.setClipPath(clip);
    // The application icon painting, without a badge, at its plain scale.
    std::optional<QPixmap> image;
    if (!icon.isNull())
        image = icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF());
    AppIconPainter::paintIcon(p, box, image, 1.0);
}

} // namespace quaymark
