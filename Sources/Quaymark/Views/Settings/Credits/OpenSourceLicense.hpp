#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace quaymark {

// One open-source component the program ships or links, with its licence. The entries are made
// once, on first use, and never change; the licence texts are files of the resource folder.
struct OpenSourceLicense {
    QString id;          // unique; the licence sheet's identity
    QString title;       // shown as it stands
    QString description; // localised: what the component does here
    QString licenseName; // short licence identifier on the capsule
    QString copyright;
    QUrl sourceURL;
    QString rowIcon;    // the page row's symbol
    QString sheetIcon;  // the sheet header's symbol
    QString textFile;   // file name under "Licenses" in the resource folder

    // The complete licence text, read on first use; empty when the file is missing.
    QString text() const;

    // Every entry, in the order of the page.
    static const QList<OpenSourceLicense>& all();
    static const OpenSourceLicense* find(const QString& id);
};

} // namespace quaymark
