// What the imaging window tests share: settings files of their own, pictures written to files, the Imaging view
// with its panels in one window, and stand-ins for the user's answers.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

#include "imaging/dib.h"
#include "imaging/dib_doc.h"
#include "imaging/imaging_panels.h"
#include "imaging/imaging_view.h"
#include "services/testing/settings_sandbox.h"

namespace imagingtest {

// An 8-bit grey picture whose pixel (x, y) is (x * 3 + y * 5) & 0xFF.
std::unique_ptr<CDib> GreyPicture(int width, int height);
// A device image of the simulated imager's scene, width x height from (0, 0), as the decoder makes it.
std::shared_ptr<CDibDoc> DeviceDocument(int width, int height, const QString& bitmapFile);
// The picture's grey values, top row first.
std::vector<std::uint8_t> GreyBytes(const QImage& image);

// The Imaging view whose questions the test answers.
class TestView : public frmImagingView {
 public:
  using frmImagingView::frmImagingView;
  // Answers to file prompts, in order: a file name ("" for Cancel) and the filter index.
  std::deque<std::pair<QString, int>> fileAnswers;
  QStringList messages;
  QStringList lastFilters;
  int prints = 0;
  int previews = 0;

 protected:
  QString AskFileName(bool save, const QString& title, const QStringList& filters, int* filterIndex) override;
  void ShowMessage(const QString& text, const QString& title) override;
  bool RunPrint(CPrintOptions& printer, const QImage& picture, bool preview) override;
};

// The view docked between its two panels, as the main window shows them.
class ImagingWindow {
 public:
  ImagingWindow();
  ~ImagingWindow();
  [[nodiscard]] TestView& View() { return *m_view; }
  [[nodiscard]] const CImageSettings& Controls() const { return m_controls; }
  [[nodiscard]] QWidget& Frame() { return m_frame; }

 private:
  QWidget m_frame;
  std::unique_ptr<CImagingPanels> m_panels;
  CImageSettings m_controls;
  TestView* m_view = nullptr;
};

}  // namespace imagingtest
