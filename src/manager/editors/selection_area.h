#pragma once
// The "tree or filter" area of the backup and synchronisation editors: the
// server's tree or the filter memo `mmfilter` in the stack `plselection`, shown
// as the radio buttons `rbtree` and `rbfilter` below it say.
#include <QObject>
#include <string>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QWidget;

class TSelectionArea : public QObject {
    Q_OBJECT

public:
    // `header` stands above the memo, which starts with `filters`; the tree is
    // chosen.
    TSelectionArea(QWidget* tree, QLabel* header, const char* filters, const char* by_tree, const char* by_filter,
                   QObject* parent);

    QStackedWidget* Area() const { return area_; }
    // The row of the two buttons, for the editor to place below the area.
    QHBoxLayout* TakeButtonRow();

    bool TreeMode() const;
    void SetTreeMode(bool tree);
    std::string Filters() const;
    void SetFilters(const std::string& filters);

signals:
    void ModeChanged();

private:
    void ShowMode();

    QStackedWidget* area_ = nullptr;
    QWidget* tree_ = nullptr;
    QWidget* plfilter_ = nullptr;
    QPlainTextEdit* mmfilter_ = nullptr;
    QRadioButton* rbtree_ = nullptr;
    QRadioButton* rbfilter_ = nullptr;
};
