#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace quaymark {

class SkeletonRows;

// The closed-eye icon in front of a permission guide: "eye-off" at 16 points, or an empty image.
namespace PermissionClosedEyeImage {
const QImage& image();
}

// The label of the button standing in for rows the list cannot show yet: three blurred sample
// rows faded far back with the call to action in front, next to a closed-eye icon; while loading,
// skeleton rows instead.
class PermissionPreviewGuideLabel : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        QString actionTitle;
        std::optional<QString> loadingTitle; // present: loading (its text is not drawn)
        double fontSize = 14;
        double iconSize = 18;
        double titleSpacing = 8;
        double itemSpacing = 6;
        double rowMinHeight = 24;
    };

    explicit PermissionPreviewGuideLabel(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    // The size of the label's texts: the list's font size less one, never below 9.
    static double textFontSize(double fontSize);
    // The sample rows' texts and the extra width of their bars, in order.
    struct SampleRow {
        QString text;
        double trailingExtension = 0;
    };
    QList<SampleRow> sampleRows() const;
    // The width of the grey bar of a sample row: the text's single-line width plus the extension.
    double placeholderBarWidth(const SampleRow& row) const;

    // The skeleton rows shown while loading, as made: 3 rows of the icon size, row height and
    // title spacing.
    struct SkeletonSpec {
        int count = 3;
        double iconSize = 0;
        double rowHeight = 0;
        double spacing = 0;
    };
    SkeletonSpec skeletonSpec() const { return {3, m_fields.iconSize, m_fields.rowMinHeight, m_fields.titleSpacing}; }
    SkeletonRows* skeleton() const { return m_skeleton; }
    QWidget* samples() const { return m_samples; }
    QLabel* actionLabel() const { return m_action; }
    QLabel* eyeIcon() const { return m_eye; }

private:
    Fields m_fields;
    SkeletonRows* m_skeleton = nullptr;
    QWidget* m_samples = nullptr;
    QLabel* m_action = nullptr;
    QLabel* m_eye = nullptr;
};

} // namespace quaymark
