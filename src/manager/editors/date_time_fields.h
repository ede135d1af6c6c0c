#pragma once
// Date and time fields that Tab leaves in one press, as every other field: Left
// and Right move between their parts, Up and Down change the part. Left to
// itself Qt stops Tab at each part, and no assistive tool hears those stops.
#include <QDateEdit>
#include <QTimeEdit>

template <class Field>
class TOneStopField : public Field {
public:
    using Field::Field;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

using TDateField = TOneStopField<QDateEdit>;
using TTimeField = TOneStopField<QTimeEdit>;
