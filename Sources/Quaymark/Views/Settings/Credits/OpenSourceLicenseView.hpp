#pragma once

#include "Views/Settings/Credits/OpenSourceLicense.hpp"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace quaymark {

// The licence sheet of one open-source component: a fixed 700 x 540 view with the component's
// name, licence badge, copyright, a link to its source and the full licence text, selectable and
// scrolling. The close button and Escape both report dismissed().
class OpenSourceLicenseView final : public QWidget {
    Q_OBJECT
public:
    explicit OpenSourceLicenseView(OpenSourceLicense license, QWidget* parent = nullptr);

    const OpenSourceLicense& license() const { return m_license; }
    QAbstractButton* closeButton() const { return m_close; }
    QPlainTextEdit* textView() const { return m_text; }
    QLabel* titleLabel() const { return m_title; }
    // The symbol of the header's icon tile.
    const QString& headerIcon() const { return m_license.sheetIcon; }

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OpenSourceLicense m_license;
    QAbstractButton* m_close = nullptr;
    QAbstractButton* m_homepage = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_title = nullptr;
};

} // namespace quaymark
