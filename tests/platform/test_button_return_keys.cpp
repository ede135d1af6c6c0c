// The application's Return filter on the offscreen platform: which keys press a
// focused push button, in a plain window and in a dialog whose default is
// another button.
#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/button_keys.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

TEST(ButtonReturnKeys, OnlyReturnAndEnterWithoutOtherModifiersPressTheFocusedButton)
{
    window_app();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool presses;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true},       {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Enter, Qt::NoModifier, true},        {Qt::Key_Return, Qt::ShiftModifier, false},
        {Qt::Key_Return, Qt::ControlModifier, false}, {Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
    };
    QWidget window;
    auto* button = new QPushButton("Press", &window);
    button->setObjectName("btnpress");
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(button);
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        PressedButtons pressed(&window);
        ASSERT_TRUE(press_key_on(button, {c.key, c.modifiers, "key"}));
        EXPECT_EQ(pressed.take(), c.presses ? QStringList{"btnpress"} : QStringList{});
    }
}

TEST(ButtonReturnKeys, InADialogTheFocusedButtonWinsOverTheDefault)
{
    window_app();
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("edtname");
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("btnok");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", &dialog);
    cancel->setObjectName("btncancel");
    cancel->setAutoDefault(false);  // Qt alone would hand Return on to OK
    auto* layout = new QHBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        layout->addWidget(w);
    PressedButtons pressed(&dialog);
    for (const ReturnKey& key : return_keys()) {
        ASSERT_TRUE(press_key_on(cancel, key));
        EXPECT_EQ(pressed.take(), QStringList{"btncancel"}) << key.name;
        ASSERT_TRUE(press_key_on(edit, key));
        EXPECT_EQ(pressed.take(), QStringList{"btnok"}) << key.name;
    }
}

// Holding Return on "Delete" must not press the button of the box it opens, nor
// open box after box, nor fall through to the window's default.
TEST(ButtonReturnKeys, AHeldKeyPressesTheFocusedButtonOnceAndItsRepeatsPressNothing)
{
    window_app();
    for (const ReturnKey& key : return_keys()) {
        SCOPED_TRACE(key.name);
        QDialog window;
        auto* ok = new QPushButton("OK", &window);
        ok->setObjectName("btnok");
        ok->setDefault(true);
        auto* remove = new QPushButton("Delete", &window);
        remove->setObjectName("btndelete");
        remove->setAutoDefault(false);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(ok);
        layout->addWidget(remove);
        QDialog box(&window);
        auto* yes = new QPushButton("Yes", &box);
        yes->setObjectName("btnyes");
        yes->setDefault(true);
        QObject::connect(yes, &QPushButton::clicked, &box, &QDialog::accept);
        yes->setFocus();  // as a message box gives its default button
        int opened = 0;
        bool open_after_repeats = false;
        QObject::connect(remove, &QPushButton::clicked, [&] {
            ++opened;
            QTimer::singleShot(0, &box, [&] {
                if (opened == 1) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == yes; }));
                    for (int i = 0; i < 3; ++i) send_repeated_key(yes, key.key, key.modifiers);
                    open_after_repeats = box.isVisible();
                }
                box.reject();
            });
            box.exec();
        });
        PressedButtons pressed(&window);

        ASSERT_TRUE(press_key_on(remove, key));
        EXPECT_EQ(pressed.take().join(",").toStdString(), "btndelete");
        EXPECT_TRUE(open_after_repeats) << "the repeats pressed the box's button";
        for (int i = 0; i < 3; ++i) send_repeated_key(remove, key.key, key.modifiers);
        EXPECT_EQ(pressed.take().join(",").toStdString(), "");
        EXPECT_EQ(opened, 1);
    }
}

}  // namespace
