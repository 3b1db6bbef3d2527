/*
 * Builds the pictures, device documents and window that the tests work on, and replaces the view's
 * dialogs with scripted ones. A test queues its answers in fileAnswers before it triggers an
 * action; AskFileName takes them from the front, and the other overrides record what was shown or
 * printed for the test to check. The window connects panels, controls and view in a fixed order,
 * because the view is constructed from the controls that the panels load.
 */
#include "imaging/imaging_window_test_support.h"

#include <QGridLayout>

#include <cstdlib>

#include "devicelink/strings/bitstring.h"
#include "imaging/image_processing.h"
#include "tests/devsim/imager_responder.h"

namespace imagingtest {

// Values wrap at 256: pixel (80, 10) is 240 + 50 = 290, stored as 34.
std::unique_ptr<CDib> GreyPicture(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF);
  auto dib = std::make_unique<CDib>();
  dib->CreateBWDibFromImageInMemory(pixels.data(), width, height, nullptr, false);
  return dib;
}

// The tag gives the edges as inclusive coordinates, hence the - 1: a 640 x 480 picture is tagged
// "0L639R0T479B5F".
std::shared_ptr<CDibDoc> DeviceDocument(int width, int height, const QString& bitmapFile) {
  const devsim::Bytes frame =
      devsim::TaggedFrame("IMGSHP", "0L" + std::to_string(width - 1) + "R0T" + std::to_string(height - 1) + "B5F",
                          devsim::ScenePicture(0, 0, width, height, 1));
  BITSTRING bits(0u, true);
  bits.Copy(reinterpret_cast<const char*>(frame.data()), static_cast<unsigned>(frame.size()));
  CImageProcessing processing;
  return std::shared_ptr<CDibDoc>(processing.OpenImageFromDevice(&bits, bitmapFile, 640, 480).release());
}

// Rows are copied one at a time because QImage pads each scan line to a multiple of four bytes. A
// picture 61 pixels wide has 64-byte lines, and copying the block whole would put three stray
// bytes after each row.
std::vector<std::uint8_t> GreyBytes(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(grey.width()) * static_cast<std::size_t>(grey.height()));
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    bytes.insert(bytes.end(), row, row + grey.width());
  }
  return bytes;
}

QString TestView::AskFileName(bool /*save*/, const QString& /*title*/, const QStringList& filters, int* filterIndex) {
  lastFilters = filters;
  // An empty queue acts as Cancel and leaves *filterIndex untouched; the filters offered have been
  // recorded by then.
  if (fileAnswers.empty()) return {};
  const auto [file, index] = fileAnswers.front();
  fileAnswers.pop_front();
  if (filterIndex != nullptr) *filterIndex = index;
  return file;
}

void TestView::ShowMessage(const QString& text, const QString& /*title*/) {
  messages << text;
}

bool TestView::RunPrint(CPrintOptions& /*printer*/, const QImage& picture, bool preview) {
  // A null picture is refused before either counter moves.
  if (picture.isNull()) return false;
  ++(preview ? previews : prints);
  return true;
}

ImagingWindow::ImagingWindow() {
  m_panels = std::make_unique<CImagingPanels>();
  m_controls = m_panels->LoadControls();
  auto* layout = new QGridLayout(&m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  m_view = new TestView(m_controls, &m_frame);
  layout->addWidget(m_view, 0, 0);
  layout->addWidget(m_panels->ActionPanel(), 0, 1);
  layout->addWidget(m_panels->SettingsPanel(), 1, 0, 1, 2);
  // Forwarding needs the view to exist, so it comes after the view is built and placed.
  m_panels->ForwardTo(m_view);
  m_frame.resize(900, 720);
}

ImagingWindow::~ImagingWindow() {
  // The view goes first: its disposal still reads the panels' controls.
  delete m_view;
}

}  // namespace imagingtest
