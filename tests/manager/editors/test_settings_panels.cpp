// The dump options, name rule and schedule panels on the offscreen platform:
// the controls a user works with, and the texts the editors store from them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <pugixml.hpp>

#include "manager/editors/widget_backupoptions.h"
#include "manager/editors/widget_namerule.h"
#include "manager/editors/widget_schedule.h"
#include "support/focus_walk.h"
#include "support/window_fixture.h"

namespace {

using namespace halvora::test;

// Fixture that gives each test a 700 by 900 host widget to parent the panels; panels made with
// `new` are children of `host` and are deleted with it.
class SettingsPanelTest : public WindowTest {
protected:
    // The host's width is later copied onto the schedule panel, so the layout check measures a
    // panel as wide as an editor's page.
    SettingsPanelTest() { host.resize(700, 900); }
    QWidget host;
};

// Replaces the whole text with real key events (select all, Delete, then typing), so the edit
// receives the same input a user would send, unlike a setText call.
void retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// On the box itself: a click beside a short caption of a wide check box misses.
void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

// Parses the XML and returns the text of the named child of the root element; a parse failure is
// reported as a test failure with the XML attached, and a missing child yields an empty string.
std::string element(const std::string& xml, const char* name)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return doc.document_element().child(name).text().get();
}

}  // namespace

