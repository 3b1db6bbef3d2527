/*
 * Feeds device data to the Imaging view under test and brackets each test with a connect and a
 * disconnect. Data arrives through the handler that connecting registers: text may fire a trigger
 * event, while an image is decoded on the calling thread and then shown on the view's own thread.
 * The attached view is shared between threads under a mutex.
 */
#include "tests/e2e/imaging_view_feeder.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <memory>

#include "devicelink/handler/device_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/strings/bitstring.h"
#include "devicelink/winutil/win_util.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/imaging_view.h"
#include "services/application_settings.h"

namespace imagingtest {

void ViewFeeder::Attach(frmImagingView* view) {
  std::lock_guard lock(m_mutex);
  m_view = view;
}

int ViewFeeder::ProcessReceivedData(int type, void* data, int size) {
  if (type == 0) {
    if (std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)).find("TRGEVT") !=
        std::string::npos) {
      CDeviceHandler::m_pDeviceSession->OnTriggerEvent(1);
    }
    return 1;
  }
  if (type != 1) return 1;
  BITSTRING bits(0u, true);
  bits.Copy(static_cast<const char*>(data), static_cast<unsigned>(size));
  const QString file = CApplicationSettings::GetTemporaryFileName();
  CImageProcessing processing;
  std::shared_ptr<CDibDoc> document(processing.OpenImageFromDevice(&bits, file).release());
  // Both counters rise before display and even when decoding gave no document, so a test that
  // needs the picture on screen must also wait for the view's own frame count.
  m_imageBytes += static_cast<std::uint64_t>(size);
  ++m_images;
  std::lock_guard lock(m_mutex);
  if (m_view == nullptr || !document) {
    QFile::remove(file);
    return 1;
  }
  // The view is checked again when the queued call runs, since it may have been destroyed by then.
  QPointer<frmImagingView> view = m_view;
  QMetaObject::invokeMethod(
      m_view.data(),
      [view, document, file] {
        if (view) view->ShowBaselineImage(document, file);
        QFile::remove(file);
      },
      Qt::BlockingQueuedConnection);
  return 1;
}

std::string ConnectToImager(facade_e2e::Device& device, ViewFeeder& feeder) {
  ClearAbortFlag();
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  if (h->InitializeDeviceSession() != 1) return "InitializeDeviceSession";
  if (h->ReceivedDataHandler(&feeder) != 1) return "ReceivedDataHandler";
  if (h->ProgressUpdateHandler(&feeder) != 1) return "ProgressUpdateHandler";
  if (h->OpenReaderSession(nullptr, 0) != 1) return "OpenReaderSession";
  if (h->SetResponseTimeout(1500) != 1) return "SetResponseTimeout";
  if (h->SetByteTimeout(300) != 1) return "SetByteTimeout";
  if (h->CloseReaderSession() != 1) return "CloseReaderSession";
  SetPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  int openResult = -1, baud = 0;
  if (h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), device.Baud(), "8N1", &openResult, true, false,
                                            &baud) != 1) {
    return "OpenReaderSessionAndIdentifyDevice";
  }
  return {};
}

void DisconnectFromImager() {
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  if (h->IsSessionOpen()) {
    // Preview is stopped while the session is still open to carry the command.
    h->PreviewMode(false, 0, 0, 0);
    h->CloseReaderSession();
  }
  SetPumpHook({});
  CDeviceHandler::CloseInstance();
  ClearAbortFlag();
}

}  // namespace imagingtest
