#include "Support/Trash/EmptyTrashIconProvider.hpp"

#include <QPainter>
#include <QSvgRenderer>

namespace quaymark {

QByteArray EmptyTrashIconProvider::svgDocument()
{
    // A broom leaning to the lower left: the handle, the binding and the fanned bristles with two
    // gaps, in one filled path.
    return QByteArrayLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1024 1024\">"
        "<path fill=\"#000\" fill-rule=\"evenodd\" d=\""
        "M868 84c22 16 27 46 11 68L635 490l-64-46L815 106c16-22 31-38 53-22z"
        "M520 430l170 122c18 13 22 38 9 56l-36 50L422 486l36-50c13-18 38-22 56-9z"
        "M400 516l250 180c-30 110-92 200-180 262-26 18-62 16-86-4l-52-44 70-118-104 82-66-56 86-112-112 70"
        "-58-50c-22-20-26-52-10-76 60-92 140-146 262-134z"
        "\"/></svg>");
}

std::optional<QImage> EmptyTrashIconProvider::decode(const QByteArray& svg, int side)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid() || side <= 0)
        return std::nullopt;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    return image;
}

const std::optional<QImage>& EmptyTrashIconProvider::image()
{
    static const std::optional<QImage> decoded = decode(svgDocument());
    return decoded;
}

} // namespace quaymark
