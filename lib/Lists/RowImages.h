// The small images of list rows: image 0 is a yellow-orange warning
// triangle (an object's row that needs attention, such as a device out of
// reach), image 1 is fully transparent (keeps the texts of all rows aligned).
#pragma once

#include <wx/imaglist.h>

enum bxRowImage {
    bxROW_IMAGE_WARNING = 0,
    bxROW_IMAGE_NONE = 1,
};

// A new 16 x 16 image list with masks holding the images above, in order.
wxImageList* bxCreateRowImageList();
