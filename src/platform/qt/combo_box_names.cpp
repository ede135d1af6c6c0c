#include "platform/qt/combo_box_names.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {

constexpr const char* kLabelProperty = "halvoraComboLabel";

class TAccessibleComboBox : public QAccessibleWidget {
public:
    explicit TAccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return shown();
        // The reader takes the name of a list box for its value and its labels
        // for what it is for; a box that shows nothing is named by its label.
        // A typing box's value is the line of its edit, so the box keeps its
        // label as its name.
        if (t == QAccessible::Name) {
            const QString label = QAccessibleWidget::text(t).trimmed();
            const QString value = shown();
            return value.isEmpty() || (combo()->isEditable() && !label.isEmpty()) ? label : value;
        }
        if (t == QAccessible::Accelerator) return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto out = QAccessibleWidget::relations(match);
        const auto label = combo()->property(kLabelProperty).value<QPointer<QWidget>>();
        if ((match & QAccessible::Label) && label)
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label.data()))
                out.append({face, QAccessible::Label});
        return out;
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable()) return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == combo()->view()) return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit()) return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!combo()->isEditable()) return nullptr;
        const QRect edit(combo()->lineEdit()->mapToGlobal(QPoint(0, 0)), combo()->lineEdit()->size());
        return edit.contains(x, y) ? child(1) : nullptr;
    }

    // The edit of a typing box has the keys, though the box holds the focus.
    QAccessibleInterface* focusChild() const override { return combo()->isEditable() ? child(1) : nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction()) return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }

    // What the box shows: the typed text, the chosen item, or the hint that
    // stands while nothing is chosen.
    QString shown() const
    {
        if (combo()->isEditable()) return combo()->lineEdit()->text().trimmed();
        if (combo()->currentIndex() < 0) return combo()->placeholderText().trimmed();
        return combo()->currentText().trimmed();
    }
};

QAccessibleInterface* combo_box_interface(const QString& class_name, QObject* object)
{
    if (class_name != QLatin1String("QComboBox")) return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo ? new TAccessibleComboBox(combo) : nullptr;
}

}  // namespace

void install_combo_box_names()
{
    static const bool installed = [] {
        QAccessible::installFactory(combo_box_interface);
        return true;
    }();
    (void)installed;
}

void set_combo_box_label(QComboBox* box, QWidget* label)
{
    box->setProperty(kLabelProperty, QVariant::fromValue(QPointer<QWidget>(label)));
}
