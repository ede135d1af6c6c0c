#pragma once
// Qt does not publish object names over the accessibility bus, so assistive
// tools and outside test drivers could not find a control by its name. This
// application-wide filter copies each shown widget's object name (and those of
// its children) into an empty accessible description. The accessible name is
// left alone: on Linux it replaces the label a screen reader speaks.
#include <QObject>

class QApplication;
class QWidget;

class TObjectNameDescriber : public QObject {
public:
    explicit TObjectNameDescriber(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    static void Describe(QWidget* widget);
};

// Installs one describer owned by the application.
void install_object_name_describer(QApplication& app);
