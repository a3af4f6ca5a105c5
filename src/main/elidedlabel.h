// Texts that may be longer than their place: a status-bar panel whose width does not follow its
// text, and a port box that shows a long device path shortened in the middle.
#pragma once

#include <QLabel>

class QComboBox;

// A label that keeps the width it is given: a text too long for it is drawn shortened with
// "…" (its text() stays whole) and shown whole in its tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // The text as drawn in the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }
    // The widest a layout is asked to make it for a long text (at least its minimum width);
    // beyond that the text is shortened.
    void setWidestHint(int width) {
        m_widest = width;
        updateGeometry();
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Qt::TextElideMode m_mode;
    int m_widest = 0;
};

// Draws the current item of a fixed-list combo box shortened in the middle where it does not
// fit, and keeps the whole current item in its tooltip. The box's items stay as they are.
void elideComboBoxText(QComboBox *box);

// The current item of a combo box as drawn in its present width.
QString comboBoxShownText(const QComboBox *box);
