#include "Services/FinderDrawerFileTemplateCatalog.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QHashFunctions>

namespace quaymark {

size_t qHash(const FinderDrawerFileTemplate::Source& source, size_t seed)
{
    return qHashMulti(seed, static_cast<int>(source.kind), source.payload);
}

size_t qHash(const FinderDrawerFileTemplate& fileTemplate, size_t seed)
{
    return qHashMulti(seed, fileTemplate.id, fileTemplate.title, fileTemplate.defaultBaseName,
                      fileTemplate.fileExtension.value_or(QString()), fileTemplate.fileExtension.has_value(),
                      fileTemplate.systemImageName, fileTemplate.source);
}

size_t qHash(const FinderDrawerFileTemplateGroup& group, size_t seed)
{
    seed = qHashMulti(seed, group.id, group.title);
    for (const FinderDrawerFileTemplate& fileTemplate : group.templates)
        seed = qHash(fileTemplate, seed);
    return seed;
}

namespace FinderDrawerFileTemplateCatalog {

namespace {

using Source = FinderDrawerFileTemplate::Source;

FinderDrawerFileTemplate make(const char* id, const char* titleKey, const char* englishTitle, const QString& baseName,
                              std::optional<QString> extension, const char* symbol, Source source)
{
    return {QString::fromUtf8(id),
            QuaymarkL10n::string(QString::fromUtf8(titleKey), QString::fromUtf8(englishTitle)),
            baseName,
            std::move(extension),
            QString::fromUtf8(symbol),
            std::move(source)};
}

FinderDrawerFileTemplateGroup group(const char* id, const char* titleKey, const char* englishTitle,
                                    QList<FinderDrawerFileTemplate> templates)
{
    return {QString::fromUtf8(id), QuaymarkL10n::string(QString::fromUtf8(titleKey), QString::fromUtf8(englishTitle)),
            std::move(templates)};
}

QList<FinderDrawerFileTemplateGroup> build()
{
    // The first names are the same in every interface language.
    const QString untitled = QStringLiteral("未命名");
    const QString html = QStringLiteral("<!doctype html>\n"
                                        "<html lang=\"zh-CN\">\n"
                                        "<head>\n"
                                        "  <meta charset=\"utf-8\">\n"
                                        "  <title>未命名</title>\n"
                                        "</head>\n"
                                        "<body>\n"
                                        "\n"
                                        "</body>\n"
                                        "</html>\n");
    return {
        group("folder", "finder.template.group.folder", "Folder",
              {make("folder", "finder.template.newFolder", "New Folder", QStringLiteral("未命名文件夹"), std::nullopt,
                    "folder", Source::folder())}),
        group("plain-text", "finder.template.group.text", "Text",
              {make("txt", "finder.template.newTXT", "New TXT File", untitled, QStringLiteral("txt"), "doc.plaintext",
                    Source::text({})),
               make("markdown", "finder.template.newMarkdown", "New Markdown File", untitled, QStringLiteral("md"),
                    "doc.text", Source::text(QStringLiteral("# 未命名\n")))}),
        group("office", "finder.template.group.office", "Office",
              {make("word", "finder.template.newWord", "New Word Document", QStringLiteral("未命名文稿"),
                    QStringLiteral("docx"), "doc.richtext", Source::bundledBase64Resource(QStringLiteral("blank_docx"))),
               make("excel", "finder.template.newExcel", "New Excel Spreadsheet", QStringLiteral("未命名表格"),
                    QStringLiteral("xlsx"), "tablecells", Source::bundledBase64Resource(QStringLiteral("blank_xlsx"))),
               make("powerpoint", "finder.template.newPowerPoint", "New PowerPoint Presentation",
                    QStringLiteral("未命名演示"), QStringLiteral("pptx"), "rectangle.on.rectangle",
                    Source::bundledBase64Resource(QStringLiteral("blank_pptx")))}),
        group("portable", "finder.template.group.general", "General",
              {make("pdf", "finder.template.newPDF", "New PDF", untitled, QStringLiteral("pdf"), "doc",
                    Source::bundledBase64Resource(QStringLiteral("blank_pdf"))),
               make("csv", "finder.template.newCSV", "New CSV File", untitled, QStringLiteral("csv"), "tablecells",
                    Source::text({})),
               make("html", "finder.template.newHTML", "New HTML File", QStringLiteral("index"), QStringLiteral("html"),
                    "chevron.left.forwardslash.chevron.right", Source::text(html))}),
        group("developer", "finder.template.group.development", "Development",
              {make("swift", "finder.template.newSwift", "New Swift File", QStringLiteral("Untitled"),
                    QStringLiteral("swift"), "swift", Source::text(QStringLiteral("import Foundation\n\n")))}),
    };
}

} // namespace

const QList<FinderDrawerFileTemplateGroup>& groups()
{
    static const QList<FinderDrawerFileTemplateGroup> catalogue = build();
    return catalogue;
}

std::optional<FinderDrawerFileTemplate> templateWithID(const QString& id)
{
    for (const FinderDrawerFileTemplateGroup& group : groups()) {
        for (const FinderDrawerFileTemplate& fileTemplate : group.templates) {
            if (fileTemplate.id == id)
                return fileTemplate;
        }
    }
    return std::nullopt;
}

} // namespace FinderDrawerFileTemplateCatalog

} // namespace quaymark
