#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Writes the bundle of a Chromium-based browser into a folder: an Info.plist declaring the http
// and https schemes and a framework holding the Chromium resources. Answers the bundle's path.
inline QString writeChromiumBundle(const QString& folder, const QString& name)
{
    const QString bundle = QDir(folder).filePath(name + QStringLiteral(".app"));
    const auto write = [](const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    };
    write(bundle + QStringLiteral("/Contents/Info.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleURLTypes</key><array>
    <dict><key>CFBundleURLSchemes</key><array><string>http</string><string>https</string></array></dict>
  </array>
</dict></plist>)");
    const QString resources = bundle + QStringLiteral("/Contents/Frameworks/") + name + QStringLiteral(" Framework.framework/Resources/");
    write(resources + QStringLiteral("chrome_100_percent.pak"), "pak");
    write(resources + QStringLiteral("icudtl.dat"), "icu");
    return bundle;
}
