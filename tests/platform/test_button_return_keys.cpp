// The application's key filters on the offscreen platform: which keys press a
// focused push button, in a plain window and in a dialog whose default is
// another button; and a held key, which acts once and never in the window its
// press opened.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/qt/dialog_seam.h"
#include "support/button_keys.h"
#include "support/test_support.h"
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
    for (const KeyStroke& key : return_keys()) {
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
    for (const KeyStroke& key : return_keys()) {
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

// A modal window that a press opens, with what the focus is on in it.
struct OpenedWindow {
    const char* name;
    // Opens it over `parent`; what came of it.
    std::function<QString(QWidget* parent, const QString& folder)> open;
    QString shown;      // its id in HeldKey
    QString cancelled;  // what comes of it when it is closed
    QString pressed;    // what comes of Return pressed anew in it
};

const std::vector<OpenedWindow>& opened_windows()
{
    static const std::vector<OpenedWindow> windows = {
        {"message box, its default button focused",
         [](QWidget* parent, const QString&) {
             return ask_question(parent, "Delete it?") == DialogButton::Yes ? QString("Yes") : QString("No");
         },
         "Delete it?", "No", "Yes"},
        {"dialog, a field focused and OK its default",
         [](QWidget* parent, const QString&) {
             QDialog dialog(parent);
             dialog.setObjectName("fedit");
             auto* field = new QLineEdit(&dialog);
             auto* ok = new QPushButton("OK", &dialog);
             ok->setDefault(true);
             QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
             auto* layout = new QHBoxLayout(&dialog);
             layout->addWidget(field);
             layout->addWidget(ok);
             field->setFocus();
             return dialog.exec() == QDialog::Accepted ? QString("OK") : QString("Cancel");
         },
         "fedit", "Cancel", "OK"},
        {"folder dialog",
         [](QWidget* parent, const QString& folder) {
             const QString chosen = choose_existing_folder(parent, "Pick", folder);
             return chosen == folder ? QString("the start folder") : chosen;
         },
         "QFileDialog", "", "the start folder"},
    };
    return windows;
}

// Holding Return on "Delete" must neither answer the box it opens nor open box
// after box; holding it on "New" must not press OK in the editor's first field;
// holding it on "Convert" must not choose the folder its dialog starts in. Only a
// new press acts in the window.
TEST(HeldKeys, APressOpensOneWindowAndNothingOfItsHoldActsThere)
{
    window_app();
    TempDir dir;
    const QString folder = QDir(QString::fromStdString(dir.path())).canonicalPath();
    for (const OpenedWindow& opened : opened_windows())
        for (const KeyStroke& key : pressing_keys())
            for (Repeats style : repeat_styles()) {
                SCOPED_TRACE(std::string(opened.name) + ", " + key.name + ", " + style_name(style));
                QWidget window;
                auto* open = new QPushButton("Open", &window);
                open->setObjectName("btnopen");
                (new QHBoxLayout(&window))->addWidget(open);
                QStringList outcomes;
                QObject::connect(open, &QPushButton::clicked, [&] { outcomes.append(opened.open(&window, folder)); });

                HeldKey held = hold_key(open, key, style);
                EXPECT_EQ(held.shown, QStringList{opened.shown});
                EXPECT_EQ(held.open_after, QStringList{opened.shown}) << "the hold closed it";
                EXPECT_EQ(outcomes, QStringList{opened.cancelled});

                // Released and pressed again, the key acts in the window.
                outcomes.clear();
                hold_key(open, key, style, [] {
                    if (QWidget* opened = QApplication::activeModalWidget())
                        tap_key(opened->focusWidget(), Qt::Key_Return);
                });
                EXPECT_EQ(outcomes, QStringList{opened.pressed});
            }
}

// A key that moves, held where its first press opened a window, moves nothing
// in that window, as a desktop repeats it and through an accessibility bridge.
TEST(HeldKeys, AMovingKeyMovesNothingInTheWindowItsPressOpened)
{
    window_app();
    for (Repeats style : repeat_styles()) {
        SCOPED_TRACE(style_name(style));
        QWidget window;
        auto* list = new QListWidget(&window);
        list->addItems({"a", "b", "c"});
        (new QHBoxLayout(&window))->addWidget(list);
        list->setCurrentRow(0);
        QObject::connect(list, &QListWidget::currentRowChanged, &window, [&window](int row) {
            if (row != 1) return;
            QDialog dialog(&window);
            dialog.setObjectName("fpick");
            auto* choices = new QListWidget(&dialog);
            choices->addItems({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
            (new QHBoxLayout(&dialog))->addWidget(choices);
            choices->setCurrentRow(0);
            choices->setFocus();
            dialog.exec();
        });
        int chosen = -1;
        const HeldKey held = hold_key(list, {Qt::Key_Down, Qt::NoModifier, "Down"}, style, [&chosen] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                chosen = dialog->findChild<QListWidget*>()->currentRow();
        });
        EXPECT_EQ(held.shown, QStringList{"fpick"});
        EXPECT_EQ(chosen, 0);
        EXPECT_EQ(list->currentRow(), 1);
    }
}

// A key tapped twice at once, as a typing tool taps it, sends its second press
// with the time stamp of the release before it, as a repeat comes: the first
// press acts all the same (where the second cannot be told from a repeat, a
// button is pressed once), and a moving key moves twice.
TEST(HeldKeys, AKeyTappedTwiceAtOnceActs)
{
    window_app();
    QDialog window;
    auto* press = new QPushButton("Press", &window);
    press->setObjectName("btnpress");
    press->setAutoDefault(false);
    auto* list = new QListWidget(&window);
    list->addItems({"a", "b", "c", "d"});
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(press);
    layout->addWidget(list);
    PressedButtons pressed(&window);
    for (Repeats style : repeat_styles())
        for (const bool one_write : {true, false}) {
            SCOPED_TRACE(std::string(style_name(style)) + (one_write ? ", in one write" : ", key by key"));
            for (const KeyStroke& key : pressing_keys()) {
                tap_quickly(press, {key.key, key.key}, style, one_write);
                const QStringList presses = pressed.take();
                EXPECT_FALSE(presses.isEmpty()) << key.name;
                EXPECT_EQ(presses.size(), style == Repeats::Flagged ? presses.size() : 1) << key.name;
            }
            list->setCurrentRow(0);
            tap_quickly(list, {Qt::Key_Down, Qt::Key_Down}, style, one_write);
            EXPECT_EQ(list->currentRow(), 2);
        }
}

// Where a repeat types or moves, a held key goes on doing so.
TEST(HeldKeys, RepeatsStillTypeAndMoveWhereTheyPressNothing)
{
    window_app();
    QDialog window;
    auto* field = new QLineEdit(&window);
    auto* memo = new QPlainTextEdit(&window);
    auto* list = new QListWidget(&window);
    list->addItems({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    auto* ok = new QPushButton("OK", &window);
    ok->setDefault(true);
    auto* layout = new QHBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{field, memo, list, ok}) layout->addWidget(w);
    PressedButtons pressed(&window);

    hold_key(field, pressing_keys()[2], Repeats::Flagged, {}, 4);
    EXPECT_EQ(field->text(), "     ");
    hold_key(memo, pressing_keys()[0], Repeats::Flagged, {}, 4);
    EXPECT_EQ(memo->toPlainText(), "\n\n\n\n\n");
    list->setCurrentRow(0);
    hold_key(list, {Qt::Key_Down, Qt::NoModifier, "Down"}, Repeats::X11Pairs, {}, 4);
    EXPECT_EQ(list->currentRow(), 5);
    EXPECT_EQ(pressed.take(), QStringList{});
    EXPECT_TRUE(window.isVisible());
    hold_key(field, pressing_keys()[0], Repeats::X11Pairs);
    EXPECT_EQ(pressed.take(), QStringList{"OK"}) << "a field's Return presses the default once";

    // As every desktop repeats, also with an assistive tool attached.
    for (Repeats style : repeat_styles()) {
        SCOPED_TRACE(style_name(style));
        field->clear();
        hold_key(field, pressing_keys()[2], style, {}, 6);
        EXPECT_EQ(field->text(), "       ");
        list->setCurrentRow(0);
        hold_key(list, {Qt::Key_Down, Qt::NoModifier, "Down"}, style, {}, 6);
        EXPECT_EQ(list->currentRow(), 7);
        EXPECT_EQ(pressed.take(), QStringList{});
    }
}

}  // namespace
