// The link label and the image button on the offscreen platform, judged by what
// they paint.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <utility>

#include "manager/editors/hotlink_label.h"
#include "manager/editors/image_button.h"
#include "support/button_keys.h"
#include "support/window_fixture.h"

namespace {

// Sends an enter event straight to the widget at local point (2, 2), so no real cursor is needed
// on the offscreen platform.
void enter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Makes sure a QApplication exists before any widget in a test is built.
class LinkControls : public ::testing::Test {
protected:
    QApplication& app = halvora::test::window_app();
};

TEST_F(LinkControls, LabelTakesTheHotLookOnlyWhileEnabledAndHovered)
{
    THotlinkLabel label("New Server");
    const QColor normal = label.NormalColor();
    // The two colours must differ, or the checks below could not tell the normal look from the hot
    // look.
    ASSERT_NE(normal, label.HotColor);
    EXPECT_EQ(label.HotColor, QColor(0, 0, 255));

    enter(&label);
    EXPECT_EQ(label.FontColor(), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    leave(&label);
    EXPECT_EQ(label.FontColor(), normal);
    EXPECT_FALSE(label.font().underline());

    // A disabled label ignores the mouse entering it.
    label.setEnabled(false);
    enter(&label);
    EXPECT_EQ(label.FontColor(), normal);
    EXPECT_FALSE(label.font().underline());
    label.setEnabled(true);

    // A new normal colour shows at once, even under the mouse; the hot look
    // comes back with the next entry.
    enter(&label);
    // Set while hovered, the new colour replaces the hot look at once. Leaving and entering again
    // brings the hot look back.
    label.SetNormalColor(QColor(0, 128, 0));
    EXPECT_EQ(label.FontColor(), QColor(0, 128, 0));
    leave(&label);
    enter(&label);
    EXPECT_EQ(label.FontColor(), QColor(0, 0, 255));
}

TEST_F(LinkControls, LabelClickIsAPressAndReleaseOnIt)
{
    THotlinkLabel label("Refresh");
    label.resize(80, 20);
    int clicks = 0;
    QObject::connect(&label, &THotlinkLabel::clicked, [&] { ++clicks; });
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // A right click does not count, and a release at x = 200, outside the 80-pixel label, does not
    // count either, so only the first left click is one click.
    QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(200, 5));  // dragged away
    EXPECT_EQ(clicks, 1);
}

// An assistive tool sees a link named by its caption, whose press clicks it as
// a click does, and not while it is disabled.
TEST_F(LinkControls, AnAssistiveToolSeesALinkItsPressClicks)
{
    THotlinkLabel label("Add Backup");
    int clicks = 0;
    QObject::connect(&label, &THotlinkLabel::clicked, [&] { ++clicks; });
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Link);
    EXPECT_EQ(face->text(QAccessible::Name), "Add Backup");
    // Reported as focusable, in line with the label taking keyboard focus.
    EXPECT_TRUE(face->state().focusable);
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    // Press is the only action the label offers.
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
    label.setEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1);
}

TEST_F(LinkControls, LabelIsReachedByTabAndPressedByReturnEnterAndSpace)
{
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* label = new THotlinkLabel("Add Backup", &window);
    label->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    QObject::connect(label, &THotlinkLabel::clicked, [&] { ++clicks; });
    const QColor normal = label->NormalColor();

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), label);
    EXPECT_EQ(label->FontColor(), label->HotColor) << "the focused link looks as under the mouse";
    EXPECT_TRUE(label->font().underline());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A, Qt::Key_Escape})
        QTest::keyClick(label, key);
    EXPECT_EQ(clicks, 3);
    // Leaving by Tab drops the hot look and the underline.
    QTest::keyClick(label, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), label);
    EXPECT_EQ(label->FontColor(), normal);
    EXPECT_FALSE(label->font().underline());
}

TEST_F(LinkControls, AHeldKeyPressesTheLabelOnceAndNeverTheDialogsDefault)
{
    QDialog dialog;
    auto* label = new THotlinkLabel("Add Backup", &dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("btnok");
    ok->setDefault(true);
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(ok);
    int clicks = 0;
    QObject::connect(label, &THotlinkLabel::clicked, [&] { ++clicks; });
    // Records buttons of the dialog pressed by keys, so a press that reaches the default OK button
    // would show up.
    halvora::test::PressedButtons pressed(&dialog);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        ASSERT_TRUE(halvora::test::press_key_on(label, {key, Qt::NoModifier, "key"}));
        // Auto-repeat events for a held key do not click the label again.
        for (int i = 0; i < 3; ++i) halvora::test::send_repeated_key(label, key);
        // std::exchange reads the count and resets it for the next key.
        EXPECT_EQ(std::exchange(clicks, 0), 1) << key;
        EXPECT_EQ(pressed.take().join(",").toStdString(), "") << key;
    }
}

