#include "manager/editors/hotlink_label.h"

#include <QMouseEvent>
#include <utility>

THotlinkLabel::THotlinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), normal_color_(palette().color(foregroundRole()))
{
    setAutoFillBackground(false);   // transparent over whatever bar it sits on
}

void THotlinkLabel::SetNormalColor(const QColor& color)
{
    normal_color_ = color;
    SetLook(color, font().underline());
}

QColor THotlinkLabel::FontColor() const
{
    return palette().color(foregroundRole());
}

void THotlinkLabel::SetLook(const QColor& color, bool underline)
{
    QPalette p = palette();
    p.setColor(foregroundRole(), color);
    setPalette(p);
    QFont f = font();
    f.setUnderline(underline);
    setFont(f);
}

void THotlinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (isEnabled())
        SetLook(HotColor, true);
}

void THotlinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (isEnabled())
        SetLook(normal_color_, false);
}

void THotlinkLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
}

void THotlinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    bool was_pressed = std::exchange(pressed_, false);
    if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
