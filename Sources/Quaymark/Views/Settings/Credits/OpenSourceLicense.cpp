#include "Views/Settings/Credits/OpenSourceLicense.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkResources.hpp"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>

namespace quaymark {

namespace {

// Licence files are small; anything larger is not one of ours.
constexpr qint64 maximumTextBytes = 256 * 1024;

QList<OpenSourceLicense> makeEntries()
{
    return {
        {QStringLiteral("qt"), QStringLiteral("Qt"),
         QuaymarkL10n::string(QStringLiteral("license.qt.description"), QStringLiteral("The toolkit behind every window and view of the program")),
         QStringLiteral("LGPL-3.0"), QStringLiteral("Copyright (C) The Qt Company Ltd. and other contributors"),
         QUrl(QStringLiteral("https://code.qt.io/cgit/qt/qtbase.git/")), QStringLiteral("layers"), QStringLiteral("layers"),
         QStringLiteral("Qt.txt")},
        {QStringLiteral("qcoro"), QStringLiteral("QCoro"),
         QuaymarkL10n::string(QStringLiteral("license.qcoro.description"), QStringLiteral("Coroutines that let the views wait for background work")),
         QStringLiteral("MIT"), QStringLiteral("Copyright (c) 2021-2022 Daniel Vrátil"),
         QUrl(QStringLiteral("https://github.com/qcoro/qcoro")), QStringLiteral("workflow"), QStringLiteral("square.grid.3x3"),
         QStringLiteral("QCoro.txt")},
        {QStringLiteral("sqlite"), QStringLiteral("SQLite"),
         QuaymarkL10n::string(QStringLiteral("license.sqlite.description"), QStringLiteral("The databases that keep history, caches and the diagnostic log")),
         QStringLiteral("Public Domain"), QStringLiteral("The author disclaims copyright (D. Richard Hipp)"),
         QUrl(QStringLiteral("https://sqlite.org/src")), QStringLiteral("cylinder.split.1x2"), QStringLiteral("cylinder.split.1x2"),
         QStringLiteral("SQLite.txt")},
        {QStringLiteral("libplist"), QStringLiteral("libplist"),
         QuaymarkL10n::string(QStringLiteral("license.libplist.description"), QStringLiteral("Reads the property-list files of applications and browsers")),
         QStringLiteral("LGPL-2.1"), QStringLiteral("Copyright (c) 2008 Jonathan Beck, Zach C., Nikias Bassen and contributors"),
         QUrl(QStringLiteral("https://github.com/libimobiledevice/libplist")), QStringLiteral("doc.text"), QStringLiteral("doc.text"),
         QStringLiteral("libplist.txt")},
        {QStringLiteral("snappy"), QStringLiteral("Snappy"),
         QuaymarkL10n::string(QStringLiteral("license.snappy.description"), QStringLiteral("Unpacks the browsers' compressed site storage")),
         QStringLiteral("BSD-3-Clause"), QStringLiteral("Copyright 2011 Google Inc."),
         QUrl(QStringLiteral("https://github.com/google/snappy")), QStringLiteral("archive"), QStringLiteral("square.grid.3x3"),
         QStringLiteral("snappy.txt")},
        {QStringLiteral("lucide"), QStringLiteral("Lucide"),
         QuaymarkL10n::string(QStringLiteral("license.lucide.description"), QStringLiteral("The line icons of the interface")),
         QStringLiteral("ISC"), QStringLiteral("Copyright (c) Lucide Icons and Contributors"),
         QUrl(QStringLiteral("https://github.com/lucide-icons/lucide")), QStringLiteral("square.grid.3x3"),
         QStringLiteral("square.grid.3x3"), QStringLiteral("Lucide-LICENSE.txt")},
        {QStringLiteral("simpleIcons"), QStringLiteral("Simple Icons"),
         QuaymarkL10n::string(QStringLiteral("license.simpleIcons.description"), QStringLiteral("Brand icons of file types, read from offline icon data")),
         QStringLiteral("CC0-1.0"), QStringLiteral("Simple Icons contributors"),
         QUrl(QStringLiteral("https://github.com/simple-icons/simple-icons")), QStringLiteral("shapes"),
         QStringLiteral("square.grid.3x3"), QStringLiteral("SimpleIcons.txt")},
        {QStringLiteral("googletest"), QStringLiteral("GoogleTest"),
         QuaymarkL10n::string(QStringLiteral("license.googletest.description"), QStringLiteral("The test framework that checks the program before each release")),
         QStringLiteral("BSD-3-Clause"), QStringLiteral("Copyright 2008 Google Inc."),
         QUrl(QStringLiteral("https://github.com/google/googletest")), QStringLiteral("flask-conical"),
         QStringLiteral("square.grid.3x3"), QStringLiteral("GoogleTest.txt")},
    };
}

} // namespace

const QList<OpenSourceLicense>& OpenSourceLicense::all()
{
    // A function-local static: made once, also when several callers ask at the same time.
    static const QList<OpenSourceLicense> entries = makeEntries();
    return entries;
}

const OpenSourceLicense* OpenSourceLicense::find(const QString& id)
{
    for (const OpenSourceLicense& entry : all())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

QString OpenSourceLicense::text() const
{
    static QMutex mutex;
    static QHash<QString, QString> texts; // one per entry, so bounded by the entries
    const QMutexLocker lock(&mutex);
    if (const auto found = texts.constFind(id); found != texts.constEnd())
        return *found;
    QString content;
    QFile file(QDir(QuaymarkResources::directory()).filePath(QStringLiteral("Licenses/") + textFile));
    if (file.open(QIODevice::ReadOnly) && file.size() <= maximumTextBytes)
        content = QString::fromUtf8(file.readAll());
    if (!content.isEmpty())
        texts.insert(id, content);
    return content;
}

} // namespace quaymark
