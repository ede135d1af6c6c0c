// The application's Return filter on the offscreen platform: which keys press a
// focused push button, in a plain window and in a dialog whose default is
// another button.
#include <gtest/gtest.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

}  // namespace
