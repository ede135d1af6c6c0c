// The converter: one window that converts backup files of every form into plain SQL
// or gzip files. It has no catalogue, ini file, data folder, trace log or lock.
#include <exception>

#include "converter/converter_texts.h"
#include "converter/converter_window.h"
#include "platform/data_folder.h"
#include "platform/qt/combo_box_names.h"
#include "platform/qt/guarded_application.h"
#include "platform/qt/object_name_describer.h"

int main(int argc, char** argv)
{
    restrict_new_files_to_group();
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(ctext::kAppTitle);
    install_object_name_describer(app);
    install_combo_box_names();
    try {
        Tfmain window;
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        TGuardedApplication::ShowException(e.what());
    } catch (...) {
        TGuardedApplication::ShowException(nullptr);
    }
    return 1;
}
