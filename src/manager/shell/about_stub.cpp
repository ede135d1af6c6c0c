/*
 * Shows the program title and its file version in a plain information box over parent.
 */
#include "manager/shell/about_stub.h"

#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "platform/program_path.h"
#include "platform/qt/dialog_seam.h"

void about_box_stub(QWidget* parent)
{
    show_information(parent, QString("%1 %2").arg(mtext::kAppTitle,
                                                   QString::fromStdString(get_file_version_text(program_file_path()))));
}

void update_check_stub(QWidget*, bool) {}
