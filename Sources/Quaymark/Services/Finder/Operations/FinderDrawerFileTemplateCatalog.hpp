#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// One entry of the drawer's "New" menus: what to create and under which first name.
struct FinderDrawerFileTemplate {
    // Where the new item's content comes from.
    struct Source {
        enum class Kind {
            text,                  // `payload` written as UTF-8 (may be empty)
            bundledBase64Resource, // `payload` names "FileTemplates/<payload>.base64"
            folder,                // a directory; no payload
        };
        Kind kind = Kind::text;
        QString payload;

        static Source text(QString content) { return {Kind::text, std::move(content)}; }
        static Source bundledBase64Resource(QString name) { return {Kind::bundledBase64Resource, std::move(name)}; }
        static Source folder() { return {Kind::folder, {}}; }
        bool operator==(const Source&) const = default;
    };

    QString id;
    QString title; // localised when the catalogue is built
    QString defaultBaseName;
    std::optional<QString> fileExtension; // without the dot; none for a folder
    QString systemImageName;
    Source source;

    bool operator==(const FinderDrawerFileTemplate&) const = default;
};

struct FinderDrawerFileTemplateGroup {
    QString id;
    QString title;
    QList<FinderDrawerFileTemplate> templates; // in menu order

    bool operator==(const FinderDrawerFileTemplateGroup&) const = default;
};

size_t qHash(const FinderDrawerFileTemplate::Source& source, size_t seed = 0);
size_t qHash(const FinderDrawerFileTemplate& fileTemplate, size_t seed = 0);
size_t qHash(const FinderDrawerFileTemplateGroup& group, size_t seed = 0);

// The fixed catalogue the "New" menus offer, in menu order.
namespace FinderDrawerFileTemplateCatalog {

// Built once on first use, in the interface language of that moment.
const QList<FinderDrawerFileTemplateGroup>& groups();

} // namespace FinderDrawerFileTemplateCatalog

} // namespace quaymark
