#pragma once

#include <QIODevice>
#include <QSizeF>
#include <QString>

#include <optional>

namespace quaymark {

// The facts of a PDF file that the Finder drawer shows, read by a small reader of ours: it follows
// the classic cross-reference tables from the end of the file to the catalogue, the page tree and
// the document information. Files whose cross references are kept in compressed streams are not
// read (none is answered), and neither is the information of an encrypted document.
struct PdfDocumentInfo {
    int pageCount = 0;
    bool isEncrypted = false;
    std::optional<QSizeF> firstPageMediaBox; // points
    std::optional<QString> title;
    std::optional<QString> author;

    // Bounds on what a damaged or hostile file makes the reader follow.
    // Cross-reference sections read along the chain of previous ones.
    static constexpr int maximumTrailers = 32;
    // Containers nested in one object, references followed one after another, and levels of the
    // page tree walked down to the first page.
    static constexpr int maximumDepth = 32;
    // Cross-reference entries kept over all sections, in use and freed.
    static constexpr qsizetype maximumXrefEntries = 1'000'000;

    // None when the file cannot be opened or read this way. Reads only the objects it needs.
    static std::optional<PdfDocumentInfo> read(const QString& path);
    // The same from an open, seekable device.
    static std::optional<PdfDocumentInfo> read(QIODevice& device);
};

} // namespace quaymark
