/*
 * Connects every radio button under a root so that whenever one becomes checked, it alone in its
 * group keeps the Tab bit of its focus policy; buttons already checked are handled at once. The
 * group is the button's QButtonGroup when it has one, otherwise the auto-exclusive siblings under
 * the same parent that have no group.
 */
#include "platform/qt/radio_tab_stop.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace {

// The buttons that one tick is shared by, as Qt groups them.
QList<QRadioButton*> group_of(QRadioButton* button)
{
    QList<QRadioButton*> group;
    if (QButtonGroup* buttons = button->group()) {
        for (QAbstractButton* b : buttons->buttons())
            if (auto* radio = qobject_cast<QRadioButton*>(b)) group.append(radio);
    } else if (button->autoExclusive() && button->parentWidget()) {
        // Direct children only, as auto-exclusive buttons exclude each other by parent.
        for (QRadioButton* radio : button->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (radio->autoExclusive() && !radio->group()) group.append(radio);
    } else {
        // A lone button makes only itself a stop.
        group.append(button);
    }
    return group;
}

void make_stop(QRadioButton* ticked)
{
    for (QRadioButton* radio : group_of(ticked)) {
        const Qt::FocusPolicy policy = radio->focusPolicy();
        // Only the Tab bit changes; click and wheel focus stay as they were.
        radio->setFocusPolicy(radio == ticked ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                              : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

}  // namespace

void tab_to_ticked(QWidget* root)
{
    for (QRadioButton* radio : root->findChildren<QRadioButton*>()) {
        QObject::connect(radio, &QAbstractButton::toggled, radio, [radio](bool on) {
            // Unchecking is ignored: the newly checked button's own signal moves the stop.
            if (on) make_stop(radio);
        });
        if (radio->isChecked()) make_stop(radio);
    }
}
