#include "manager/editors/dialog_controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

QLineEdit* make_line_edit(QWidget* parent, const char* name, const QString& text, bool masked)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton* make_dialog_button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QComboBox* make_typing_combo(const char* name)
{
    auto* combo = named(new QComboBox, name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QComboBox* make_list_combo(const char* name, const QStringList& items, int selected)
{
    auto* combo = named(new QComboBox, name);
    combo->addItems(items);
    combo->setCurrentIndex(selected);
    return combo;
}

QLabel* make_note(const QString& text, const char* name)
{
    auto* label = named(new QLabel(text), name);
    label->setWordWrap(true);
    return label;
}

QPlainTextEdit* make_memo(const char* name, const QString& text)
{
    auto* memo = named(new QPlainTextEdit(text), name);
    memo->setTabChangesFocus(true);
    return memo;
}

std::string memo_text(const QPlainTextEdit* memo) { return memo->toPlainText().replace("\n", "\r\n").toStdString(); }

void set_memo_text(QPlainTextEdit* memo, const std::string& text)
{
    memo->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
}

void focus_on_show(QLineEdit* edit)
{
    // A dialog that shows gives its focus widget the focus as Tab does, and a
    // line edit that takes it so chooses its text.
    edit->setFocus();
}

QLabel* make_caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* caption = new QLabel(text, parent);
    caption->setBuddy(buddy);
    // A screen reader would speak the buddy's name as the caption stands, blanks and all.
    if (text != text.trimmed() && buddy->accessibleName().isEmpty()) buddy->setAccessibleName(text.trimmed());
    return caption;
}

QTabWidget* make_page_control(const char* name)
{
    auto* pages = new QTabWidget;
    pages->setObjectName(name);
    pages->setUsesScrollButtons(true);
    pages->setElideMode(Qt::ElideNone);
    // The row's scroll arrows are no Tab stops: Return there would press the
    // dialog's OK. The keys that change the page scroll the row as well.
    for (QToolButton* arrow : pages->tabBar()->findChildren<QToolButton*>()) arrow->setFocusPolicy(Qt::NoFocus);
    return pages;
}

QScrollArea* make_scroller(QWidget* content, const QString& name)
{
    auto* scroller = new QScrollArea;
    scroller->setObjectName(name);
    // The controls inside take the focus, and the area scrolls to them.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    return scroller;
}

QWidget* make_scrolling_page(QWidget* page)
{
    QScrollArea* scroller = make_scroller(page, page->objectName() + "scroll");
    scroller->setFrameShape(QFrame::NoFrame);
    return scroller;
}

void resize_within_screen(QWidget* window, const QSize& wanted)
{
    // What a title bar and borders take, as QDialog assumes when it places itself.
    const QSize frame(10, 40);
    const QSize room = window->screen()->availableGeometry().size() - frame;
    window->resize(wanted.boundedTo(room).expandedTo(window->minimumSizeHint()));
}
