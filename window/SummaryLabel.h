#pragma once

#include <QLabel>
#include <QString>

// The status bar's summary: a text too long for its room is shortened in the
// middle, so that its end (the failures, the count) stays in sight, and the
// whole text is its tooltip and what a screen reader reads.
class SummaryLabel : public QLabel {
    Q_OBJECT

public:
    explicit SummaryLabel(QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }

public slots:
    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitText();

    QString m_fullText;
};
