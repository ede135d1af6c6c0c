#include "manager/editors/dialog_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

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
    button->setAutoDefault(false);
    return button;
}

QLabel* make_caption(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* caption = new QLabel(text, parent);
    caption->setBuddy(buddy);
    return caption;
}

QTabWidget* make_page_control(const char* name)
{
    auto* pages = new QTabWidget;
    pages->setObjectName(name);
    pages->setUsesScrollButtons(false);
    pages->setElideMode(Qt::ElideNone);
    return pages;
}
