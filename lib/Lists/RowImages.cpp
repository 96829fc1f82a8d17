/*
 * Builds the row image list from two pixel maps compiled into the program, so no image file is
 * needed at run time.
 */
#include "Lists/RowImages.h"

#include <wx/bitmap.h>

namespace {

// clang-format off
const char* const kWarningTriangle[] = {
    "16 16 4 1",
    "  c None",
    ". c #A05A00",
    "o c #FFB000",
    "# c #000000",
    "       ..       ",
    "      .oo.      ",
    "      .oo.      ",
    "     .oooo.     ",
    "     .o##o.     ",
    "    .oo##oo.    ",
    "    .oo##oo.    ",
    "   .ooo##ooo.   ",
    "   .ooo##ooo.   ",
    "  .oooo##oooo.  ",
    "  .oooooooooo.  ",
    " .ooooo##ooooo. ",
    " .ooooo##ooooo. ",
    ".oooooooooooooo.",
    "................",
    "                ",
};

// Its single colour is None, so all 16 x 16 pixels are masked out, yet the image takes as much
// room as the triangle.
const char* const kTransparent[] = {
    "16 16 1 1",
    "  c None",
    "                ", "                ", "                ", "                ",
    "                ", "                ", "                ", "                ",
    "                ", "                ", "                ", "                ",
    "                ", "                ", "                ", "                ",
};
// clang-format on

}  // namespace

// The list is allocated with new and not kept here, so the caller has to see to its deletion.
wxImageList* bxCreateRowImageList()
{
    auto* images = new wxImageList(16, 16, true);
    // Add numbers images from 0 in call order, which must match bxRowImage.
    images->Add(wxBitmap(kWarningTriangle));
    images->Add(wxBitmap(kTransparent));
    return images;
}
