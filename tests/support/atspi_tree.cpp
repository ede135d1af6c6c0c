/*
 * Reads the accessibility bus for desktop tests. It provides D-Bus marshalling for object
 * references and relation lists, and an AtspiTree that makes one call per query through a fresh
 * interface proxy. Each query returns an empty value when the reply is invalid, so an object that
 * does not answer reads as nothing rather than as an error. The tree walks build on property and
 * children, and application polls the registry root's children until the name appears.
 * AtspiDesktopTest creates the tree only after the desktop set-up has succeeded.
 */
#include "support/atspi_tree.h"

#include <QDBusArgument>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include "support/desktop_session.h"

namespace halvora::test {

// Reads an object reference as one structure: the bus name, then the object path, in the same
// order that operator<< writes them.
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

// One relation of an object to others, as the bus carries it.
struct AtspiRelation {
    // The relation type as numbered on the bus; labels compares it with kRelationLabelledBy.
    uint type = 0;
    QList<AtspiRef> targets;
};

// Reads one relation as a structure of its type followed by its list of target references.
const QDBusArgument& operator>>(const QDBusArgument& in, AtspiRelation& relation)
{
    in.beginStructure();
    in >> relation.type >> relation.targets;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const AtspiRelation& relation)
{
    out.beginStructure();
    out << relation.type << relation.targets;
    out.endStructure();
    return out;
}

}  // namespace halvora::test

// Needed so that QDBusReply can hold a list of relations.
Q_DECLARE_METATYPE(halvora::test::AtspiRelation)

namespace halvora::test {

namespace {

constexpr uint kRelationLabelledBy = 2;  // ATSPI_RELATION_LABELLED_BY

}  // namespace

AtspiTree::AtspiTree(QDBusConnection& bus) : bus_(bus)
{
    // These registrations must be in place before any reply of these types is demarshalled, so
    // they run once for each tree.
    qDBusRegisterMetaType<AtspiRef>();
    qDBusRegisterMetaType<QList<AtspiRef>>();
    qDBusRegisterMetaType<AtspiRelation>();
    qDBusRegisterMetaType<QList<AtspiRelation>>();
}

QStringList AtspiTree::labels(const AtspiRef& ref)
{
    QDBusInterface accessible(ref.service, ref.path.path(), "org.a11y.atspi.Accessible", bus_);
    const QDBusReply<QList<AtspiRelation>> reply = accessible.call("GetRelationSet");
    QStringList out;
    // A failed call gives an empty list, not a test failure.
    if (!reply.isValid()) return out;
    for (const AtspiRelation& relation : reply.value())
        if (relation.type == kRelationLabelledBy)
            for (const AtspiRef& target : relation.targets) out.append(property(target, "Name").toString());
    return out;
}

bool AtspiTree::do_action(const AtspiRef& ref, int index)
{
    QDBusInterface action(ref.service, ref.path.path(), "org.a11y.atspi.Action", bus_);
    const QDBusReply<bool> reply = action.call("DoAction", index);
    // Returns false both when the call fails and when the object answers that it did not do the
    // action.
    return reply.isValid() && reply.value();
}

std::optional<AtspiRef> AtspiTree::application(const QString& name)
{
    const AtspiRef root{"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")};
    std::optional<AtspiRef> app;
    // wait_for retries this lambda; when several children share the name, the last one listed is
    // kept.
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

QString AtspiTree::role_name(const AtspiRef& ref)
{
    QDBusInterface accessible(ref.service, ref.path.path(), "org.a11y.atspi.Accessible", bus_);
    const QDBusReply<QString> reply = accessible.call("GetRoleName");
    return reply.isValid() ? reply.value() : QString();
}

QList<uint> AtspiTree::state(const AtspiRef& ref)
{
    QDBusInterface accessible(ref.service, ref.path.path(), "org.a11y.atspi.Accessible", bus_);
    const QDBusReply<QList<uint>> reply = accessible.call("GetState");
    return reply.isValid() ? reply.value() : QList<uint>();
}

std::optional<AtspiRef> AtspiTree::find_by(const char* by, const AtspiRef& from, const QString& value, int depth)
{
    // The start object is tested first, so depth 0 checks only `from` and depth 1 adds its direct
    // children. The search goes depth first and returns the first match.
    if (property(from, by).toString() == value) return from;
    if (depth <= 0) return std::nullopt;
    for (const AtspiRef& child : children(from))
        if (auto found = find_by(by, child, value, depth - 1)) return found;
    return std::nullopt;
}

std::map<QString, AtspiRef> AtspiTree::described(const AtspiRef& from, int depth)
{
    std::map<QString, AtspiRef> out;
    const QString description = property(from, "Description").toString();
    if (!description.isEmpty()) out.emplace(description, from);
    if (depth > 0)
        for (const AtspiRef& child : children(from)) out.merge(described(child, depth - 1));
    return out;
}

void AtspiDesktopTest::SetUp()
{
    DesktopTest::SetUp();
    // When the desktop could not be set up, atspi stays null.
    if (IsSkipped() || HasFatalFailure()) return;
    atspi = std::make_unique<AtspiTree>(desktop.a11y());
}

std::vector<std::string> AtspiDesktopTest::bus_environment(bool ids)
{
    // The xcb platform with accessibility forced on makes a Qt program register on the bus; ASAN
    // leak reports are turned off for the child.
    std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
                                    "ASAN_OPTIONS=detect_leaks=0"};
    if (ids) env.push_back("HALVORA_ACCESSIBLE_IDS=1");
    return env;
}

}  // namespace halvora::test
