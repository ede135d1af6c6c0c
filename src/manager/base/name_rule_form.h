#pragma once
// The name rule panel without its controls: the choice between the default and a
// custom pattern, read from and written to `namerule`.
#include <string>

struct TNameRuleForm {
    bool custom = false;
    std::string pattern;  // the custom edit, kept while "Default" is chosen
    TNameRuleForm();      // "Default", with the example pattern in the edit
};

// An empty text changes nothing; "0..." selects the default and keeps the edit.
void load_name_rule(const std::string& text, TNameRuleForm& form);
std::string save_name_rule(const TNameRuleForm& form);