// A fresh panel saves its defaults as three space-separated numbers; the test then checks where
// each option box sits, how a click changes the mask, and how loading and invalid input behave.
TEST_F(SettingsPanelTest, DumpOptionsFromTheBoxesAndEdits)
{
    // The host is shown after the panel is built so that its widgets are visible and can receive
    // mouse clicks.
    auto* panel = new TWdigetBackupOptions(&host);
    host.show();
    std::string text, error;
    ASSERT_TRUE(panel->SaveBackupOptions(text, error)) << error;
    EXPECT_EQ(text, "17412 8 4096");
    // Indexed by kDumpOptionRows[row].group: each option box must be a direct child of the group
    // box that its row names.
    const char* groups[] = {"grpbackupdata", "grpbeforebackup", "grpafterbackup", "grpperformance"};
    for (int row = 0; row < kDumpOptionCount; ++row) {
        auto* box = child<QCheckBox>(panel, QString("ckboption%1").arg(row));
        EXPECT_EQ(box->parentWidget()->objectName(), groups[kDumpOptionRows[row].group]) << row;
    }
    EXPECT_EQ(child<QGroupBox>(panel, "grpperformance")->title(), "Performance");

    // Unchecking this box clears bit 14 of the default mask: 17412 - 16384 = 1028.
    click(child<QCheckBox>(panel, "ckboption9"));  // stored routines: bit 14
    EXPECT_EQ(panel->GetOptionMask(), 17412 - (1 << 14));

    // The mask 1 checks only row 0, as the loop below requires; the second and third numbers go
    // into the buffer and rows edits.
    panel->LoadBackupOptions("1 2 3");
    for (int row = 0; row < kDumpOptionCount; ++row)
        EXPECT_EQ(child<QCheckBox>(panel, QString("ckboption%1").arg(row))->isChecked(), row == 0) << row;
    EXPECT_EQ(child<QLineEdit>(panel, "edtbuffer")->text(), "2");
    EXPECT_EQ(child<QLineEdit>(panel, "edtrows")->text(), "3");
    panel->LoadBackupOptions("7 7");  // incomplete: nothing changes
    // The mask is still 1 from the earlier load, which shows that a two-field text left every
    // control as it was.
    EXPECT_EQ(panel->GetOptionMask(), 1);

    // "4k" is not an integer, so the save fails. Presetting `text` shows that a failed save does
    // not write to its output.
    retype(child<QLineEdit>(panel, "edtrows"), "4k");
    text = "untouched";
    EXPECT_FALSE(panel->SaveBackupOptions(text, error));
    EXPECT_EQ(error, "'4k' is not a valid integer value");
    EXPECT_EQ(text, "untouched");
    // The failure comes back only through `error`; no entry is added to `dialogs`.
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(SettingsPanelTest, NameRuleDefaultAndCustom)
{
    auto* panel = new TWidgetNameRule(&host);
    host.show();
    auto* custom = child<QRadioButton>(panel, "rbcustom");
    auto* fallback = child<QRadioButton>(panel, "rbdefault");
    auto* edit = child<QLineEdit>(panel, "edtnamerule");
    EXPECT_TRUE(fallback->isChecked());
    EXPECT_FALSE(edit->isEnabled());
    // The saved text is a one-character mode flag (0 for default, 1 for custom) followed by the
    // rule. In default mode the fixed default pattern is saved, whatever the edit holds.
    EXPECT_EQ(panel->SaveNameRule(), "0[server]_[database]_[table]_[datetime]");

    click(custom);
    EXPECT_TRUE(edit->isEnabled());
    retype(edit, "[database]-[date]");
    EXPECT_EQ(panel->SaveNameRule(), "1[database]-[date]");
    // Going back to default disables the edit but keeps the typed custom rule, so choosing custom
    // again saves it unchanged.
    click(fallback);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(panel->SaveNameRule(), "0[server]_[database]_[table]_[datetime]");
    click(custom);
    EXPECT_EQ(panel->SaveNameRule(), "1[database]-[date]");

    // A leading 0 selects default mode, and the rest of the text is ignored: the edit keeps its
    // earlier custom rule.
    panel->LoadNameRule("0whatever");
    EXPECT_TRUE(fallback->isChecked());
    EXPECT_EQ(edit->text(), "[database]-[date]");
    // Any first character other than 0, here 9, selects custom mode. The rest, including the
    // backslash, is kept verbatim and saved back after a 1.
    panel->LoadNameRule("9x\\y");
    EXPECT_TRUE(custom->isChecked());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(panel->SaveNameRule(), "1x\\y");
    // An empty string changes neither the mode nor the rule.
    panel->LoadNameRule("");
    EXPECT_EQ(panel->SaveNameRule(), "1x\\y");
}

TEST_F(SettingsPanelTest, ScheduleAreasFollowTheType)
{
    auto* panel = new TWidgetScheduler(&host);
    host.show();
    auto* type = child<QComboBox>(panel, "cmbtype");
    // Visibility is checked relative to the panel, so only the panel's own showing and hiding of
    // an area counts.
    const auto shown = [&](const char* name) { return child<QWidget>(panel, name)->isVisibleTo(panel); };
    // The default type is Weekly, so only the weekday area is shown, and the repeat group stays
    // disabled until Repeat is checked.
    EXPECT_EQ(type->currentText(), "Weekly");
    EXPECT_TRUE(shown("plweekday"));
    EXPECT_FALSE(shown("plmonth") || shown("pldelay") || shown("lstmonthdays") || shown("lblselectdays"));
    EXPECT_FALSE(child<QGroupBox>(panel, "grprepeat")->isEnabled());

    // Each case is a combo index and the areas that must be visible; every other one of the five
    // checked names must be hidden. Weekly comes last, so the loop ends in the starting state.
    const struct {
        int item;
        std::vector<const char*> visible;
    } cases[] = {
        {kItemOnce, {}},
        {kItemDaily, {}},
        {kItemMonthly, {"plmonth", "lblselectdays", "lstmonthdays"}},
        {kItemStartupDelay, {"pldelay"}},
        {kItemWeekly, {"plweekday"}},
    };
    // The combo gets focus so that the arrow keys below act on it as they would for a user.
    type->setFocus();
    // The Repeat column and the type's box stand still whatever area shows, on
    // a panel as wide as an editor's page.
    panel->resize(host.width(), panel->height());
    // Repeat's left edge is mapped into panel coordinates, so shifts of any enclosing layout are
    // caught.
    auto* repeat = child<QWidget>(panel, "ckbrepeat");
    const auto place = [&] {
        // Posted layout requests are flushed several times, because settling one layout can post
        // requests for its parents; one pass may measure a half-updated layout.
        for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return std::pair{repeat->mapTo(panel, QPoint(0, 0)).x(), type->width()};
    };
    // Baseline taken with the Weekly area shown.
    const std::pair<int, int> weekly = place();
    for (const auto& c : cases) {
        // By keyboard, without opening the list.
        while (type->currentIndex() < c.item) QTest::keyClick(type, Qt::Key_Down);
        while (type->currentIndex() > c.item) QTest::keyClick(type, Qt::Key_Up);
        for (const char* name : {"plweekday", "plmonth", "pldelay", "lblselectdays", "lstmonthdays"}) {
            // count_if gives 0 or 1 here, which then compares as a bool.
            const bool expected = std::count_if(c.visible.begin(), c.visible.end(),
                                                [&](const char* v) { return std::string(v) == name; });
            EXPECT_EQ(shown(name), expected) << c.item << " " << name;
        }
        EXPECT_EQ(place(), weekly) << c.item << ": (Repeat's left edge, the type's width)";
    }
}

// Tab leaves a date or time field in one press and Shift+Tab comes back to it;
// Left and Right move between its parts.
TEST_F(SettingsPanelTest, ScheduleDateAndTimeFieldsAreOneTabStopEach)
{
    auto* panel = new TWidgetScheduler(&host);
    host.show();
    // Repeat is checked first so that the repeat group, disabled by default, is enabled while the
    // fields are walked.
    click(child<QCheckBox>(panel, "ckbrepeat"));
    for (const char* name : {"dtpdate", "dtptime", "dtpuntil"}) {
        SCOPED_TRACE(name);
        auto* field = child<QDateTimeEdit>(panel, name);
        // An ASSERT failure here ends the whole test, not just this field.
        ASSERT_TRUE(tab_into(field));
        const QDateTimeEdit::Section first = field->currentSection();
        // Five Right presses must move away from the first section, which shows that arrows move
        // between the field's parts.
        for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Right);
        EXPECT_NE(field->currentSection(), first);
        // A single Tab must leave the field, so its sections are not separate tab stops.
        QTest::keyClick(field, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        EXPECT_NE(next, field);
        // Shift+Backtab from whatever took focus must return to this field.
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

TEST_F(SettingsPanelTest, ScheduleFromTheControls)
{
    auto* panel = new TWidgetScheduler(&host);
    host.show();
    // The default date is today, so the expected date is computed when the test runs. The time
    // depends on the clock, so only its hh:mm:ss length of 8 is checked.
    const QDate today = QDate::currentDate();
    std::string xml = panel->SaveSchedule();
    // Weekly, the default type, saves as 2.
    EXPECT_EQ(element(xml, "type"), "2");
    EXPECT_EQ(element(xml, "date"), today.toString("yyyy-MM-dd").toStdString());
    EXPECT_EQ(element(xml, "time").size(), 8u);
    EXPECT_EQ(element(xml, "weekdays"), "2345671");
    // Empty month and day lists save as a lone comma; selected entries are comma-wrapped, as ",1,"
    // for January shows further down.
    EXPECT_EQ(element(xml, "months"), ",");
    EXPECT_EQ(element(xml, "monthdays"), ",");
    EXPECT_EQ(element(xml, "delay"), "1");
    EXPECT_EQ(element(xml, "until"), "23:59:59");

    auto* type = child<QComboBox>(panel, "cmbtype");
    type->setCurrentIndex(kItemMonthly);
    // Validation returns the first problem as text, checking months before month days, and returns
    // nullopt when nothing is wrong.
    EXPECT_EQ(panel->ValidateSchedule(), "Please select a month.");
    click(child<QCheckBox>(panel, "ckbjan"));
    EXPECT_EQ(panel->ValidateSchedule(), "Please select a month day.");
    // Item 31 is the 32nd entry, "The last day", and it saves as 32.
    child<QListWidget>(panel, "lstmonthdays")->item(31)->setCheckState(Qt::Checked);
    EXPECT_EQ(child<QListWidget>(panel, "lstmonthdays")->item(31)->text(), "The last day");
    EXPECT_EQ(panel->ValidateSchedule(), std::nullopt);
    xml = panel->SaveSchedule();
    EXPECT_EQ(element(xml, "type"), "4");
    EXPECT_EQ(element(xml, "months"), ",1,");
    EXPECT_EQ(element(xml, "monthdays"), ",32,");

    click(child<QCheckBox>(panel, "ckbrepeat"));
    EXPECT_TRUE(child<QGroupBox>(panel, "grprepeat")->isEnabled());
    // "1o" fails the repeat group's minute check while the group is enabled.
    retype(child<QLineEdit>(panel, "edtevery"), "1o");
    EXPECT_EQ(panel->ValidateSchedule(), "Please input a valid minute number for repeat schedule. ");
    click(child<QCheckBox>(panel, "ckbrepeat"));
    // Hidden, but the service would not read it: refused all the same.
    EXPECT_EQ(panel->ValidateSchedule(), "Failed to PraseSchedule schedule , error='1o' is not a valid integer value");
    // SaveSchedule does no validation and writes the invalid text as it stands.
    EXPECT_EQ(element(panel->SaveSchedule(), "every"), "1o");
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(SettingsPanelTest, ScheduleLoadsWhatWasSaved)
{
    // Two stored documents that must round-trip byte for byte, including the declaration and the
    // CRLF line ends. They cover a negative delay, empty weekdays, a non-numeric every value and
    // both pause flags.
    const char* stored[] = {
        "<?xml "
        "version=\"1.0\"?>\r\n<schedule><type>0</type><date>2027-02-03</date><time>04:05:06</time><delay>7</delay>"
        "<weekdays>71</weekdays><months>,</months><monthdays>,2,32,</monthdays><repeat>1</repeat><every>45</every>"
        "<until>21:00:00</until><pause>1</pause></schedule>\r\n",
        "<?xml "
        "version=\"1.0\"?>\r\n<schedule><type>3</type><date>2026-12-31</date><time>23:59:58</time><delay>-2</delay>"
        "<weekdays></weekdays><months>,1,12,</months><monthdays>,</monthdays><repeat>0</repeat><every>x</every>"
        "<until>00:00:01</until><pause>0</pause></schedule>\r\n",
    };
    for (const char* text : stored) {
        TWidgetScheduler panel(&host);
        EXPECT_TRUE(panel.LoadSchedule(text));
        // Exact equality requires the save to emit the same element order, declaration and line
        // ends that were loaded.
        EXPECT_EQ(panel.SaveSchedule(), text);
    }
    EXPECT_EQ(dialogs.count(), 0u);

    TWidgetScheduler panel(&host);
    // Type 9 is out of range and the document lacks most elements; the load falls back to defaults
    // for them while the given date is applied.
    panel.LoadSchedule("<schedule><type>9</type><date>2026-01-05</date><time>06:00:00</time></schedule>");
    EXPECT_EQ(panel.GetScheduleType(), 2);
    EXPECT_EQ(child<QDateEdit>(&panel, "dtpdate")->date(), QDate(2026, 1, 5));
    EXPECT_TRUE(child<QCheckBox>(&panel, "ckbsunday")->isChecked());  // the default "10" holds a 1
    EXPECT_FALSE(child<QCheckBox>(&panel, "ckbmonday")->isChecked());
}

TEST_F(SettingsPanelTest, ScheduleLoadFailuresAreShown)
{
    TWidgetScheduler panel(&host);
    // The baseline is a daily schedule; its saved text is the reference for the failed loads at
    // the end.
    panel.LoadSchedule("<schedule><type>1</type><date>2026-01-05</date><time>06:00:00</time></schedule>");
    const std::string before = panel.SaveSchedule();

    // An unreadable date shows one dialog, yet the load still returns true: the date keeps its
    // earlier value and the time is applied.
    EXPECT_TRUE(panel.LoadSchedule("<schedule><type>2</type><date>5.1.2026</date><time>07:30:00</time></schedule>"));
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Failed to convert string to a date : string=5.1.2026\r\n"
                                       "Please change the system format to yyyy/mm/dd and try it once again."});
    EXPECT_EQ(child<QDateEdit>(&panel, "dtpdate")->date(), QDate(2026, 1, 5));
    EXPECT_EQ(child<QTimeEdit>(&panel, "dtptime")->time(), QTime(7, 30, 0));

    // The baseline is restored and the dialogs cleared, so the count below covers only the next
    // two loads.
    panel.LoadSchedule(before);
    dialogs.clear();
    // A non-numeric type fails the load with one dialog.
    EXPECT_FALSE(panel.LoadSchedule("<schedule><type>daily</type></schedule>"));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{
                                   "The schedule of this job cannot be read : 'daily' is not a valid integer value"});
    // Truncated XML also fails and adds a second dialog. Neither failed load changes the controls,
    // so the save equals the baseline.
    EXPECT_FALSE(panel.LoadSchedule("<schedule><type>"));
    EXPECT_EQ(dialogs.count(), 2u);
    EXPECT_EQ(panel.SaveSchedule(), before);
}
