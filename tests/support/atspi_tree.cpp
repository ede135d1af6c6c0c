#include "support/atspi_tree.h"

#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include "support/desktop_session.h"

namespace halvora::test {

const QDBusArgument& operator>>(const QDBusArgument& in, AtspiRef& ref)
{
    in.beginStructure();
    in >> ref.service >> ref.path;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const AtspiRef& ref)
{
    out.beginStructure();
    out << ref.service << ref.path;
    out.endStructure();
    return out;
}

AtspiTree::AtspiTree(QDBusConnection& bus) : bus_(bus)
{
    qDBusRegisterMetaType<AtspiRef>();
    qDBusRegisterMetaType<QList<AtspiRef>>();
}

std::optional<AtspiRef> AtspiTree::application(const QString& name)
{
    const AtspiRef root{"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    std::optional<AtspiRef> app;
    if (!wait_for([&] {
            for (const AtspiRef& a : children(root))
                if (property(a, "Name").toString() == name) app = a;
            return app.has_value();
        }))
        ADD_FAILURE() << name.toStdString() << " never showed on the accessibility bus";
    return app;
}

QVariant AtspiTree::property(const AtspiRef& ref, const char* name)
{
    QDBusInterface props(ref.service, ref.path.path(), "org.freedesktop.DBus.Properties", bus_);
    const QDBusReply<QDBusVariant> reply = props.call("Get", "org.a11y.atspi.Accessible", name);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

QList<AtspiRef> AtspiTree::children(const AtspiRef& ref)
{
    QDBusInterface accessible(ref.service, ref.path.path(), "org.a11y.atspi.Accessible", bus_);
    const QDBusReply<QList<AtspiRef>> reply = accessible.call("GetChildren");
    return reply.isValid() ? reply.value() : QList<AtspiRef>();
}

std::optional<AtspiRef> AtspiTree::find_by(const char* by, const AtspiRef& from, const QString& value, int depth)
{
    if (property(from, by).toString() == value) return from;
    if (depth > 8) return std::nullopt;
    for (const AtspiRef& child : children(from))
        if (auto found = find_by(by, child, value, depth + 1)) return found;
    return std::nullopt;
}

}  // namespace halvora::test
