#include "main/elidedlabel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

namespace {

// The room a label's text has: the contents less the margin and, beside a frame, the indent
// QLabel keeps on the side the text is aligned to.
QRect labelTextRect(const QLabel &label) {
    QRect r = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (align & Qt::AlignRight)
            r.setRight(r.right() - indent);
    }
    return r;
}

} // namespace

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget *parent) : QLabel(parent), m_mode(mode) {}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), m_mode, labelTextRect(*this).width());
}

QSize ElidedLabel::sizeHint() const {
    // A long text asks for no more than the widest hint: it is shortened instead of pushing
    // its neighbours aside.
    const int natural = fontMetrics().horizontalAdvance(text()) + width() - labelTextRect(*this).width() + 1;
    return {qBound(minimumWidth(), natural, qMax(minimumWidth(), m_widest)), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {minimumWidth(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *event) {
    // A text that fits is drawn by the label itself, with its mouse selection.
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, labelTextRect(*this),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // A shortened text shows whole under the mouse.
        auto *help = static_cast<QHelpEvent *>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

namespace {

QStyleOptionComboBox comboOption(const QComboBox &box) {
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.editable = box.isEditable();
    opt.frame = box.hasFrame();
    opt.subControls = QStyle::SC_All;
    if (box.view() && box.view()->isVisible())
        opt.state |= QStyle::State_On;
    opt.currentText = box.currentText();
    opt.currentIcon = box.itemIcon(box.currentIndex());
    opt.iconSize = box.iconSize();
    return opt;
}

QString elideForBox(const QComboBox &box, const QStyleOptionComboBox &opt) {
    QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &box);
    int room = field.width() - 2;
    if (!opt.currentIcon.isNull())
        room -= opt.iconSize.width() + 4;
    return box.fontMetrics().elidedText(opt.currentText, Qt::ElideMiddle, room);
}

// Paints a fixed-list combo box as the box itself does, with its current item shortened.
class ComboElider : public QObject {
public:
    explicit ComboElider(QComboBox *box) : QObject(box) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *box = qobject_cast<QComboBox *>(watched);
        if (!box || event->type() != QEvent::Paint || box->isEditable())
            return false;
        QStyleOptionComboBox opt = comboOption(*box);
        opt.currentText = elideForBox(*box, opt);
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
        return true;
    }
};

} // namespace

void elideComboBoxText(QComboBox *box) {
    box->installEventFilter(new ComboElider(box));
    box->view()->setTextElideMode(Qt::ElideMiddle);
    auto showWhole = [box] { box->setToolTip(box->currentText()); };
    QObject::connect(box, &QComboBox::currentTextChanged, box, showWhole);
    showWhole();
}

QString comboBoxShownText(const QComboBox *box) {
    return elideForBox(*box, comboOption(*box));
}
