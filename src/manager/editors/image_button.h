#pragma once
// An owner-painted button: a picture per state from a list (0 normal, 1 mouse
// inside, 2 pressed, 3 disabled; a missing one falls back to picture 0) or a
// rounded frame filled in the state's colour, with a centred caption that drops
// by one pixel while pressed. The widget is shaped to its rounded rectangle.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

class TImageButton : public QWidget {
    Q_OBJECT

public:
    explicit TImageButton(QWidget* parent = nullptr);

    int BorderWidth() const { return border_width_; }
    void SetBorderWidth(int width);
    QColor BorderColor() const { return border_color_; }
    void SetBorderColor(const QColor& color);
    // Reshapes the widget only at its next size change.
    int RoundRadius() const { return round_radius_; }
    void SetRoundRadius(int radius);
    bool UseBorder() const { return use_border_; }
    void SetUseBorder(bool use);
    QColor MouseInColor() const { return mouse_in_color_; }
    void SetMouseInColor(const QColor& color);
    QColor MouseOutColor() const { return mouse_out_color_; }
    void SetMouseOutColor(const QColor& color);
    QColor DisableColor() const { return disable_color_; }
    void SetDisableColor(const QColor& color);
    QColor MouseDownBorderColor() const { return mouse_down_border_color_; }
    void SetMouseDownBorderColor(const QColor& color);
    int MouseDownBorderWidth() const { return mouse_down_border_width_; }
    void SetMouseDownBorderWidth(int width);
    // A list with pictures sizes the button to them.
    const QList<QPixmap>& StateImages() const { return state_images_; }
    void SetImages(const QList<QPixmap>& images);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<QPixmap> state_images_;
    int border_width_ = 1;
    QColor border_color_{0xC0, 0xC0, 0xC0};
    int round_radius_ = 5;
    bool use_border_ = true;
    bool mouse_inside_ = false;
    QColor mouse_in_color_{0xC0, 0xDC, 0xC0};
    QColor mouse_out_color_{0xFF, 0xFF, 0xFF};
    QColor disable_color_{0x80, 0x80, 0x80};
    bool mouse_down_ = false;
    QColor mouse_down_border_color_{0x80, 0x80, 0x00};
    int mouse_down_border_width_ = 2;
    QString caption_;
};
