// What the Imaging view's end-to-end tests and its preview benchmark share: the callback object's imaging path in
// small (images decoded on the worker and handed to the view on the user-interface thread), and the facade opened on a
// simulated imager with the user-interface thread's pump hook installed.
#pragma once

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "devicelink/handler/event_handler.h"
#include "tests/e2e/facade_e2e_support.h"

class frmImagingView;

namespace imagingtest {

// Text with a trigger event fires the armed snapshot; an image is decoded on the worker and shown by the attached
// view through a blocking queued call, as the application's callback object does. Without a view the images are
// decoded and counted only.
class ViewFeeder : public XEventHandler {
 public:
  void Attach(frmImagingView* view);
  int UpdateProgress(int, int, int, int, int) override { return 1; }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int type, void* data, int size) override;
  // Images received and decoded, and the bytes of their messages.
  [[nodiscard]] int Images() const { return m_images.load(); }
  [[nodiscard]] std::uint64_t ImageBytes() const { return m_imageBytes.load(); }

 private:
  std::mutex m_mutex;
  QPointer<frmImagingView> m_view;
  std::atomic<int> m_images{0};
  std::atomic<std::uint64_t> m_imageBytes{0};
};

// Opens the facade's session on the device with the feeder as its data and progress handler, finds the device at its
// rate and installs a pump hook that serves the user-interface thread's events. Empty on success, else the step that
// failed.
std::string ConnectToImager(facade_e2e::Device& device, ViewFeeder& feeder);
// Switches preview off, closes the session, removes the pump hook and lets the facade go.
void DisconnectFromImager();

}  // namespace imagingtest
