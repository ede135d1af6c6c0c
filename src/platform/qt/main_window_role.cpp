/*
 * Marks a window with a property and installs, once per process, an accessibility factory that
 * gives any marked top-level widget the Window role.
 */
#include "platform/qt/main_window_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char* kMainWindowProperty = "halvoraMainWindow";

QAccessibleInterface* main_window_interface(const QString&, QObject* object)
{
    auto* window = qobject_cast<QWidget*>(object);
    // Returning null leaves every other object to the interfaces Qt would give it anyway.
    if (!window || !window->isWindow() || !window->property(kMainWindowProperty).toBool()) return nullptr;
    return new QAccessibleWidget(window, QAccessible::Window);
}

}  // namespace

void offer_as_main_window(QWidget* window)
{
    // The static's initializer installs the factory on the first call only; later windows just set
    // the property.
    static const bool installed = (QAccessible::installFactory(main_window_interface), true);
    (void)installed;
    window->setProperty(kMainWindowProperty, true);
}
