#pragma once
// Qt does not publish object names over the accessibility bus, so outside test
// drivers could not find a control by its name. This application-wide filter
// copies each shown widget's object name (and those of its children) into an
// empty accessible description. A screen reader speaks the description after
// the name, so the copy is made only for drivers that ask for it with
// HALVORA_ACCESSIBLE_IDS=1. The accessible name is left alone: on Linux it
// replaces the label a screen reader speaks.
#include <QObject>

class QApplication;
class QWidget;

class TObjectNameDescriber : public QObject {
public:
    explicit TObjectNameDescriber(QObject* parent = nullptr) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    static void Describe(QWidget* widget);
};

// Installs one describer owned by the application when HALVORA_ACCESSIBLE_IDS=1
// is in the environment.
void install_object_name_describer(QApplication& app);
