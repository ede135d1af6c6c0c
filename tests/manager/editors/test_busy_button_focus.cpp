// The focus keeper of a button whose work runs off the window's thread: the
// work may end after the button is gone.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/editors/busy_button_focus.h"
#include "support/window_fixture.h"

namespace {

TEST(BusyButtonFocus, WorkThatEndsAfterItsButtonIsGoneTouchesNothing)
{
    QApplication& app = halvora::test::window_app();
    (void)app;
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* test = new QPushButton("Test", &dialog);
    auto* cancel = new QPushButton("Cancel", &dialog);
    layout->addWidget(test);
    layout->addWidget(cancel);
    TBusyButtonFocus focus(test);
    focus.SetBusy(true);
    EXPECT_FALSE(test->isEnabled());
    delete test;
    focus.SetBusy(false);
    EXPECT_TRUE(cancel->isEnabled());
}

}  // namespace
