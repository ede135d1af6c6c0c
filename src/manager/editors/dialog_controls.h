#pragma once
// The controls every editor dialog builds the same way, named by their
// component names so that tests and assistive tools find them.
#include <QString>
#include <QStringList>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSize;
class QScrollArea;
class QTabWidget;
class QWidget;

// Gives a control its component name and hands it back, so that it can be
// built, named and placed in one expression.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Masked edits show no text, as password inputs.
QLineEdit* make_line_edit(QWidget* parent, const char* name, const QString& text = {}, bool masked = false);
// While it has the focus it looks like the default, as Return then presses it.
QPushButton* make_dialog_button(QWidget* parent, const char* name, const QString& text);
// A list with typing; what is typed goes into the list only through a history.
QComboBox* make_typing_combo(const char* name);
// A list to choose from, with the item `selected` chosen.
QComboBox* make_list_combo(const char* name, const QStringList& items, int selected);
// A text that wraps rather than widen the page.
QLabel* make_note(const QString& text, const char* name);
// The dialog opens with the focus in the edit, its text chosen as the dialog
// shows, so that a name typed at once replaces the one shown.
void focus_on_show(QLineEdit* edit);
// A caption whose mnemonic moves to the edit.
QLabel* make_caption(QWidget* parent, const QString& text, QWidget* buddy);
// A memo from which Tab moves on, as from every other field: a TAB character
// belongs in no description, option line or filter.
QPlainTextEdit* make_memo(const char* name, const QString& text = {});
// Memos show LF line ends; the catalogue keeps CR LF, as the agent reads it.
std::string memo_text(const QPlainTextEdit* memo);
void set_memo_text(QPlainTextEdit* memo, const std::string& text);
// An editor's page control: no tab caption is shortened; on a screen narrower
// than the row of tabs the row scrolls, so the dialog still fits. Its scroll
// arrows take no keyboard focus.
QTabWidget* make_page_control(const char* name);
// An area that scrolls `content` when it is larger, named `name`; not a Tab stop
// itself.
QScrollArea* make_scroller(QWidget* content, const QString& name);
// A page that scrolls when the dialog is smaller than the page, so that the
// dialog fits a small screen. It takes no focus: the tab order is the page's.
// It is named after the page, with "scroll" after the page's name.
QWidget* make_scrolling_page(QWidget* page);
// Gives the window its first size: `wanted`, but no larger than the screen's
// free area leaves room for the window manager's frame, so that the whole
// frame, OK and Cancel open on the screen.
void resize_within_screen(QWidget* window, const QSize& wanted);
