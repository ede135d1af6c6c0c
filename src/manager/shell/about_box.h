#pragma once
// The about box: the program's name with its version and the machine's memory.
#include <QDialog>

class QLabel;

// "Halvora ( v1.0.0 )": the name as the about box and the update page show it.
QString product_version_text();

class Tfabout : public QDialog {
    Q_OBJECT

public:
    explicit Tfabout(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lbMemory_;
};

// Shows the about box modally over `parent`.
void show_about_box(QWidget* parent);