class ImageButton : public LinkControls {
protected:
    ImageButton() { button.show(); }
    // Renders the button into an image, so tests check what is actually painted.
    QImage paint() { return button.grab().toImage(); }
    QRgb centre() { return paint().pixel(button.width() / 2, button.height() / 2); }

    TImageButton button;
};

QPixmap solid(const QColor& colour)
{
    QPixmap p(40, 20);
    p.fill(colour);
    return p;
}

TEST_F(ImageButton, FramePaintedInTheStatesColours)
{
    // Default size is 80 × 30. The fill is sampled at the centre (40, 15) and the border at the
    // top middle, y = 1.
    EXPECT_EQ(button.size(), QSize(80, 30));
    const QPoint edge(button.width() / 2, 1);  // on the top border line
    struct Case {
        const char* what;
        std::function<void(TImageButton&)> to_state;
        QColor fill, border;
    };
    const Case cases[] = {
        {"normal", [](TImageButton&) {}, QColor(0xFF, 0xFF, 0xFF), QColor(0xC0, 0xC0, 0xC0)},
        {"mouse inside", [](TImageButton& b) { enter(&b); }, QColor(0xC0, 0xDC, 0xC0), QColor(0xC0, 0xC0, 0xC0)},
        {"pressed", [](TImageButton& b) { enter(&b), QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(40, 15)); },
         QColor(0xC0, 0xDC, 0xC0), QColor(0x80, 0x80, 0x00)},
        {"disabled", [](TImageButton& b) { b.setEnabled(false); }, QColor(0x80, 0x80, 0x80), QColor(0xC0, 0xC0, 0xC0)},
    };
    // Each case builds a fresh button, so no state carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImageButton b;
        b.show();
        c.to_state(b);
        QImage img = b.grab().toImage();
        EXPECT_EQ(QColor(img.pixel(40, 15)), c.fill);
        EXPECT_EQ(QColor(img.pixel(edge)), c.border);
    }
}

TEST_F(ImageButton, PicturesFallBackToTheFirstOne)
{
    button.SetImages({solid(Qt::red), solid(Qt::green)});
    // Setting pictures sizes the button to them: 40 × 20.
    EXPECT_EQ(button.size(), QSize(40, 20));
    EXPECT_EQ(QColor(centre()), QColor(Qt::red));
    enter(&button);
    EXPECT_EQ(QColor(centre()), QColor(Qt::green));
    // The pressed state would use a third picture. It is missing, so the first one is drawn.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 10));  // picture 2 missing
    EXPECT_EQ(QColor(centre()), QColor(Qt::red));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 10));
    // Still under the mouse after release, so the hover picture returns.
    EXPECT_EQ(QColor(centre()), QColor(Qt::green));
    button.setEnabled(false);  // picture 3 missing
    EXPECT_EQ(QColor(centre()), QColor(Qt::red));
}

// The rows of the image where anything differs from the panel underneath.
std::pair<int, int> ink_rows(const QImage& img, QRgb panel, int inset)
{
    // Each row stops at its first differing pixel. The result stays (-1, -1) when no pixel
    // differs.
    int first = -1, last = -1;
    for (int y = inset; y < img.height() - inset; ++y)
        for (int x = inset; x < img.width() - inset; ++x)
            if (img.pixel(x, y) != panel) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST_F(ImageButton, WithoutBorderOnlyTheCaptionIsPaintedAndDropsWhenPressed)
{
    button.SetUseBorder(false);
    // Insetting by the radius keeps the unpainted corners outside the mask from counting as ink.
    const int inset = button.RoundRadius();  // the shaped corners are not painted
    const QRgb panel = button.palette().color(QPalette::Button).rgb();
    EXPECT_EQ(ink_rows(paint(), panel, inset), std::make_pair(-1, -1));

    button.SetCaption("Go");
    const auto released = ink_rows(paint(), panel, inset);
    ASSERT_GE(released.first, 0) << "the caption is painted";
    int clicks = 0;
    QObject::connect(&button, &TImageButton::clicked, [&] { ++clicks; });
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(40, 15));
    const auto pressed = ink_rows(paint(), panel, inset);
    // While pressed, the caption is drawn one pixel lower, at both its top and bottom rows.
    EXPECT_EQ(pressed.first, released.first + 1);
    EXPECT_EQ(pressed.second, released.second + 1);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_EQ(ink_rows(paint(), panel, inset), released);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ImageButton, ShapedToItsRoundedRectangleAtEachResize)
{
    // The corner (0, 0) lies outside the rounded shape; the top middle lies inside it.
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(button.mask().contains(QPoint(40, 0)));
    button.SetRoundRadius(20);
    EXPECT_TRUE(button.mask().contains(QPoint(2, 2))) << "a new radius waits for the next size change";
    button.resize(100, 40);
    // After resizing to 100 × 40 with radius 20, (2, 2) falls outside the larger rounded corner.
    EXPECT_FALSE(button.mask().contains(QPoint(2, 2)));
    EXPECT_TRUE(button.mask().contains(QPoint(50, 20)));
}

}  // namespace
