#pragma once
// The objects of the accessibility bus (AT-SPI on D-Bus) as an assistive tool
// reads them: each program's tree of objects, their names, roles, descriptions
// and states.
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop_session.h"

namespace halvora::test {

// An object on the bus: the connection name of its program and its path.
struct AtspiRef {
    QString service;
    QDBusObjectPath path;
};

class AtspiTree {
public:
    explicit AtspiTree(QDBusConnection& bus);

    // The program on the bus by its application name, once it shows there
    // (a failure when it never does).
    std::optional<AtspiRef> application(const QString& name);
    // A property of org.a11y.atspi.Accessible ("Name", "Description").
    QVariant property(const AtspiRef& ref, const char* name);
    QList<AtspiRef> children(const AtspiRef& ref);
    // "push button", "link", "combo box"...
    QString role_name(const AtspiRef& ref);
    // The two words of state bits; empty when the object does not answer.
    QList<uint> state(const AtspiRef& ref);
    // The names of the objects that label this one (its labelled-by relations),
    // as a screen reader reads what the object is for.
    QStringList labels(const AtspiRef& ref);
    // Does the object's action of that index, as an assistive tool presses it;
    // false when the object does not answer.
    bool do_action(const AtspiRef& ref, int index);
    // The object below `from` whose property `by` is `value`, `depth` levels down at most.
    std::optional<AtspiRef> find_by(const char* by, const AtspiRef& from, const QString& value, int depth = 9);
    // The object whose accessible description (our object name, for test
    // drivers) is `name`.
    std::optional<AtspiRef> find(const AtspiRef& from, const QString& name, int depth = 9)
    {
        return find_by("Description", from, name, depth);
    }

    // Every object below `from` that has an accessible description, by it.
    std::map<QString, AtspiRef> described(const AtspiRef& from, int depth = 30);

private:
    QDBusConnection& bus_;
};

// A desktop test that reads the programs it shows over the accessibility bus.
class AtspiDesktopTest : public DesktopTest {
protected:
    void SetUp() override;
    // What a program needs to show itself on the bus; with `ids`, as an outside
    // test driver asks for the object names.
    static std::vector<std::string> bus_environment(bool ids);

    std::unique_ptr<AtspiTree> atspi;
};

}  // namespace halvora::test

Q_DECLARE_METATYPE(halvora::test::AtspiRef)
