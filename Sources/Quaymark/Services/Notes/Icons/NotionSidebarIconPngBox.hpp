#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace quaymark {

// A box average of an image arriving a row at a time: each target pixel is the premultiplied mean
// of the source pixels whose index scales into it (x * target / source, and so for rows). Only
// per-column sums are held, never the source. Any thread; one image at a time.
class NotionSidebarIconPngBox final {
public:
    // `target` at least one pixel a side and at most `source`'s size.
    NotionSidebarIconPngBox(QSize source, QSize target);

    bool isNull() const { return m_image.isNull(); }
    // The next source row: `source.width()` pixels of 8-bit RGBA, straight alpha.
    void addRow(const quint8* rgba);
    // ARGB32 premultiplied, complete once every source row was added.
    QImage takeImage() { return std::move(m_image); }

private:
    void foldOpaque();
    void foldColumns();
    void writeRow();

    QImage m_image;
    int m_sourceWidth;
    int m_sourceHeight;
    int m_sourceRow = 0;
    int m_targetRow = 0;
    int m_rowsInTargetRow = 0;
    int m_rowsInColumns = 0;
    int m_rowsInOpaque = 0;
    bool m_opaqueSoFar = true;
    std::vector<quint16> m_opaque;  // 4 a source column: red, green, blue, alpha of opaque rows
    std::vector<quint32> m_columns; // 4 a source column: red, green, blue (times alpha), alpha
    std::vector<quint64> m_sums;    // the same, 4 a target column
    std::vector<int> m_columnStart; // the first source column of each target column, and the end
};

} // namespace quaymark
