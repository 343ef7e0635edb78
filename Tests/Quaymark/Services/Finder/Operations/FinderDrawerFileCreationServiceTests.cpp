#include "Services/Finder/Operations/FinderDrawerFileCreationService.hpp"

#include "Foundation/ResourceLocator.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quaymark {
namespace file_creation_tests {

using Kind = FinderDrawerFileCreationError::Kind;

FinderDrawerFileTemplate catalogueTemplate(const char* id)
{
    for (const FinderDrawerFileTemplateGroup& group : FinderDrawerFileTemplateCatalog::groups())
        for (const FinderDrawerFileTemplate& fileTemplate : group.templates)
            if (fileTemplate.id == QString::fromUtf8(id))
                return fileTemplate;
    ADD_FAILURE() << id;
    return {};
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

mode_t permissions(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 07777;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- Reading the blank documents -------------------------------------------------------------

quint32 le32(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// The entries of a zip archive by name, read through its central directory; each entry's local
// header must be where the directory says and name the same file. Stored entries only.
std::optional<QHash<QString, QByteArray>> zipEntries(const QByteArray& zip, QString* problem)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size()) {
        *problem = QStringLiteral("no end of central directory");
        return std::nullopt;
    }
    const quint16 count = le16(zip, end + 10);
    const quint32 directorySize = le32(zip, end + 12);
    const quint32 directoryOffset = le32(zip, end + 16);
    if (qsizetype(directoryOffset) + directorySize != end) {
        *problem = QStringLiteral("central directory does not end at its end record");
        return std::nullopt;
    }
    QHash<QString, QByteArray> files;
    qsizetype at = directoryOffset;
    for (int i = 0; i < count; ++i) {
        if (le32(zip, at) != 0x02014b50) {
            *problem = QStringLiteral("bad central directory header %1").arg(i);
            return std::nullopt;
        }
        const quint16 method = le16(zip, at + 10);
        const quint32 compressed = le32(zip, at + 20);
        const quint32 size = le32(zip, at + 24);
        const quint16 nameLength = le16(zip, at + 28);
        const quint16 extraLength = le16(zip, at + 30);
        const quint16 commentLength = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        const QByteArray name = zip.mid(at + 46, nameLength);
        if (le32(zip, local) != 0x04034b50 || zip.mid(local + 30, le16(zip, local + 26)) != name) {
            *problem = QStringLiteral("local header of %1 missing").arg(QString::fromUtf8(name));
            return std::nullopt;
        }
        if (method != 0 || compressed != size) {
            *problem = QStringLiteral("%1 is compressed").arg(QString::fromUtf8(name));
            return std::nullopt;
        }
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        if (data + size > directoryOffset) {
            *problem = QStringLiteral("%1 runs into the directory").arg(QString::fromUtf8(name));
            return std::nullopt;
        }
        files.insert(QString::fromUtf8(name), zip.mid(data, size));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return files;
}

struct PackageCase {
    const char* templateID;
    const char* mainPart;
    const char* mainContentType;
    QStringList requiredParts;
};

class BlankOfficeDocumentTest : public ::testing::TestWithParam<PackageCase> {};

TEST_P(BlankOfficeDocumentTest, isAnOpenXmlPackageWithItsMainPartAndContentTypes)
{
    const PackageCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto created = FinderDrawerFileCreationService::standard().create(catalogueTemplate(c.templateID),
                                                                              QUrl::fromLocalFile(folder.path()));
    ASSERT_TRUE(created) << created.error().description().toStdString();

    QString problem;
    const auto files = zipEntries(readAll(created->toLocalFile()), &problem);
    ASSERT_TRUE(files) << problem.toStdString();
    for (const QString& part : c.requiredParts)
        EXPECT_TRUE(files->contains(part)) << part.toStdString();

    // The package's root relationship leads to the main part, whose type the content types name.
    const QString rels = QString::fromUtf8(files->value(QStringLiteral("_rels/.rels")));
    EXPECT_TRUE(rels.contains(QStringLiteral("Target=\"%1\"").arg(QString::fromUtf8(c.mainPart)))) << rels.toStdString();
    EXPECT_TRUE(rels.contains(QStringLiteral("/relationships/officeDocument\""))) << rels.toStdString();
    const QString types = QString::fromUtf8(files->value(QStringLiteral("[Content_Types].xml")));
    EXPECT_TRUE(types.contains(QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                                   .arg(QString::fromUtf8(c.mainPart), QString::fromUtf8(c.mainContentType))))
        << types.toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("Extension=\"rels\""))) << "relationship parts have a type";

    // Every part an Override names is in the archive, and every XML part is well-formed enough to
    // start with its declaration.
    static const QRegularExpression overridePart(QStringLiteral("PartName=\"/([^\"]+)\""));
    for (auto it = overridePart.globalMatch(types); it.hasNext();) {
        const QString part = it.next().captured(1);
        EXPECT_TRUE(files->contains(part)) << "content types name a missing part " << part.toStdString();
    }
    for (auto it = files->cbegin(); it != files->cend(); ++it)
        EXPECT_TRUE(it.value().startsWith("<?xml version=\"1.0\"")) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Templates, BlankOfficeDocumentTest,
    ::testing::Values(
        PackageCase{"word", "word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
                    {QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"), QStringLiteral("word/document.xml")}},
        PackageCase{"excel", "xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                    {QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/worksheets/sheet1.xml")}},
        PackageCase{"powerpoint", "ppt/presentation.xml",
                    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
                    {QStringLiteral("ppt/_rels/presentation.xml.rels"), QStringLiteral("ppt/slideMasters/slideMaster1.xml"),
                     QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), QStringLiteral("ppt/theme/theme1.xml")}}),
    [](const auto& info) { return std::string(info.param.templateID); });

