#include "Support/Style/QuaymarkIcons.hpp"

#include "Localization/QuaymarkResources.hpp"

#include <QFile>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

namespace quaymark {

namespace {

// Desktop symbol name -> icon name.
const std::pair<const char*, const char*> kAliases[] = {
    {"accessibility", "accessibility"},
    {"accessibility.fill", "accessibility"},
    {"airplane", "plane"},
    {"antenna.radiowaves.left.and.right", "radio"},
    {"app", "app-window"},
    {"app.dashed", "app-window"},
    {"app.fill", "app-window"},
    {"apple.intelligence", "sparkles"},
    {"appletv", "tv"},
    {"arrow.clockwise", "rotate-cw"},
    {"arrow.clockwise.circle.fill", "rotate-cw"},
    {"arrow.counterclockwise", "rotate-ccw"},
    {"arrow.down.circle", "circle-arrow-down"},
    {"arrow.down.circle.fill", "circle-arrow-down"},
    {"arrow.down.doc", "file-down"},
    {"arrow.down.right.and.arrow.up.left", "minimize-2"},
    {"arrow.left.and.right.square", "arrow-left-right"},
    {"arrow.right", "arrow-right"},
    {"arrow.up.arrow.down", "arrow-up-down"},
    {"arrow.up.doc", "file-up"},
    {"arrow.up.forward", "arrow-up-right"},
    {"arrow.up.forward.square", "external-link"},
    {"arrow.up.left.and.arrow.down.right", "maximize-2"},
    {"arrow.up.left.and.arrow.down.right.square", "maximize"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.up.right.square", "external-link"},
    {"arrow.uturn.backward", "undo-2"},
    {"arrow.uturn.forward", "redo-2"},
    {"at", "at-sign"},
    {"atom", "atom"},
    {"backward", "rewind"},
    {"backward.end.fill", "skip-back"},
    {"battery.100", "battery-full"},
    {"bell", "bell"},
    {"bell.badge", "bell-dot"},
    {"book.closed", "book"},
    {"bus", "bus"},
    {"calendar", "calendar"},
    {"calendar.badge.clock", "calendar-clock"},
    {"character.textbox", "text-cursor-input"},
    {"checkmark", "check"},
    {"checkmark.circle", "circle-check"},
    {"checkmark.circle.fill", "circle-check"},
    {"checkmark.seal", "badge-check"},
    {"checkmark.seal.fill", "badge-check"},
    {"chevron.down", "chevron-down"},
    {"chevron.left", "chevron-left"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.right", "chevron-right"},
    {"chevron.up", "chevron-up"},
    {"circle", "circle"},
    {"circle.fill", "circle"},
    {"circle.lefthalf.filled", "contrast"},
    {"clock", "clock"},
    {"clock.arrow.circlepath", "history"},
    {"cloud", "cloud"},
    {"cloud.fog", "cloud-fog"},
    {"cloud.rain", "cloud-rain"},
    {"cylinder.split.1x2", "cylinder"},
    {"desktopcomputer", "monitor"},
    {"desktopcomputer.and.arrow.down", "monitor-off"},
    {"display", "monitor"},
    {"display.2", "panels-top-left"},
    {"doc", "file"},
    {"doc.on.doc", "copy"},
    {"doc.plaintext", "file-text"},
    {"doc.richtext", "file-text"},
    {"doc.text", "file-text"},
    {"doc.text.fill", "file-text"},
    {"dock.arrow.down.rectangle", "panel-bottom-close"},
    {"dock.rectangle", "panel-bottom"},
    {"dot.radiowaves.left.and.right", "bluetooth"},
    {"drop", "droplet"},
    {"ear", "ear"},
    {"ear.and.waveform", "ear"},
    {"eject.fill", "unplug"},
    {"ellipsis", "ellipsis"},
    {"ellipsis.circle", "circle-ellipsis"},
    {"envelope", "mail"},
    {"exclamationmark.circle", "circle-alert"},
    {"exclamationmark.circle.fill", "circle-alert"},
    {"exclamationmark.triangle.fill", "triangle-alert"},
    {"externaldrive", "hard-drive"},
    {"externaldrive.fill", "hard-drive"},
    {"eye", "eye"},
    {"eye.fill", "eye"},
    {"eye.slash.fill", "eye-off"},
    {"ferry", "ship"},
    {"film", "film"},
    {"finder", "folder-search"},
    {"fish", "fish"},
    {"flame", "flame"},
    {"folder", "folder"},
    {"folder.badge.person.crop", "folder-symlink"},
    {"folder.badge.plus", "folder-plus"},
    {"folder.fill", "folder"},
    {"folder.fill.badge.questionmark", "folder-search"},
    {"forward", "fast-forward"},
    {"forward.end.fill", "skip-forward"},
    {"function", "variable"},
    {"gamecontroller.fill", "gamepad-2"},
    {"gearshape", "settings"},
    {"gearshape.2", "settings-2"},
    {"arrow.triangle.2.circlepath", "refresh-cw"},
    {"record.circle", "circle-dot"},
    {"rectangle.dashed", "square-dashed"},
    {"rectangle.stack", "layers"},
    {"apple.logo", "laptop"},
    {"gearshape.arrow.triangle.2.circlepath", "settings-2"},
    {"gearshape.fill", "settings"},
    {"globe", "globe"},
    {"globe.asia.australia.fill", "earth"},
    {"gobackward.10", "rotate-ccw"},
    {"goforward.10", "fast-forward"},
    {"hand.pinch", "hand"},
    {"hand.raised", "hand"},
    {"hand.raised.fill", "hand"},
    {"hand.tap", "mouse-pointer-click"},
    {"hare.fill", "rabbit"},
    {"heart", "heart"},
    {"hourglass", "hourglass"},
    {"house", "house"},
    {"icloud", "cloud"},
    {"icloud.fill", "cloud"},
    {"infinity", "infinity"},
    {"info", "info"},
    {"info.circle", "info"},
    {"info.circle.fill", "info"},
    {"inset.filled.leadingthird.square", "panel-left"},
    {"inset.filled.rightthird.rectangle", "panel-right-close"},
    {"internaldrive", "hard-drive"},
    {"internaldrive.fill", "hard-drive"},
    {"key.fill", "key-round"},
    {"keyboard", "keyboard"},
    {"keyboard.chevron.compact.down.fill", "keyboard-off"},
    {"keyboard.fill", "keyboard"},
    {"link", "link"},
    {"list.bullet", "list"},
    {"list.bullet.rectangle", "list-checks"},
    {"location", "map-pin"},
    {"lock.app.dashed", "shield-check"},
    {"lock.fill", "lock"},
    {"lock.shield.fill", "shield-check"},
    {"macbook.gen2", "laptop"},
    {"macwindow", "app-window"},
    {"macwindow.on.rectangle", "panels-top-left"},
    {"magicmouse", "mouse"},
    {"magnifyingglass", "search"},
    {"map", "map"},
    {"menubar.arrow.up.rectangle", "panel-top-close"},
    {"menubar.dock.rectangle", "panels-top-left"},
    {"menubar.rectangle", "panel-top"},
    {"message", "message-circle"},
    {"message.fill", "message-circle"},
    {"mic.fill", "mic"},
    {"mic.slash.fill", "mic-off"},
    {"minus", "minus"},
    {"moon", "moon"},
    {"moon.fill", "moon"},
    {"moon.stars", "moon-star"},
    {"moon.stars.circle.fill", "moon-star"},
    {"moon.zzz", "moon"},
    {"mount", "mountain"},
    {"music.note", "music-2"},
    {"network", "network"},
    {"nosign", "ban"},
    {"paintbrush", "paintbrush"},
    {"pause", "pause"},
    {"pause.fill", "pause"},
    {"pencil", "pencil"},
    {"person.2", "users"},
    {"person.2.fill", "users"},
    {"photo", "image"},
    {"photo.on.rectangle", "images"},
    {"pin", "pin"},
    {"play", "play"},
    {"play.fill", "play"},
    {"play.rectangle", "square-play"},
    {"play.rectangle.fill", "video"},
    {"plus", "plus"},
    {"plus.circle", "circle-plus"},
    {"power", "power"},
    {"power.circle.fill", "power"},
    {"printer.fill", "printer"},
    {"puzzlepiece.extension.fill", "puzzle"},
    {"questionmark.circle", "circle-help"},
    {"questionmark.folder", "folder-search"},
    {"record.circle.fill", "circle-dot"},
    {"rectangle.and.hand.point.up.left.fill", "touchpad"},
    {"rectangle.bottomthird.inset.filled", "panel-bottom"},
    {"rectangle.center.inset.filled", "rectangle-ellipsis"},
    {"rectangle.inset.filled.and.person.filled", "contact-round"},
    {"rectangle.lefthalf.inset.filled", "panel-left"},
    {"rectangle.leftthird.inset.filled", "panel-left"},
    {"rectangle.on.rectangle", "copy"},
    {"rectangle.portrait.and.arrow.forward", "log-out"},
    {"rectangle.topthird.inset.filled", "panel-top"},
    {"repeat", "repeat"},
    {"repeat.1", "repeat-1"},
    {"restart", "rotate-cw"},
    {"safari", "compass"},
    {"scope", "crosshair"},
    {"scroll", "scroll-text"},
    {"shield.lefthalf.filled", "shield"},
    {"shuffle", "shuffle"},
    {"sidebar.leading", "panel-left"},
    {"sidebar.right", "panel-right"},
    {"siri", "audio-lines"},
    {"sleep", "moon"},
    {"slider.horizontal.3", "sliders-horizontal"},
    {"sparkles", "sparkles"},
    {"speaker.slash.fill", "volume-x"},
    {"speaker.wave.2", "volume-2"},
    {"speaker.wave.2.fill", "volume-2"},
    {"square.3.layers.3d", "layers"},
    {"square.and.arrow.down", "download"},
    {"square.and.arrow.up", "share-2"},
    {"square.and.pencil", "square-pen"},
    {"square.grid.2x2", "grid-2x2"},
    {"square.grid.3x2.fill", "layout-grid"},
    {"square.grid.3x3", "grid-3x3"},
    {"square.grid.3x3.fill", "grid-3x3"},
    {"stop", "square"},
    {"sun.horizon.fill", "sunset"},
    {"sun.max", "sun"},
    {"sun.max.fill", "sun"},
    {"swift", "code"},
    {"switch.2", "toggle-right"},
    {"table", "table"},
    {"tablecells", "table-2"},
    {"tag", "tag"},
    {"tag.fill", "tag"},
    {"terminal", "terminal"},
    {"textformat", "type"},
    {"textformat.size", "a-large-small"},
    {"tortoise.fill", "turtle"},
    {"touchid", "fingerprint"},
    {"tram", "tram-front"},
    {"trash", "trash-2"},
    {"trash.fill", "trash-2"},
    {"tray", "inbox"},
    {"video", "video"},
    {"wallet.pass.fill", "wallet-cards"},
    {"wand.and.stars", "sparkles"},
    {"water.waves", "waves"},
    {"waveform", "audio-lines"},
    {"wifi", "wifi"},
    {"xmark", "x"},
    {"xmark.circle.fill", "circle-x"},
    {"xmark.octagon.fill", "octagon-x"},
};

QImage render(const QByteArray& svg, double pointSize, qreal devicePixelRatio)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    const int side = std::max(1, static_cast<int>(std::ceil(pointSize * devicePixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

QuaymarkIconCatalogue::QuaymarkIconCatalogue(QHash<QString, QString> definitions)
    : QuaymarkIconCatalogue(JsonStringTable(std::move(definitions)))
{
}

QuaymarkIconCatalogue::QuaymarkIconCatalogue(JsonStringTable table) : m_table(std::move(table))
{
    m_images.setMaxCost(kImageCacheLimit);
}

const QHash<QString, QString>& QuaymarkIconCatalogue::aliases()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> map;
        for (const auto& [symbol, icon] : kAliases)
            map.insert(QString::fromLatin1(symbol), QString::fromLatin1(icon));
        return map;
    }();
    return table;
}

QString QuaymarkIconCatalogue::resolvedName(const QString& name)
{
    return aliases().value(name, name);
}

static QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

QString QuaymarkIconCatalogue::cacheKey(const QString& resolvedName, double pointSize, qreal devicePixelRatio)
{
    QString key = resolvedName + u':' + shortestDecimal(pointSize);
    if (devicePixelRatio != 1.0)
        key += u'@' + shortestDecimal(devicePixelRatio) + u'x';
    return key;
}

QByteArray QuaymarkIconCatalogue::rewrittenSvg(const QString& svg)
{
    QString text = svg;
    text.replace(QStringLiteral("stroke=\"currentColor\""), QStringLiteral("stroke=\"#000\""));
    text.replace(QStringLiteral("stroke-width=\"2\""), QStringLiteral("stroke-width=\"1.6\""));
    return text.toUtf8();
}

std::optional<QImage> QuaymarkIconCatalogue::image(const QString& name, double pointSize, qreal devicePixelRatio) const
{
    if (!(pointSize > 0) || !std::isfinite(pointSize) || !(devicePixelRatio > 0))
        return std::nullopt;
    const QString resolved = resolvedName(name);
    const QString key = cacheKey(resolved, pointSize, devicePixelRatio);
    {
        QMutexLocker lock(&m_mutex);
        if (const QImage* cached = m_images.object(key))
            return *cached;
    }
    // The table's icon for the resolved name; else the name as given, when the table has it.
    std::optional<QString> svg = m_table.value(resolved);
    if (!svg && resolved != name)
        svg = m_table.value(name);
    if (!svg)
        return std::nullopt;
    QImage rendered = render(rewrittenSvg(*svg), pointSize, devicePixelRatio);
    if (rendered.isNull())
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    m_images.insert(key, new QImage(rendered), 1);
    return rendered;
}

std::optional<QImage> QuaymarkIconCatalogue::tintedImage(const QString& name, double pointSize, const QColor& color,
                                                         qreal devicePixelRatio) const
{
    const auto templateImage = image(name, pointSize, devicePixelRatio);
    if (!templateImage)
        return std::nullopt;
    return QuaymarkIcons::tinted(*templateImage, color);
}

QPixmap QuaymarkIconCatalogue::pixmap(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio) const
{
    if (const auto tinted = tintedImage(name, pointSize, color, devicePixelRatio))
        return QPixmap::fromImage(*tinted);
    return QuaymarkIcons::placeholder(pointSize, color, devicePixelRatio);
}

bool QuaymarkIconCatalogue::isCached(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_images.contains(key);
}

int QuaymarkIconCatalogue::cachedCount() const
{
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_images.size());
}

namespace QuaymarkIcons {

const QuaymarkIconCatalogue& catalogue()
{
    static const QuaymarkIconCatalogue shared(
        JsonStringTable::fromFile(QuaymarkResources::path(QStringLiteral("LucideIcons.json"))));
    return shared;
}

std::optional<QImage> image(const QString& name, double pointSize, qreal devicePixelRatio)
{
    return catalogue().image(name, pointSize, devicePixelRatio);
}

std::optional<QImage> tintedImage(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio)
{
    return catalogue().tintedImage(name, pointSize, color, devicePixelRatio);
}

QPixmap pixmap(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio)
{
    return catalogue().pixmap(name, pointSize, color, devicePixelRatio);
}

QIcon icon(const QString& name, double pointSize, const QColor& color, const QColor& disabledColor)
{
    QIcon result;
    for (qreal ratio : {1.0, 2.0}) {
        result.addPixmap(pixmap(name, pointSize, color, ratio), QIcon::Normal);
        if (disabledColor.isValid())
            result.addPixmap(pixmap(name, pointSize, disabledColor, ratio), QIcon::Disabled);
    }
    return result;
}

QImage tinted(const QImage& templateImage, const QColor& color)
{
    QImage result = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(templateImage.devicePixelRatio());
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    return result;
}

QPixmap placeholder(double pointSize, const QColor& color, qreal devicePixelRatio)
{
    const double size = pointSize > 0 && std::isfinite(pointSize) ? pointSize : 1.0;
    const int side = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor stroke = color.isValid() ? color : QColor(Qt::black);
    stroke.setAlphaF(stroke.alphaF() * 0.35f);
    painter.setPen(QPen(stroke, std::max(1.0, size / 16.0)));
    painter.setBrush(Qt::NoBrush);
    const double inset = size * 0.2;
    painter.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.12, size * 0.12);
    return pixmap;
}

QImage renderedSvg(const QByteArray& svg, double pointSize, qreal devicePixelRatio)
{
    return render(svg, pointSize, devicePixelRatio);
}

const QImage& chatGPTNewChatImage()
{
    static const QImage image = [] {
        const QString path = QuaymarkResources::path(QStringLiteral("ChatGPTNewChat"), QStringLiteral("svg"));
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                QImage fromFile = render(file.readAll(), 16, 2.0);
                if (!fromFile.isNull())
                    return fromFile;
            }
        }
        if (auto pen = QuaymarkIcons::image(QStringLiteral("square-pen"), 16, 2.0))
            return *pen;
        QImage empty(32, 32, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        empty.setDevicePixelRatio(2.0);
        return empty;
    }();
    return image;
}

} // namespace QuaymarkIcons

} // namespace quaymark
