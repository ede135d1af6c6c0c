/*
 * Copies the name rule panel's choice and pattern to and from its stored text; the name_rule_*
 * helpers parse and format it.
 */
#include "manager/base/name_rule_form.h"

#include "catalog/settings_texts.h"
#include "manager/base/manager_texts.h"

TNameRuleForm::TNameRuleForm() : pattern(mtext::kNameRuleExample) {}

void load_name_rule(const std::string& text, TNameRuleForm& form)
{
    if (text.empty()) return;
    form.custom = name_rule_is_custom(text);
    // Only a custom text replaces the pattern, so the last custom edit survives a switch to the
    // default.
    if (form.custom) form.pattern = name_rule_pattern(text);
}

std::string save_name_rule(const TNameRuleForm& form) { return name_rule_text(form.custom, form.pattern); }
