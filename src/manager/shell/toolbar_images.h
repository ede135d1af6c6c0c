#pragma once
// The pictures of the main toolbar's image list by their index, drawn from the
// style's standard icons (the program ships no image files).
#include <QIcon>

enum TToolbarImage {
    kImageDelete = 3,
    kImageRefresh = 4,
    kImageClear = 10,
    kImageSettings = 11,
    kImageToggle = 14,
    kImageRename = 15,
    kImageToGzip = 16,
    kImageToSql = 17,
};

QIcon toolbar_image(int index);
