// Halvora: the manager. One instance per user; a second start ends at once,
// with no window and no message.
#include <exception>

#include "catalog/catalog_error_sink.h"
#include "manager/base/manager_catalog.h"
#include "manager/base/manager_texts.h"
#include "manager/shell/fmain.h"
#include "manager/shell/manager_pages.h"
#include "platform/data_folder.h"
#include "platform/qt/combo_box_names.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/guarded_application.h"
#include "platform/qt/object_name_describer.h"
#include "platform/signal_pipe.h"
#include "platform/single_instance.h"

int main(int argc, char** argv)
{
    restrict_new_files_to_group();
    // Held until the process ends; never inherited by the agents it starts.
    const TSingleInstance instance(mtext::kAppTitle);
    if (instance.state() == TSingleInstance::State::HeldElsewhere) return 0;
    ignore_broken_pipe_signal();

    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(mtext::kAppTitle);
    install_object_name_describer(app);
    install_combo_box_names();
    set_catalog_error_sink([](const std::string& text) { show_message(QString::fromStdString(text)); });
    register_manager_pages();
    try {
        const TManagerCatalog catalog;
        Tfmain window;
        // The program ends with its main window, also while a conversion window
        // is open: the pages then stop their conversions and wait for them. Not
        // quit(), which first asks every other window to close.
        QObject::connect(
            &window, &Tfmain::closed, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        window.show();
        app.exec();
    } catch (const std::exception& e) {
        TGuardedApplication::ShowException(e.what());
    } catch (...) {
        TGuardedApplication::ShowException(nullptr);
    }
    set_catalog_error_sink({});
    return 0;
}
