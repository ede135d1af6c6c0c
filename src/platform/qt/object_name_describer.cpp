/*
 * An application event filter that, on a widget's Show event, copies the object name of the widget
 * and of every descendant into its accessible description; it is installed only when the
 * environment variable is 1.
 */
#include "platform/qt/object_name_describer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

void describe_one(QWidget* widget)
{
    // A widget without a name is skipped, and a description already set is never overwritten.
    if (!widget->objectName().isEmpty() && widget->accessibleDescription().isEmpty())
        widget->setAccessibleDescription(widget->objectName());
}

}  // namespace

bool TObjectNameDescriber::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) Describe(static_cast<QWidget*>(watched));
    // Returning false lets the Show event reach the widget as usual.
    return false;
}

void TObjectNameDescriber::Describe(QWidget* widget)
{
    describe_one(widget);
    for (QWidget* child : widget->findChildren<QWidget*>()) describe_one(child);
}

void install_object_name_describer(QApplication& app)
{
    // Unset or non-numeric values read as 0, so only the value 1 installs the filter.
    if (qEnvironmentVariableIntValue("HALVORA_ACCESSIBLE_IDS") != 1) return;
    app.installEventFilter(new TObjectNameDescriber(&app));
}
