/*
 * Paints a button from its state. The mouse_inside_ and mouse_down_ flags, set by the enter,
 * leave, press and release handlers, decide together with isEnabled which picture, fill and pen
 * each paintEvent uses. Every setter stores its value and asks for a repaint. SetImages also
 * resizes the widget to the first picture, and resizeEvent then clips the widget to a rounded
 * rectangle of the current corner size. A click is a left press followed by a left release inside
 * the widget.
 */
#include "manager/editors/image_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The platform's rounded rectangles take the corner ellipse's width and height;
// Qt takes its radii.
QPainterPath rounded(const QRectF& r, int corner)
{
    QPainterPath path;
    // Halving the corner turns an ellipse's width and height into radii: the default corner of 5
    // gives radii of 2.5 pixels.
    path.addRoundedRect(r, corner / 2.0, corner / 2.0);
    return path;
}

}  // namespace

// A button without pictures starts at 80 by 30; SetImages replaces that size.
TImageButton::TImageButton(QWidget* parent) : QWidget(parent) { resize(80, 30); }

void TImageButton::SetBorderWidth(int width)
{
    border_width_ = width;
    update();
}
void TImageButton::SetBorderColor(const QColor& color)
{
    border_color_ = color;
    update();
}
void TImageButton::SetRoundRadius(int radius)
{
    round_radius_ = radius;
    update();
}
void TImageButton::SetUseBorder(bool use)
{
    use_border_ = use;
    update();
}
void TImageButton::SetMouseInColor(const QColor& color)
{
    mouse_in_color_ = color;
    update();
}
void TImageButton::SetMouseOutColor(const QColor& color)
{
    mouse_out_color_ = color;
    update();
}
void TImageButton::SetDisableColor(const QColor& color)
{
    disable_color_ = color;
    update();
}
void TImageButton::SetMouseDownBorderColor(const QColor& color)
{
    mouse_down_border_color_ = color;
    update();
}
void TImageButton::SetMouseDownBorderWidth(int width)
{
    mouse_down_border_width_ = width;
    update();
}
void TImageButton::SetCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void TImageButton::SetImages(const QList<QPixmap>& images)
{
    state_images_ = images;
    // The device-independent size keeps a high-DPI picture at its logical size: a 160 by 60 pixmap
    // with a ratio of 2 sizes the button to 80 by 30. An empty list keeps the current size.
    if (!images.isEmpty()) resize(images.first().deviceIndependentSize().toSize());
    update();
}

void TImageButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask follows rect() and the corner size of the moment; the polygon approximates the
    // rounded corners in whole pixels.
    setMask(QRegion(rounded(QRectF(rect()), round_radius_).toFillPolygon().toPolygon()));
}

void TImageButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));  // the panel underneath

    if (!state_images_.isEmpty()) {
        // Disabled outranks pressed, and pressed outranks the mouse being inside: a disabled
        // button always shows picture 3 when there is one.
        int picture = !isEnabled() ? 3 : mouse_down_ ? 2 : mouse_inside_ ? 1 : 0;
        // With only two pictures, a pressed button (2) shows picture 0.
        if (picture >= state_images_.size()) picture = 0;
        painter.drawPixmap(0, 0, state_images_[picture]);
    }

    if (use_border_) {
        // Over pictures the frame is an outline only, so the picture shows through. Without
        // pictures the fill carries the state colour; pressing changes only the pen, not the fill.
        if (!state_images_.isEmpty())
            painter.setBrush(Qt::NoBrush);
        else
            painter.setBrush(!isEnabled() ? disable_color_ : mouse_inside_ ? mouse_in_color_ : mouse_out_color_);
        painter.setPen(mouse_down_ ? QPen(mouse_down_border_color_, mouse_down_border_width_)
                                   : QPen(border_color_, border_width_));
        // The frame is inset by one pixel on each side: for an 80 by 30 button the path runs from
        // (1,1) to (79,29).
        painter.drawPath(rounded(QRectF(1, 1, width() - 2, height() - 2), round_radius_));
    }

    if (!caption_.isEmpty()) {
        const QFontMetrics fm = fontMetrics();
        const int text_width = fm.horizontalAdvance(caption_);
        // The caption is centred by hand: a caption 40 wide in an 80 wide button starts at x 20. A
        // caption wider than the button gets a negative x and is cut on both sides.
        const int x = (width() - text_width) / 2;
        // Integer division centres the caption vertically; while pressed it moves one pixel down.
        const int y = (height() - fm.height()) / 2 + (mouse_down_ ? 1 : 0);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(QRect(x, y, text_width, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         caption_);
    }
}

void TImageButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    mouse_inside_ = true;
    update();
}

void TImageButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouse_inside_ = false;
    update();
}

// Qt grabs the mouse for the pressed widget by itself, as the platform's capture did.
void TImageButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Only the left button sets the pressed look; other buttons pass to QWidget unchanged.
        mouse_down_ = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const bool was_down = mouse_down_;
        mouse_down_ = false;
        update();
        // A release outside the widget cancels the click but still clears the pressed look.
        if (was_down && rect().contains(event->position().toPoint())) emit clicked();
    }
    QWidget::mouseReleaseEvent(event);
}
