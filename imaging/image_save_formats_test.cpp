// What a choice in an image save dialog saves.
#include "imaging/image_save_formats.h"

#include <gtest/gtest.h>

namespace {

using Dialog = CImageSaveFormats::Dialog;

// Pins the order as well as the texts, because Choose finds a format by position. A picture not
// from the device gets four filters, a device image seven, the three TIFF rows making the
// difference.
TEST(ImageSaveFormats, FiltersOfEachDialog) {
  EXPECT_EQ(CImageSaveFormats::Filters(Dialog::ImagingModule, false),
            (QStringList{"KIM File Format (*.KIM)", "JPEG File Interchange Format (*.JPG)", "Windows Bitmaps (*.BMP)",
                         "All Files (*.*)"}));
  const QStringList device = CImageSaveFormats::Filters(Dialog::ImagingModule, true);
  ASSERT_EQ(device.size(), 7);
  // Position 4 in the list is filter index 5 in the dialog, the one the first row of the next test
  // expects to give code 2.
  EXPECT_EQ(device[4], "Tagged Image File Format - Compressed Binary Image (*.TIF)");
  const QStringList window = CImageSaveFormats::Filters(Dialog::ImageWindow, true);
  ASSERT_EQ(window.size(), 7);
  EXPECT_EQ(window[0], "JPEG File Interchange Format (*.JPG)");
  EXPECT_EQ(window[5], "KIM File Format (*.KIM)");
}

// Each row is one call of Choose with a 1-based filter index. Together the rows cover an extension
// added, confirmed, overriding the filter, unknown and refused, and an index past the end.
TEST(ImageSaveFormats, TheFilterAndTheNameAgreeOnTheFormat) {
  struct Row {
    Dialog dialog;
    bool fromDevice;
    int index;
    const char* name;
    const char* path;  // null: refused
    // Not compared for a refused row, so the 0 there does not mean KIM.
    int format;
  } rows[] = {
      {Dialog::ImagingModule, true, 5, "scan", "scan.tif", 2},
      {Dialog::ImagingModule, true, 1, "scan", "scan.kim", 0},
      {Dialog::ImagingModule, false, 2, "/tmp/a.b/pic", "/tmp/a.b/pic.jpg", 6},  // a folder with a dot
      {Dialog::ImagingModule, false, 3, "pic.", "pic.bmp", 8},
      {Dialog::ImagingModule, false, 2, "pic.bmp", "pic.bmp", 8},  // the name names BMP
      {Dialog::ImagingModule, false, 2, "pic.JPEG", "pic.JPEG", 6},
      {Dialog::ImagingModule, false, 3, "pic.v2", "pic.v2", 8},  // no format in the name: the filter's
      // All Files is index 4 for a picture: the name decides, and a TIFF name cannot be taken.
      {Dialog::ImagingModule, false, 4, "pic.kim", "pic.kim", 0},
      {Dialog::ImagingModule, false, 4, "pic.tif", nullptr, 0},
      {Dialog::ImagingModule, false, 4, "pic", nullptr, 0},
      {Dialog::ImagingModule, false, 2, "pic.tif", nullptr, 0},
      {Dialog::ImagingModule, true, 7, "scan.tiff", "scan.tiff", 3},
      {Dialog::ImagingModule, false, 5, "pic", nullptr, 0},  // no such filter
      {Dialog::ImageWindow, true, 3, "scan", "scan.tif", 1},
      {Dialog::ImageWindow, true, 6, "scan", "scan.kim", 0},
      {Dialog::ImageWindow, true, 7, "scan.jpg", "scan.jpg", 6},
      {Dialog::ImageWindow, true, 1, "/tmp/", nullptr, 0},
  };
  for (const Row& r : rows) {
    const auto choice = CImageSaveFormats::Choose(r.dialog, r.fromDevice, r.index, QString::fromUtf8(r.name));
    if (r.path == nullptr) {
      EXPECT_FALSE(choice) << r.name << " " << r.index;
      continue;
    }
    // Leaves the test at once on an empty result, since the next lines dereference it. The name
    // and index in the message tell which row failed.
    ASSERT_TRUE(choice) << r.name << " " << r.index;
    EXPECT_EQ(choice->path, r.path);
    EXPECT_EQ(choice->format, r.format) << r.name;
  }
}

}  // namespace
