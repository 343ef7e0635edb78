#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"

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

FinderDrawerFileTemplate make(const char* id, QString title, const QString& baseName, std::optional<QString> extension,
                              const char* symbol, Source source)
{
    return {QString::fromUtf8(id),
            std::move(title),
            baseName,
            std::move(extension),
            QString::fromUtf8(symbol),
            std::move(source)};
}

FinderDrawerFileTemplateGroup group(const char* id, QString title, QList<FinderDrawerFileTemplate> templates)
{
    return {QString::fromUtf8(id), std::move(title), std::move(templates)};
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
        group("folder", QuaymarkL10n::string(QStringLiteral("finder.template.group.folder"), QStringLiteral("Folder")),
              {make("folder", QuaymarkL10n::string(QStringLiteral("finder.template.newFolder"), QStringLiteral("New Folder")), QStringLiteral("未命名文件夹"), std::nullopt,
                    "folder", Source::folder())}),
        group("plain-text", QuaymarkL10n::string(QStringLiteral("finder.template.group.text"), QStringLiteral("Text")),
              {make("txt", QuaymarkL10n::string(QStringLiteral("finder.template.newTXT"), QStringLiteral("New TXT File")), untitled, QStringLiteral("txt"), "doc.plaintext",
                    Source::text({})),
               make("markdown", QuaymarkL10n::string(QStringLiteral("finder.template.newMarkdown"), QStringLiteral("New Markdown File")), untitled, QStringLiteral("md"),
                    "doc.text", Source::text(QStringLiteral("# 未命名\n")))}),
        group("office", QuaymarkL10n::string(QStringLiteral("finder.template.group.office"), QStringLiteral("Office")),
              {make("word", QuaymarkL10n::string(QStringLiteral("finder.template.newWord"), QStringLiteral("New Word Document")), QStringLiteral("未命名文稿"),
                    QStringLiteral("docx"), "doc.richtext", Source::bundledBase64Resource(QStringLiteral("blank_docx"))),
               make("excel", QuaymarkL10n::string(QStringLiteral("finder.template.newExcel"), QStringLiteral("New Excel Spreadsheet")), QStringLiteral("未命名表格"),
                    QStringLiteral("xlsx"), "tablecells", Source::bundledBase64Resource(QStringLiteral("blank_xlsx"))),
               make("powerpoint", QuaymarkL10n::string(QStringLiteral("finder.template.newPowerPoint"), QStringLiteral("New PowerPoint Presentation")),
                    QStringLiteral("未命名演示"), QStringLiteral("pptx"), "rectangle.on.rectangle",
                    Source::bundledBase64Resource(QStringLiteral("blank_pptx")))}),
        group("portable", QuaymarkL10n::string(QStringLiteral("finder.template.group.general"), QStringLiteral("General")),
              {make("pdf", QuaymarkL10n::string(QStringLiteral("finder.template.newPDF"), QStringLiteral("New PDF")), untitled, QStringLiteral("pdf"), "doc",
                    Source::bundledBase64Resource(QStringLiteral("blank_pdf"))),
               make("csv", QuaymarkL10n::string(QStringLiteral("finder.template.newCSV"), QStringLiteral("New CSV File")), untitled, QStringLiteral("csv"), "tablecells",
                    Source::text({})),
               make("html", QuaymarkL10n::string(QStringLiteral("finder.template.newHTML"), QStringLiteral("New HTML File")), QStringLiteral("index"), QStringLiteral("html"),
                    "chevron.left.forwardslash.chevron.right", Source::text(html))}),
        group("developer", QuaymarkL10n::string(QStringLiteral("finder.template.group.development"), QStringLiteral("Development")),
              {make("swift", QuaymarkL10n::string(QStringLiteral("finder.template.newSwift"), QStringLiteral("New Swift File")), QStringLiteral("Untitled"),
                    QStringLiteral("swift"), "swift", Source::text(QStringLiteral("import Foundation\n\n")))}),
    };
}

} // namespace

const QList<FinderDrawerFileTemplateGroup>& groups()
{
    static const QList<FinderDrawerFileTemplateGroup> catalogue = build();
    return catalogue;
}

} // namespace FinderDrawerFileTemplateCatalog

} // namespace quaymark
