#pragma once
// The dialog seam's real QMessageBox, modal with its own event loop, closed by a
// timer from inside that loop as a user would close it: what a scripted answer
// hides shows here, such as queued calls that arrive while a box is up (and may
// raise a box of their own on top of it). Every box shown is recorded.
//
//   RealMessageBoxes boxes;
//   QTest::mouseClick(...);                      // raises a box, which is closed
//   EXPECT_EQ(boxes.texts(), std::vector<std::string>{"No database specified."});
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/qt/dialog_seam.h"

namespace halvora::test {

class RealMessageBoxes {
public:
    RealMessageBoxes() : previous_(set_dialog_handler({}))
    {
        closer_.setInterval(10);
        QObject::connect(&closer_, &QTimer::timeout, [this] { CloseTopBox(); });
        closer_.start();
    }
    ~RealMessageBoxes() { set_dialog_handler(std::move(previous_)); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    const std::vector<std::string>& texts() const { return texts_; }

private:
    void CloseTopBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        texts_.push_back(box->text().toStdString());
        QAbstractButton* button = box->defaultButton();
        if (!button) button = box->escapeButton();
        if (button)
            button->click();
        else
            box->reject();
    }

    DialogHandler previous_;
    QTimer closer_;
    std::vector<std::string> texts_;
};

}  // namespace halvora::test