TEST(BlankPdfTemplate, hasOneBlankPageAndACrossReferenceTableThatPointsAtEachObject)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto created = FinderDrawerFileCreationService::standard().create(catalogueTemplate("pdf"),
                                                                              QUrl::fromLocalFile(folder.path()));
    ASSERT_TRUE(created) << created.error().description().toStdString();
    const QByteArray pdf = readAll(created->toLocalFile());
    ASSERT_TRUE(pdf.startsWith("%PDF-1."));
    ASSERT_TRUE(pdf.trimmed().endsWith("%%EOF"));

    const qsizetype startxref = pdf.lastIndexOf("startxref");
    ASSERT_GE(startxref, 0);
    bool ok = false;
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(pdf.mid(xref, 5), QByteArray("xref\n")) << "startxref names the table's offset";

    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const QList<QByteArray> header = lines.value(1).split(' ');
    ASSERT_EQ(header.value(0), "0");
    const int count = header.value(1).toInt();
    ASSERT_GE(count, 4);
    EXPECT_TRUE(lines.value(2).startsWith("0000000000 65535 f"));
    for (int object = 1; object < count; ++object) {
        const QByteArray entry = lines.value(1 + 1 + object);
        ASSERT_EQ(entry.size(), 19) << "each entry is 20 bytes with its line feed";
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj")) << "object " << object;
    }
    const qsizetype trailer = pdf.indexOf("trailer", xref);
    ASSERT_GT(trailer, xref);
    EXPECT_TRUE(pdf.mid(trailer).contains("/Size " + QByteArray::number(count)));
    EXPECT_TRUE(pdf.mid(trailer).contains("/Root 1 0 R"));
    EXPECT_TRUE(pdf.contains("/Type /Pages /Kids [3 0 R] /Count 1"));
    EXPECT_TRUE(pdf.contains("/Type /Page /Parent 2 0 R"));
}

// ---- Every template ---------------------------------------------------------------------------

void PrintTo(const PackageCase& c, std::ostream* out)
{
    *out << c.templateID;
}

struct TemplateCase {
    const char* id;
    const char* firstName;
    const char* secondName;
    // The exact content of a text template; none for the others.
    std::optional<QByteArray> content;
};

void PrintTo(const TemplateCase& c, std::ostream* out)
{
    *out << c.id;
}

class FileTemplateCreationTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(FileTemplateCreationTest, takesTheFirstNameThenTheNextNumberWithTheTemplatesContent)
{
    const TemplateCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const FinderDrawerFileTemplate fileTemplate = catalogueTemplate(c.id);
    const auto service = FinderDrawerFileCreationService::standard();

    const auto first = service.create(fileTemplate, QUrl::fromLocalFile(folder.path()));
    ASSERT_TRUE(first) << first.error().description().toStdString();
    EXPECT_EQ(first->toLocalFile(), QDir(folder.path()).filePath(QString::fromUtf8(c.firstName)));
    const QByteArray firstBytes = readAll(first->toLocalFile());

    const auto second = service.create(fileTemplate, QUrl::fromLocalFile(folder.path()));
    ASSERT_TRUE(second) << second.error().description().toStdString();
    EXPECT_EQ(second->toLocalFile(), QDir(folder.path()).filePath(QString::fromUtf8(c.secondName)));
    EXPECT_EQ(readAll(first->toLocalFile()), firstBytes) << "the first item is left as it was";
    QStringList expected{QString::fromUtf8(c.firstName), QString::fromUtf8(c.secondName)};
    QStringList found = entries(folder.path());
    expected.sort();
    found.sort();
    EXPECT_EQ(found, expected) << "no temporary file is left behind";

    if (fileTemplate.source.kind == FinderDrawerFileTemplate::Source::Kind::folder) {
        EXPECT_TRUE(QFileInfo(second->toLocalFile()).isDir());
        return;
    }
    EXPECT_EQ(permissions(first->toLocalFile()), mode_t(0644));
    EXPECT_EQ(permissions(second->toLocalFile()), mode_t(0644));
    if (c.content)
        EXPECT_EQ(firstBytes, *c.content);
    else
        EXPECT_GT(firstBytes.size(), 100) << "a real document, not an empty file";
    EXPECT_EQ(readAll(second->toLocalFile()), firstBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, FileTemplateCreationTest,
    ::testing::Values(TemplateCase{"folder", "未命名文件夹", "未命名文件夹 2", std::nullopt},
                      TemplateCase{"txt", "未命名.txt", "未命名 2.txt", QByteArray()},
                      TemplateCase{"markdown", "未命名.md", "未命名 2.md", QByteArray("# \xe6\x9c\xaa\xe5\x91\xbd\xe5\x90\x8d\n")},
                      TemplateCase{"word", "未命名文稿.docx", "未命名文稿 2.docx", std::nullopt},
                      TemplateCase{"excel", "未命名表格.xlsx", "未命名表格 2.xlsx", std::nullopt},
                      TemplateCase{"powerpoint", "未命名演示.pptx", "未命名演示 2.pptx", std::nullopt},
                      TemplateCase{"pdf", "未命名.pdf", "未命名 2.pdf", std::nullopt},
                      TemplateCase{"csv", "未命名.csv", "未命名 2.csv", QByteArray()},
                      TemplateCase{"html", "index.html", "index 2.html",
                                   QByteArray("<!doctype html>\n<html lang=\"zh-CN\">\n<head>\n  <meta charset=\"utf-8\">\n"
                                              "  <title>\xe6\x9c\xaa\xe5\x91\xbd\xe5\x90\x8d</title>\n</head>\n<body>\n\n"
                                              "</body>\n</html>\n")},
                      TemplateCase{"swift", "Untitled.swift", "Untitled 2.swift", QByteArray("import Foundation\n\n")}),
    [](const auto& info) { return std::string(info.param.id); });

TEST(FinderDrawerFileTemplateCatalog, offersEveryTemplateOnceAndEveryBundledResourceExists)
{
    QSet<QString> ids;
    int count = 0;
    const auto service = FinderDrawerFileCreationService(ResourceLocator::resourceDirectory());
    for (const FinderDrawerFileTemplateGroup& group : FinderDrawerFileTemplateCatalog::groups()) {
        EXPECT_FALSE(group.title.isEmpty());
        for (const FinderDrawerFileTemplate& fileTemplate : group.templates) {
            ++count;
            ids.insert(fileTemplate.id);
            EXPECT_FALSE(fileTemplate.title.isEmpty()) << fileTemplate.id.toStdString();
            if (fileTemplate.source.kind == FinderDrawerFileTemplate::Source::Kind::bundledBase64Resource) {
                EXPECT_FALSE(service.templatePath(fileTemplate.source.payload).isEmpty())
                    << "installed resources lack " << fileTemplate.source.payload.toStdString();
            }
        }
    }
    EXPECT_EQ(count, 10);
    EXPECT_EQ(ids.size(), count);
    EXPECT_EQ(&FinderDrawerFileTemplateCatalog::groups(), &FinderDrawerFileTemplateCatalog::groups()) << "built once";
}

// ---- Names ------------------------------------------------------------------------------------

class FreeNameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    std::expected<QUrl, FinderDrawerFileCreationError> create(const char* id)
    {
        return service.create(catalogueTemplate(id), QUrl::fromLocalFile(folder.path()));
    }

