/*
 * Makes a label act as a command link. SetLook changes the label's own palette and font, switching
 * between the hot colour with an underline and the normal colour without one as the mouse enters
 * and leaves and as the focus comes and goes. A left press and release inside the label, a key
 * that press_key reports as a press, and the accessibility press action each emit clicked. The
 * first label built installs the accessibility factory, which from then on gives the link
 * interface to objects whose class name is THotlinkLabel.
 */
#include "manager/editors/hotlink_label.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <utility>

#include "platform/qt/button_return_keys.h"
#include "platform/qt/desktop_browser.h"

namespace {

// A screen reader reads a label as text to pass by; this one is a command, so
// it is offered as a link that its "press" action clicks.
class TAccessibleHotlink : public QAccessibleWidget {
public:
    // The Link role is what makes a screen reader present the label as a link rather than as
    // static text.
    explicit TAccessibleHotlink(THotlinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        // The accessible name wins when one is set; otherwise the shown text is used, with its
        // surrounding spaces trimmed in both cases.
        return (link()->accessibleName().isEmpty() ? link()->text() : link()->accessibleName()).trimmed();
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override
    {
        // A disabled link does nothing when pressed, and any other action name is ignored.
        if (action == pressAction() && link()->isEnabled()) emit link()->clicked();
    }

private:
    THotlinkLabel* link() const { return static_cast<THotlinkLabel*>(widget()); }
};

QAccessibleInterface* hotlink_interface(const QString& class_name, QObject* object)
{
    // Null for any other class lets Qt go on to its other factories and default interfaces.
    return class_name == QLatin1String("THotlinkLabel") ? new TAccessibleHotlink(static_cast<THotlinkLabel*>(object))
                                                        : nullptr;
}

}  // namespace

THotlinkLabel::THotlinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), normal_color_(palette().color(foregroundRole()))
{
    setAutoFillBackground(false);  // transparent over whatever bar it sits on
    setFocusPolicy(Qt::TabFocus);
    // A function-local static is initialised once, so only the first label installs the factory,
    // however many labels are built.
    static const bool offered_as_links = (QAccessible::installFactory(hotlink_interface), true);
    (void)offered_as_links;
}

void THotlinkLabel::SetNormalColor(const QColor& color)
{
    normal_color_ = color;
    // The current underline is kept, so a label that is hot at the moment stays underlined while
    // its colour changes at once.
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
    // Leaving while the label has the focus keeps the hot look; focusOutEvent ends it later.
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
    // Losing the focus while the mouse is still over the label keeps the hot look until
    // leaveEvent.
    if (isEnabled() && !underMouse()) SetLook(normal_color_, false);
}

void THotlinkLabel::keyPressEvent(QKeyEvent* event)
{
    // Every key that press_key recognises is accepted and kept from the base handler; only the
    // Press result clicks, and the other recognised results are swallowed without a click.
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
    // Only a left press arms the click; a press of any other button disarms it.
    pressed_ = event->button() == Qt::LeftButton;
}

void THotlinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // std::exchange reads and clears the armed state in one step, so every release disarms. A
    // click needs a left press, a left release, and the release point inside the label; a drag out
    // before releasing cancels it.
    bool was_pressed = std::exchange(pressed_, false);
    if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

THotlinkLabel* make_web_link(const QString& text, const QString& address, QWidget* parent)
{
    auto* link = new THotlinkLabel(text, parent);
    link->setCursor(Qt::PointingHandCursor);
    // Looks like what it is, a link to a web page.
    link->SetNormalColor(link->palette().color(QPalette::Link));
    // The address is captured by value, so the link keeps it after the caller's string is gone.
    QObject::connect(link, &THotlinkLabel::clicked, link, [address] { open_in_desktop_browser(QUrl(address)); });
    return link;
}
