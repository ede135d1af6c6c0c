#pragma once
// Tests of one page without the main window: seven toolbar buttons and three
// dividers of their own, as the main window hands them to a page, and clicks on
// the items of a page's trees and lists.
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "manager/editors/manager_page.h"

namespace halvora::test {

struct PageToolbar {
    PageToolbar()
    {
        std::array<QToolButton*, TToolbarSlots::kButtons> buttons;
        std::array<QWidget*, TToolbarSlots::kDividers> dividers;
        for (int i = 0; i < TToolbarSlots::kButtons; ++i) {
            buttons[i] = new QToolButton(&host);
            buttons[i]->setObjectName(QString("sb%1").arg(i));
        }
        for (int i = 0; i < TToolbarSlots::kDividers; ++i) {
            dividers[i] = new QFrame(&host);
            dividers[i]->setObjectName(QString("sbd%1").arg(i));
        }
        bar = std::make_unique<TToolbarSlots>(buttons, dividers);
        host.show();
    }

    // What the main window does when the page comes to the front.
    void attach(TManagerPage& page)
    {
        bar->reset();
        page.AttachToolbar(*bar);
    }
    QString caption(int i) const { return bar->button(i)->text(); }
    bool shown(int i) const { return bar->button(i)->isVisible(); }
    bool divider_shown(int i) const { return bar->divider(i)->isVisible(); }
    void click(int i) const { bar->click(i); }

    QWidget host;
    std::unique_ptr<TToolbarSlots> bar;
};

// A left click in the middle of the item's first column (the item is scrolled
// into view first).
inline void click_item(QTreeWidget* view, QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers = {})
{
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualItemRect(item).center());
}

inline void double_click_item(QTreeWidget* view, QTreeWidgetItem* item)
{
    view->scrollToItem(item);
    const QPoint at = view->visualItemRect(item).center();
    // A double click reaches the item as such only after a press on the same cell.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// For a command that runs a modal dialog of our own: once the dialog is up, the
// script works its controls (and closes it). Call right before the command.
inline void on_next_modal(std::function<void(QDialog*)> script)
{
    QTimer::singleShot(0, [script = std::move(script)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is up";
            return;
        }
        script(dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

}  // namespace halvora::test
