#include "manager/editors/hotlink_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <utility>

#include "platform/qt/button_return_keys.h"

THotlinkLabel::THotlinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), normal_color_(palette().color(foregroundRole()))
{
    setAutoFillBackground(false);  // transparent over whatever bar it sits on
    setFocusPolicy(Qt::TabFocus);
}

void THotlinkLabel::SetNormalColor(const QColor& color)
{
    normal_color_ = color;
    SetLook(color, font().underline());
}

QColor THotlinkLabel::FontColor() const { return palette().color(foregroundRole()); }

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
    if (isEnabled()) SetLook(HotColor, true);
}

void THotlinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (isEnabled() && !hasFocus()) SetLook(normal_color_, false);
}

void THotlinkLabel::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    if (isEnabled()) SetLook(HotColor, true);
}

void THotlinkLabel::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    if (isEnabled() && !underMouse()) SetLook(normal_color_, false);
}

void THotlinkLabel::keyPressEvent(QKeyEvent* event)
{
    const TPressKey key = press_key(event, true);
    if (key != TPressKey::None) {
        event->accept();
        if (key == TPressKey::Press) emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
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
