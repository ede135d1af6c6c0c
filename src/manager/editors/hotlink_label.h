#pragma once
// A label that acts as a command link: it takes the hot colour and an underline
// while the mouse is over it or while it has the focus, and reports clicks, also
// of Return, Enter and Space when Tab reached it (a held key clicks once). A
// disabled label keeps its look.
#include <QColor>
#include <QLabel>

class THotlinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit THotlinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    QColor HotColor{0, 0, 255};
    QColor NormalColor() const { return normal_color_; }
    // Shown at once, even while the mouse is over the label.
    void SetNormalColor(const QColor& color);

    QColor FontColor() const;

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetLook(const QColor& color, bool underline);

    QColor normal_color_;
    bool pressed_ = false;
};

// A link that opens `address` in the desktop's browser when it is clicked,
// pressed by the keys or pressed by an assistive tool; in the link colour, a
// hand over it.
THotlinkLabel* make_web_link(const QString& text, const QString& address, QWidget* parent = nullptr);
