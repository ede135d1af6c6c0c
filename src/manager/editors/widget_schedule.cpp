/*
 * Builds the schedule editor: on the left a type, start date and start time, with the weekday,
 * month or startup delay area below as the type requires; on the right a repeat group and a list
 * of month days. All values pass through a TScheduleForm. ReadForm copies the controls into a
 * form, and ShowForm copies a form into the controls and then refreshes which areas are visible
 * and whether the repeat group is enabled. LoadSchedule, SaveSchedule and ValidateSchedule each
 * run such a form through load_schedule, save_schedule or validate_schedule. schedule_type_code
 * and schedule_type_item convert between combo indices and stored type codes.
 */
#include "manager/editors/widget_schedule.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "manager/base/manager_texts.h"
#include "manager/editors/date_time_fields.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/item_view_keys.h"

namespace {

// Object names of the seven weekday boxes, paired by index with mtext::kScheduleWeekdays.
constexpr const char* kWeekdayNames[7] = {"ckbmonday", "ckbtuesday",  "ckbwednesday", "ckbthursday",
                                          "ckbfriday", "ckbsaturday", "ckbsunday"};

// A caption, and the control that it names for assistive tools, when it has one.
QLabel* label(const char* text, QWidget* parent, QWidget* buddy = nullptr)
{
    // With a null buddy the label simply names nothing.
    auto* caption = new QLabel(text, parent);
    caption->setBuddy(buddy);
    return caption;
}

QFrame* area(const char* name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return frame;
}

QLineEdit* minutes_edit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Fits five digits in the edit's own font, so the width follows the font and the scaling.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    return edit;
}

QTime to_time(TDateTime value)
{
    // Only the time of day is kept; the date part of the value is dropped.
    const DateTimeParts p = DecodeDateTime(value);
    return QTime(p.hour, p.minute, p.second, p.millisecond);
}

// Encodes only the time of day, so the result carries no date.
TDateTime from_time(const QTime& time) { return EncodeTime(time.hour(), time.minute(), time.second(), time.msec()); }

}  // namespace

