#pragma once
// The "Backup Name Rules" group of the backup and synchronisation editors: the
// default file name pattern or a custom one (`namerule`, see name_rule_form).
#include <QGroupBox>
#include <string>

class QLineEdit;
class QRadioButton;

class TWidgetNameRule : public QGroupBox {
    Q_OBJECT

public:
    explicit TWidgetNameRule(QWidget* owner);

    void LoadNameRule(const std::string& text);
    std::string SaveNameRule() const;
    // The custom pattern can be typed only while "Custom" is chosen.
    void UpdateNameRuleEdit();

private:
    QRadioButton* default_ = nullptr;  // rbdefault
    QRadioButton* custom_ = nullptr;   // rbcustom
    QLineEdit* pattern_ = nullptr;     // edtnamerule
};
