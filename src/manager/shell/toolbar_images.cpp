/*
 * Maps toolbar image indexes to the current application style's standard icons.
 */
#include "manager/shell/toolbar_images.h"

#include <QApplication>
#include <QStyle>

QIcon toolbar_image(int index)
{
    // Any index without a case, including those between the named ones, gets the plain file icon.
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    switch (index) {
    case kImageDelete: pixmap = QStyle::SP_TrashIcon; break;
    case kImageRefresh: pixmap = QStyle::SP_BrowserReload; break;
    case kImageClear: pixmap = QStyle::SP_DialogResetButton; break;
    case kImageSettings: pixmap = QStyle::SP_FileDialogDetailedView; break;
    case kImageToggle: pixmap = QStyle::SP_DialogApplyButton; break;
    case kImageRename: pixmap = QStyle::SP_FileLinkIcon; break;
    case kImageToGzip: pixmap = QStyle::SP_DialogSaveButton; break;
    case kImageToSql: pixmap = QStyle::SP_FileDialogContentsView; break;
    default: break;
    }
    return QApplication::style()->standardIcon(pixmap);
}
