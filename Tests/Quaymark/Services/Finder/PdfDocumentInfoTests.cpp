#include "Services/Finder/PdfDocumentInfo.hpp"

#include "FinderDrawerMetadataFixtures.hpp"

#include <QBuffer>

#include <limits>

#include <gtest/gtest.h>

namespace {

using quaymark::PdfDocumentInfo;
using quaymark::finderdrawermetadatatests::pdfDocument;

std::optional<PdfDocumentInfo> readPdf(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return PdfDocumentInfo::read(buffer);
}

QByteArray nestedArrays(int levels)
{
    return QByteArray("[").repeated(levels) + "0" + QByteArray("]").repeated(levels);
}

// Catalogue, page tree root and one page; `catalogueExtra` goes into the catalogue.
QList<QByteArray> onePage(const QByteArray& catalogueExtra = {})
{
    return {"<< /Type /Catalog /Pages 2 0 R " + catalogueExtra + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", "<< /Title (Letter) /Author (Ada) >>"};
}

// The page tree root reached through `hops` references one after another.
QByteArray pagesBehindReferences(int hops)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Page /MediaBox [0 0 100 200] >>"};
    for (int i = 1; i < hops; ++i)
        objects.append(QByteArray::number(objects.size() + 2) + " 0 R");
    objects.append("<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
    return pdfDocument(objects, {});
}

// A page tree whose first page is the `levels`-th node on the way down from the root.
QByteArray pageTreeOfLevels(int levels)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int level = 1; level < levels; ++level)
        objects.append("<< /Type /Pages /Kids [" + QByteArray::number(level + 2) + " 0 R] /Count 1"
                       + (level == 1 ? " /MediaBox [0 0 300 400]" : "") + " >>");
    objects.append("<< /Type /Page >>");
    return pdfDocument(objects, {});
}

// The document followed by `updates` empty incremental updates, each naming the one before as
// /Prev: `updates + 1` cross-reference sections, the catalogue named only in the oldest.
QByteArray withUpdates(QByteArray pdf, int updates)
{
    qsizetype previous = pdf.lastIndexOf("xref\n0 ");
    pdf.truncate(pdf.lastIndexOf("startxref"));
    for (int i = 0; i < updates; ++i) {
        const qsizetype section = pdf.size();
        pdf += "xref\n0 0\ntrailer\n<< /Prev " + QByteArray::number(previous) + " >>\n";
        previous = section;
    }
    return pdf + "startxref\n" + QByteArray::number(previous) + "\n%%EOF\n";
}

// The document with one newer cross-reference section of `count` freed entries numbered from
// `first`: entries that are kept, though they name no object.
QByteArray withFreedEntries(QByteArray pdf, qint64 first, qint64 count)
{
    const qsizetype previous = pdf.lastIndexOf("xref\n0 ");
    pdf.truncate(pdf.lastIndexOf("startxref"));
    const qsizetype section = pdf.size();
    pdf += "xref\n" + QByteArray::number(first) + " " + QByteArray::number(count) + "\n";
    pdf += QByteArray("0 0 f\n").repeated(count);
    pdf += "trailer\n<< /Prev " + QByteArray::number(previous) + " >>\n";
    return pdf + "startxref\n" + QByteArray::number(section) + "\n%%EOF\n";
}

TEST(PdfDocumentInfo, ReadsPagesMediaBoxAndInformation)
{
    const auto info = readPdf(pdfDocument(onePage(), "/Info 4 0 R"));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->pageCount, 1);
    EXPECT_EQ(info->firstPageMediaBox, QSizeF(612, 792));
    EXPECT_EQ(info->title, QStringLiteral("Letter"));
    EXPECT_EQ(info->author, QStringLiteral("Ada"));
    EXPECT_FALSE(info->isEncrypted);
}

// Each bound holds at its value and stops the reader one past it.
TEST(PdfDocumentInfo, BoundsHoldAtTheirValueAndOnePast)
{
    constexpr int depth = PdfDocumentInfo::maximumDepth;
    constexpr int trailers = PdfDocumentInfo::maximumTrailers;
    struct Case {
        const char* name;
        QByteArray pdf;
        bool read;
        bool mediaBox;
    };
    const QByteArray plain = pdfDocument(onePage(), "/Info 4 0 R");
    // Its own section holds the four objects and the freed entry 0.
    constexpr qint64 plainEntries = 5;
    constexpr qint64 entries = PdfDocumentInfo::maximumXrefEntries;
    // The catalogue dictionary is the first container level.
    const Case cases[] = {
        {"containers nested to the bound", pdfDocument(onePage("/Deep " + nestedArrays(depth - 1)), {}), true, true},
        {"containers nested one past", pdfDocument(onePage("/Deep " + nestedArrays(depth)), {}), false, false},
        {"references in a row to the bound", pagesBehindReferences(depth), true, true},
        {"references in a row one past", pagesBehindReferences(depth + 1), false, false},
        {"page tree levels to the bound", pageTreeOfLevels(depth), true, true},
        {"page tree levels one past", pageTreeOfLevels(depth + 1), true, false},
        {"sections to the bound", withUpdates(plain, trailers - 1), true, true},
        {"sections one past", withUpdates(plain, trailers), false, false},
        {"entries to the bound", withFreedEntries(plain, 100, entries - plainEntries), true, true},
        {"entries one past", withFreedEntries(plain, 100, entries - plainEntries + 1), false, false},
        {"object numbers past an int", withFreedEntries(plain, std::numeric_limits<int>::max() - 1, 3), false, false},
    };
    for (const Case& c : cases) {
        const auto info = readPdf(c.pdf);
        ASSERT_EQ(info.has_value(), c.read) << c.name;
        if (info) {
            EXPECT_EQ(info->pageCount, 1) << c.name;
            EXPECT_EQ(info->firstPageMediaBox.has_value(), c.mediaBox) << c.name;
        }
    }
}

} // namespace
