#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quaymark::platform {

// The pictures of installed applications. Every operation reads files and may be slow: call it
// off the main thread; each is safe from any thread.
class ApplicationIcons {
public:
    virtual ~ApplicationIcons() = default;

    // The icon file the application at applicationPath (its desktop entry) names, found for
    // pointSize points at scale; none when it names none or no theme has it.
    virtual std::optional<QString> iconFile(const QString& applicationPath, int pointSize, int scale) const = 0;
    // The picture of an icon file, drawn centred into pixelSize × pixelSize pixels with its
    // proportions kept; a null image when the file cannot be read.
    virtual QImage render(const QString& iconFile, int pixelSize) const = 0;
    // The picture of an application without one of its own; never null.
    virtual QImage genericIcon(int pixelSize) const = 0;
};

} // namespace quaymark::platform
