#pragma once
// Another program's windows as a screen reader or an outside test driver reads
// them: objects on the accessibility bus (AT-SPI on D-Bus), their properties and
// their children.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <optional>

namespace halvora::test {

// An object on the bus: the connection name of its program and its path.
struct AtspiRef {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument& operator>>(const QDBusArgument& in, AtspiRef& ref);
QDBusArgument& operator<<(QDBusArgument& out, const AtspiRef& ref);

// Reads the objects of the programs on one accessibility bus.
class AtspiTree {
public:
    explicit AtspiTree(QDBusConnection& bus);

    // The root object of the program the application name `name` names, once it
    // shows on the bus; a failure of the test when it never does.
    std::optional<AtspiRef> application(const QString& name);

    QVariant property(const AtspiRef& ref, const char* name);
    QList<AtspiRef> children(const AtspiRef& ref);
    // The object below `from` (or `from` itself) whose property `by` is `value`.
    std::optional<AtspiRef> find_by(const char* by, const AtspiRef& from, const QString& value, int depth = 0);

    QDBusConnection& bus() { return bus_; }

private:
    QDBusConnection& bus_;
};

}  // namespace halvora::test

Q_DECLARE_METATYPE(halvora::test::AtspiRef)
