#pragma once
// The "Schedule" panel of the backup, restore and synchronisation editors. The
// controls are a view of TScheduleForm; the XML, its reading and the checks live
// in schedule_form.
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "manager/base/schedule_form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimeEdit;

class TWidgetScheduler : public QWidget {
    Q_OBJECT

public:
    explicit TWidgetScheduler(QWidget* owner);

    // An empty text changes nothing. A text that is no schedule changes nothing
    // either: its message is shown and the result is false, so the editor can
    // refuse to save over it. A date that does not convert is shown and kept.
    bool LoadSchedule(const std::string& text);
    std::string SaveSchedule() const;
    // Nothing when the schedule is valid; otherwise what is wrong (validate_schedule).
    std::optional<std::string> ValidateSchedule() const;
    int32_t GetScheduleType() const;
    void SetScheduleType(int32_t code);

    // Shows the area of the chosen type: weekdays, months and days, or the delay.
    void ShowTypePanel();
    // The repeat settings can be changed only while "Repeat Task" is checked.
    void RepeatClick();

private:
    TScheduleForm ReadForm() const;
    void ShowForm(const TScheduleForm& form);

    QComboBox* type_ = nullptr;       // cmbtype
    QDateEdit* date_ = nullptr;       // dtpdate
    QTimeEdit* time_ = nullptr;       // dtptime
    QFrame* weekday_area_ = nullptr;  // plweekday
    QFrame* month_area_ = nullptr;    // plmonth
    QFrame* delay_area_ = nullptr;    // pldelay
    std::array<QCheckBox*, 7> weekdays_{};
    std::array<QCheckBox*, 12> months_{};
    QLineEdit* delay_ = nullptr;         // edtdelay
    QLabel* days_label_ = nullptr;       // lblselectdays
    QListWidget* monthdays_ = nullptr;   // lstmonthdays
    QCheckBox* repeat_ = nullptr;        // ckbrepeat
    QGroupBox* repeat_group_ = nullptr;  // grprepeat
    QLineEdit* every_ = nullptr;         // edtevery
    QTimeEdit* until_ = nullptr;         // dtpuntil
    QCheckBox* pause_ = nullptr;         // ckbpause
};