TWidgetScheduler::TWidgetScheduler(QWidget* owner) : QWidget(owner)
{
    setObjectName("widgetscheduler");

    auto* left = new QWidget(this);
    left->setObjectName("plleft");
    type_ = new QComboBox(left);
    type_->setObjectName("cmbtype");
    for (const char* caption : mtext::kScheduleTypes) type_->addItem(caption);
    date_ = new TDateField(left);
    date_->setObjectName("dtpdate");
    date_->setDisplayFormat("yyyy/MM/dd");
    date_->setCalendarPopup(true);
    time_ = new TTimeField(left);
    time_->setObjectName("dtptime");
    time_->setDisplayFormat("HH:mm:ss");
    auto* fields = new QGridLayout;
    fields->addWidget(label(mtext::kScheduleType, left, type_), 0, 0);
    fields->addWidget(type_, 0, 1);
    fields->addWidget(label(mtext::kScheduleStartDate, left, date_), 1, 0);
    fields->addWidget(date_, 1, 1);
    fields->addWidget(label(mtext::kScheduleStartTime, left, time_), 2, 0);
    fields->addWidget(time_, 2, 1);
    fields->setColumnStretch(1, 1);

    weekday_area_ = area("plweekday", left);
    auto* weekday_grid = new QGridLayout(weekday_area_);
    for (int i = 0; i < 7; ++i) {
        weekdays_[i] = new QCheckBox(mtext::kScheduleWeekdays[i], weekday_area_);
        weekdays_[i]->setObjectName(kWeekdayNames[i]);
        // Three boxes per row: i / 3 gives the row and i % 3 the column, so Sunday (i = 6) sits
        // alone on row 2.
        weekday_grid->addWidget(weekdays_[i], i / 3, i % 3);
    }
    month_area_ = area("plmonth", left);
    auto* month_grid = new QGridLayout(month_area_);
    for (int i = 0; i < 12; ++i) {
        months_[i] = new QCheckBox(mtext::kScheduleMonths[i], month_area_);
        // Each name is "ckb" followed by the lowercased month caption.
        months_[i]->setObjectName(QString("ckb") + QString(mtext::kScheduleMonths[i]).toLower());
        // Four boxes per row: month i = 9 goes to row 2, column 1.
        month_grid->addWidget(months_[i], i / 4, i % 4);
    }
    delay_area_ = area("pldelay", left);
    delay_ = minutes_edit("edtdelay", delay_area_);
    auto* delay_line = new QHBoxLayout(delay_area_);
    delay_line->addWidget(label(mtext::kScheduleDelayBefore, delay_area_, delay_));
    delay_line->addWidget(delay_);
    delay_line->addWidget(label(mtext::kScheduleMinutes, delay_area_));
    delay_line->addStretch();

    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addLayout(fields);
    int widest_area = 0;
    for (QFrame* a : {weekday_area_, month_area_, delay_area_}) {
        left_layout->addWidget(a);
        // Every area is still visible here, so each size hint counts toward the widest.
        widest_area = std::max(widest_area, a->sizeHint().width());
    }
    left_layout->addStretch();
    // As wide for every type, so the Repeat column stands still when the type changes.
    left->setMinimumWidth(widest_area);

    repeat_ = new QCheckBox(mtext::kScheduleRepeat, this);
    repeat_->setObjectName("ckbrepeat");
    repeat_group_ = new QGroupBox(this);
    repeat_group_->setObjectName("grprepeat");
    repeat_group_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    every_ = minutes_edit("edtevery", repeat_group_);
    until_ = new TTimeField(repeat_group_);
    until_->setObjectName("dtpuntil");
    until_->setDisplayFormat("HH:mm:ss");
    auto* repeat_grid = new QGridLayout(repeat_group_);
    repeat_grid->addWidget(label(mtext::kScheduleEvery, repeat_group_, every_), 0, 0);
    repeat_grid->addWidget(every_, 0, 1);
    repeat_grid->addWidget(label(mtext::kScheduleMinutes, repeat_group_), 0, 2);
    repeat_grid->addWidget(label(mtext::kScheduleUntil, repeat_group_, until_), 1, 0);
    repeat_grid->addWidget(until_, 1, 1, 1, 2);
    repeat_grid->setColumnStretch(3, 1);

    monthdays_ = new QListWidget(this);
    monthdays_->setObjectName("lstmonthdays");
    // A list finds no name in its label; it takes the label's words.
    monthdays_->setAccessibleName(mtext::kScheduleSelectDays);
    days_label_ = label(mtext::kScheduleSelectDays, this, monthdays_);
    days_label_->setObjectName("lblselectdays");
    set_item_view_keys(monthdays_);
    // Cells as wide as the widest day, so the days stand in columns and only
    // ever scroll up and down.
    monthdays_->setFlow(QListView::LeftToRight);
    monthdays_->setWrapping(true);
    monthdays_->setResizeMode(QListView::Adjust);
    monthdays_->setUniformItemSizes(true);
    const QFontMetrics metrics = monthdays_->fontMetrics();
    // The last-day caption is taken as the widest text, with one line height of padding on each
    // side; the cell is 6 pixels taller than a line.
    const QSize cell(metrics.horizontalAdvance(mtext::kScheduleLastDay) + 2 * metrics.height(), metrics.height() + 6);
    monthdays_->setGridSize(cell);
    // Room for three columns of cells, a vertical scroll bar and the frame, so the list never
    // shows fewer than three columns.
    monthdays_->setMinimumWidth(3 * cell.width() + monthdays_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                4 * monthdays_->frameWidth());
    for (int day = 1; day <= kMonthDayCount; ++day) {
        // The final entry is the last-day caption instead of a number; it stays at index
        // kMonthDayCount - 1 in form.monthdays.
        auto* item = new QListWidgetItem(day < kMonthDayCount ? QString::number(day) : mtext::kScheduleLastDay,
                                         monthdays_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(repeat_);
    right->addWidget(repeat_group_);
    right->addWidget(days_label_);
    right->addWidget(monthdays_, 1);
    right->addStretch(0);  // takes the room of the day list while it is hidden

    pause_ = new QCheckBox(mtext::kSchedulePause, this);
    pause_->setObjectName("ckbpause");

    auto* layout = new QGridLayout(this);
    layout->addWidget(left, 0, 0);
    layout->addLayout(right, 0, 1);
    layout->addWidget(pause_, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    // The area follows the type however it was chosen, by mouse or by keyboard.
    connect(type_, &QComboBox::currentIndexChanged, this, &TWidgetScheduler::ShowTypePanel);
    // clicked, unlike toggled, fires only on user action, so ShowForm calls RepeatClick itself
    // after setting the box.
    connect(repeat_, &QCheckBox::clicked, this, &TWidgetScheduler::RepeatClick);
    // Starts from a form built for the current moment, which also sets the visible area and the
    // repeat group.
    ShowForm(TScheduleForm(Now()));
}

void TWidgetScheduler::ShowTypePanel()
{
    const int item = type_->currentIndex();
    // Each area belongs to one type only; any other type shows none of them.
    weekday_area_->setVisible(item == kItemWeekly);
    month_area_->setVisible(item == kItemMonthly);
    days_label_->setVisible(item == kItemMonthly);
    monthdays_->setVisible(item == kItemMonthly);
    delay_area_->setVisible(item == kItemStartupDelay);
}

void TWidgetScheduler::RepeatClick() { repeat_group_->setEnabled(repeat_->isChecked()); }

// Combo indices and stored codes differ; these two calls convert between them.
int32_t TWidgetScheduler::GetScheduleType() const { return schedule_type_code(type_->currentIndex()); }

void TWidgetScheduler::SetScheduleType(int32_t code) { type_->setCurrentIndex(schedule_type_item(code)); }

TScheduleForm TWidgetScheduler::ReadForm() const
{
    TScheduleForm form;
    form.type_item = type_->currentIndex();
    const QDate date = date_->date();
    // The date is encoded without a time; the time of day travels separately in start_time.
    form.start_date = EncodeDate(date.year(), date.month(), date.day());
    form.start_time = from_time(time_->time());
    form.delay = delay_->text().toStdString();
    for (size_t i = 0; i < weekdays_.size(); ++i) form.weekdays[i] = weekdays_[i]->isChecked();
    for (size_t i = 0; i < months_.size(); ++i) form.months[i] = months_[i]->isChecked();
    // Index i holds day i + 1, and the last index holds the last-day entry.
    for (int i = 0; i < kMonthDayCount; ++i) form.monthdays[i] = monthdays_->item(i)->checkState() == Qt::Checked;
    form.repeat = repeat_->isChecked();
    form.every = every_->text().toStdString();
    form.until = from_time(until_->time());
    form.pause = pause_->isChecked();
    return form;
}

void TWidgetScheduler::ShowForm(const TScheduleForm& form)
{
    // currentIndexChanged fires only when the index really changes, so ShowTypePanel is called
    // again at the end.
    type_->setCurrentIndex(form.type_item);
    const DateTimeParts date = DecodeDateTime(form.start_date);
    date_->setDate(QDate(date.year, date.month, date.day));
    time_->setTime(to_time(form.start_time));
    delay_->setText(QString::fromStdString(form.delay));
    for (size_t i = 0; i < weekdays_.size(); ++i) weekdays_[i]->setChecked(form.weekdays[i]);
    for (size_t i = 0; i < months_.size(); ++i) months_[i]->setChecked(form.months[i]);
    for (int i = 0; i < kMonthDayCount; ++i)
        monthdays_->item(i)->setCheckState(form.monthdays[i] ? Qt::Checked : Qt::Unchecked);
    repeat_->setChecked(form.repeat);
    every_->setText(QString::fromStdString(form.every));
    until_->setTime(to_time(form.until));
    pause_->setChecked(form.pause);
    ShowTypePanel();
    RepeatClick();
}

bool TWidgetScheduler::LoadSchedule(const std::string& text)
{
    // The controls seed the form, so any field that load_schedule does not set keeps what is
    // shown.
    TScheduleForm form = ReadForm();
    const TScheduleLoad load = load_schedule(text, form);
    // The controls change only when loading succeeded, but a message is shown whenever
    // load_schedule gives one.
    if (load.loaded) ShowForm(form);
    if (!load.message.empty()) show_message(QString::fromStdString(load.message), this);
    return load.loaded;
}

std::string TWidgetScheduler::SaveSchedule() const { return save_schedule(ReadForm()); }

// The controls are read afresh, so validation judges exactly what SaveSchedule would save.
std::optional<std::string> TWidgetScheduler::ValidateSchedule() const { return validate_schedule(ReadForm()); }
