/*
 * Builds the name rule group: two radio buttons choose between the default pattern, which is shown
 * as a fixed label, and a custom pattern typed in a line edit, with two navy help lines below.
 * LoadNameRule hands the controls' current state to load_name_rule as a starting form and then
 * shows what comes back. SaveNameRule turns the controls back into text through save_name_rule.
 * UpdateNameRuleEdit has to run after any change of choice, so that the edit is enabled only while
 * Custom is checked.
 */
#include "manager/editors/widget_namerule.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "manager/base/manager_texts.h"
#include "manager/base/name_rule_form.h"

TWidgetNameRule::TWidgetNameRule(QWidget* owner) : QGroupBox(mtext::kNameRuleCaption, owner)
{
    setObjectName("widgetnamerule");
    // The starting choice and pattern come from a default-built form, so a new group opens with
    // the defaults the form carries.
    const TNameRuleForm form;
    default_ = new QRadioButton(mtext::kNameRuleDefault, this);
    default_->setObjectName("rbdefault");
    default_->setChecked(!form.custom);
    auto* pattern_label = new QLabel(mtext::kNameRuleDefaultPattern, this);
    pattern_label->setObjectName("lbldefaultrule");
    custom_ = new QRadioButton(mtext::kNameRuleCustom, this);
    custom_->setObjectName("rbcustom");
    pattern_ = new QLineEdit(QString::fromStdString(form.pattern), this);
    pattern_->setObjectName("edtnamerule");

    auto* layout = new QGridLayout(this);
    layout->addWidget(default_, 0, 0);
    layout->addWidget(pattern_label, 0, 1);
    layout->addWidget(custom_, 1, 0);
    layout->addWidget(pattern_, 1, 1);
    for (int i = 0; i < 2; ++i) {
        auto* help = new QLabel(mtext::kNameRuleHelp[i], this);
        help->setObjectName(QString("lblnamerulehelp%1").arg(i + 1));
        QPalette palette = help->palette();
        palette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));  // navy
        help->setPalette(palette);
        layout->addWidget(help, 2 + i, 0, 1, 2);
    }
    layout->setColumnStretch(1, 1);

    connect(default_, &QRadioButton::clicked, this, &TWidgetNameRule::UpdateNameRuleEdit);
    connect(custom_, &QRadioButton::clicked, this, &TWidgetNameRule::UpdateNameRuleEdit);
    // Without this first call the edit would start enabled whatever the default choice is, since a
    // new line edit is enabled.
    UpdateNameRuleEdit();
}

void TWidgetNameRule::UpdateNameRuleEdit() { pattern_->setEnabled(custom_->isChecked()); }

void TWidgetNameRule::LoadNameRule(const std::string& text)
{
    TNameRuleForm form;
    // The controls seed the form, so any field that load_name_rule does not set keeps what the
    // controls show.
    form.custom = custom_->isChecked();
    form.pattern = pattern_->text().toStdString();
    load_name_rule(text, form);
    (form.custom ? custom_ : default_)->setChecked(true);
    pattern_->setText(QString::fromStdString(form.pattern));
    UpdateNameRuleEdit();
}

std::string TWidgetNameRule::SaveNameRule() const
{
    TNameRuleForm form;
    // Custom is taken as any state in which Default is not checked.
    form.custom = !default_->isChecked();
    form.pattern = pattern_->text().toStdString();
    return save_name_rule(form);
}
