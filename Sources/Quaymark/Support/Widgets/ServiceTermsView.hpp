#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QScrollArea;

namespace quaymark {

struct ServiceTermsSection {
    QString title; // unique: it names the section
    QString body;
    bool operator==(const ServiceTermsSection&) const = default;
};

// The terms of service, looked up once in the interface language and the desktop's words, and
// kept.
class ServiceTermsContent {
public:
    ServiceTermsContent() = delete;
    static const QList<ServiceTermsSection>& sections();
    // The date of the current revision, as display text.
    static const QString& updatedAt();

private:
    static QList<ServiceTermsSection> makeSections();
};

// The fixed-size sheet with the terms of service, opened from the About page. Escape or the close
// button dismisses it.
class ServiceTermsView final : public QDialog {
    Q_OBJECT
public:
    explicit ServiceTermsView(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* updatedLabel() const { return m_updated; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The body labels, in section order; their text can be selected.
    const QList<QLabel*>& bodyLabels() const { return m_bodies; }
    QWidget* closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_updated;
    QScrollArea* m_scroll;
    QList<QLabel*> m_bodies;
    QWidget* m_close;
};

} // namespace quaymark