    QTemporaryDir folder;
    FinderDrawerFileCreationService service = FinderDrawerFileCreationService::standard();
};

TEST_F(FreeNameTest, anyItemAtANameTakesItWhateverItsKind)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("未命名.txt")));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("未命名 2.txt")))) << "a dangling link";
    writeFile(path(QStringLiteral("未命名文件夹")), "a file named like the folder");

    const auto text = create("txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toLocalFile(), path(QStringLiteral("未命名 3.txt")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("未命名.txt"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere")))) << "the link was not followed";

    const auto created = create("folder");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->toLocalFile(), path(QStringLiteral("未命名文件夹 2")));
    EXPECT_EQ(readAll(path(QStringLiteral("未命名文件夹"))), QByteArray("a file named like the folder"));
}

TEST_F(FreeNameTest, afterTheLastNumberAUniqueNameIsTaken)
{
    writeFile(path(QStringLiteral("未命名.txt")), "1");
    for (int number = 2; number <= FinderDrawerFileCreationService::highestNumberedName; ++number)
        writeFile(path(QStringLiteral("未命名 %1.txt").arg(number)), QByteArray::number(number));

    const auto created = create("txt");
    ASSERT_TRUE(created) << created.error().description().toStdString();
    static const QRegularExpression unique(
        QStringLiteral("^未命名-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.txt$"));
    EXPECT_TRUE(unique.match(created->fileName()).hasMatch()) << created->fileName().toStdString();
    EXPECT_EQ(readAll(path(QStringLiteral("未命名 999.txt"))), QByteArray("999"));
    EXPECT_EQ(entries(folder.path()).size(), 1000);
}

// Another program takes the chosen name after it was found free: its item stays and the next
// name is used.
TEST_F(FreeNameTest, anItemThatAppearsAfterTheNameWasChosenIsNotReplaced)
{
    for (const char* id : {"txt", "word", "folder"}) {
        QStringList intruded;
        service.beforePlacing = [&](const QString& target) {
            if (intruded.isEmpty()) {
                intruded.append(target);
                writeFile(target, "theirs");
            }
        };
        const auto created = create(id);
        ASSERT_TRUE(created) << id << ": " << created.error().description().toStdString();
        ASSERT_EQ(intruded.size(), 1);
        EXPECT_NE(created->toLocalFile(), intruded.first()) << id;
        EXPECT_EQ(readAll(intruded.first()), QByteArray("theirs")) << id;
        EXPECT_TRUE(created->fileName().contains(QStringLiteral(" 2"))) << created->fileName().toStdString();
    }
    EXPECT_EQ(entries(folder.path()).size(), 6) << "three taken names, three new items, no temporaries";
}

TEST_F(FreeNameTest, aMissingFolderFailsWithTheSystemsError)
{
    const auto created = service.create(catalogueTemplate("txt"), QUrl::fromLocalFile(path(QStringLiteral("gone"))));
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().kind, Kind::fileSystem);
    EXPECT_EQ(created.error().fileError.code, ENOENT);
}

// ---- Bundled resources ----------------------------------------------------------------------

class TemplateResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.isValid());
        ASSERT_TRUE(target.isValid());
    }
    QByteArray installed(const char* name) const
    {
        return readAll(ResourceLocator::resourcePath(QStringLiteral("FileTemplates/%1.base64").arg(QString::fromUtf8(name))));
    }
    std::expected<QUrl, FinderDrawerFileCreationError> create(const char* id, const QString& development = {}) const
    {
        return FinderDrawerFileCreationService(resources.path(), development)
            .create(catalogueTemplate(id), QUrl::fromLocalFile(target.path()));
    }

    QTemporaryDir resources;
    QTemporaryDir target;
};

TEST_F(TemplateResourceTest, aResourceAtTheTopLevelOrInTheDevelopmentFolderIsUsed)
{
    const QByteArray text = installed("blank_docx");
    ASSERT_FALSE(text.isEmpty());
    ASSERT_TRUE(text.contains('\n')) << "the installed text is wrapped";
    writeFile(QDir(resources.path()).filePath(QStringLiteral("blank_docx.base64")), text);
    const auto created = create("word");
    ASSERT_TRUE(created) << created.error().description().toStdString();
    EXPECT_EQ(readAll(created->toLocalFile()), FinderDrawerFileCreationService::decodeTemplateText(QString::fromLatin1(text)));

    QTemporaryDir development;
    writeFile(QDir(development.path()).filePath(QStringLiteral("FileTemplates/blank_pdf.base64")), installed("blank_pdf"));
    const auto pdf = create("pdf", development.path());
    ASSERT_TRUE(pdf) << pdf.error().description().toStdString();
    EXPECT_TRUE(readAll(pdf->toLocalFile()).startsWith("%PDF-"));
}

TEST_F(TemplateResourceTest, aBrokenOrMissingResourceFailsWithItsNameAndCreatesNothing)
{
    QByteArray broken = installed("blank_docx");
    broken.insert(40, '*');
    writeFile(QDir(resources.path()).filePath(QStringLiteral("FileTemplates/blank_docx.base64")), broken);
    const auto corrupt = create("word");
    ASSERT_FALSE(corrupt);
    EXPECT_EQ(corrupt.error().kind, Kind::invalidTemplateData);
    EXPECT_EQ(corrupt.error().description(), QStringLiteral("Built-in template is corrupted: blank_docx"));

    const auto missing = create("pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::missingTemplate);
    EXPECT_EQ(missing.error().description(), QStringLiteral("Built-in template not found: blank_pdf"));
    EXPECT_TRUE(entries(target.path()).isEmpty());
}

TEST(TemplateText, whiteSpaceOfEveryKindIsDroppedAndAnyOtherStrayCharacterFails)
{
    const QByteArray bytes("blank document bytes \x01\xff");
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    const QString half = base64.left(8);
    const QString rest = base64.mid(8);
    for (const QString& gap : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral(" \t"), QStringLiteral("\v\f"),
                               QString(QChar(0x85)), QString(QChar(0x2028)), QString(QChar(0x2029)), QString(QChar(0x3000))}) {
        EXPECT_EQ(FinderDrawerFileCreationService::decodeTemplateText(half + gap + rest + gap), bytes)
            << "gap U+" << std::hex << int(gap.at(0).unicode());
    }
    for (const QString& stray : {QStringLiteral("*"), QStringLiteral("-"), QString(QChar(0xe9)), QStringLiteral("=")})
        EXPECT_FALSE(FinderDrawerFileCreationService::decodeTemplateText(half + stray + rest)) << stray.toStdString();
    EXPECT_FALSE(FinderDrawerFileCreationService::decodeTemplateText(QStringLiteral(" \n ")));
}

TEST(FileCreationInBackground, createsOnAWorkerAndAnswersOnTheCallersThread)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto created = QCoro::waitFor(FinderDrawerFileCreationService::standard().createInBackground(
        catalogueTemplate("markdown"), QUrl::fromLocalFile(folder.path())));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->fileName(), QStringLiteral("未命名.md"));
}

} // namespace file_creation_tests
} // namespace quaymark
