// The progress dialog while the device worker runs a long request: the user-interface thread waits in the facade,
// which serves the application's event queue through the pump hook, so the dialog follows the transfer and Escape,
// pressed in another window of the program, cancels it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <vector>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/winutil/win_util.h"
#include "forms/config/form_configure_progress_bar.h"
#include "tests/devsim/firmware_test_image.h"
#include "tests/e2e/facade_e2e_support.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// The application's side of the download: every report moves the dialog on the user-interface thread, as the
// callback object does, and the answer tells the device link whether to go on.
class DialogProgressHandler : public XEventHandler {
 public:
  explicit DialogProgressHandler(FormConfigureProgressBar& dialog) : m_dialog(dialog) {}

  std::function<void(int position, int total)> onShown;  // runs on the user-interface thread after each move
  std::vector<int> shown;                                // bar values seen on the user-interface thread

  int UpdateProgress(int type, int event, int, int position, int total) override {
    if (type != TRANSFER_APPLICATION_CODE || event != EVENT_PROGRESS || total <= 0) return 1;
    QMetaObject::invokeMethod(
        &m_dialog,
        [&, position, total] {
          m_dialog.SetPos(static_cast<int>(200LL * position / total));
          shown.push_back(m_dialog.PrgBar()->value());
          if (onShown) onShown(position, total);
        },
        Qt::BlockingQueuedConnection);
    return IsAbortFlagSet() ? 0 : 1;
  }
  int UpdateProgressWithParametersArray(int, int, int, int, int, char16_t*, bool, void**, int) override { return 1; }
  int UpdateProgressWithoutTransferType(unsigned, unsigned) override { return 1; }
  int ProcessReceivedData(int, void*, int) override { return 1; }

 private:
  FormConfigureProgressBar& m_dialog;
};

// A key press queued like real input: handled at the next pump.
void PostKey(QWidget* target, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

// A window that keeps the keys it is given.
class KeyWindow : public QLineEdit {
 public:
  int escapes = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) ++escapes;
    QLineEdit::keyPressEvent(event);
  }
};

TEST(FormConfigureProgressBarE2E, FollowsALongDownloadAndEscapeCancelsIt) {
  ClearAbortFlag();
  FormConfigureProgressBar dialog(4);
  dialog.setWindowTitle(QStringLiteral("Downloading firmware..."));
  dialog.Item(2)->setText(QStringLiteral("Writing firmware file"));
  dialog.HighlightItem(2);
  KeyWindow mainWindow;  // where the keyboard focus is
  mainWindow.show();
  dialog.Show();

  DialogProgressHandler handler(dialog);
  CDeviceHandler* h = CDeviceHandler::GetInstance();
  ASSERT_EQ(h->InitializeDeviceSession(), 1);
  ASSERT_EQ(h->ProgressUpdateHandler(&handler), 1);
  SetPumpHook([] { QCoreApplication::processEvents(); });

  auto imager = std::make_shared<devsim::NewerImager>();
  facade_e2e::Device device(imager);
  ASSERT_EQ(h->OpenReaderSession(nullptr, 0), 1);
  ASSERT_EQ(h->SetByteTimeout(facade_e2e::kProbeByteTimeoutMs), 1);
  ASSERT_EQ(h->CloseReaderSession(), 1);
  int openResult = -1, baud = 0;
  ASSERT_EQ(h->OpenReaderSessionAndIdentifyDevice(true, device.path.c_str(), device.Baud(), "8N1", &openResult, true,
                                                  false, &baud),
            1);
  devsim::AppImageLayout layout;
  layout.deviceTypes = {5};
  layout.tags = {"CORDED"};
  layout.bodyBytes = 60000;
  const devsim::Bytes image = devsim::MakeApplicationImage(layout);
  devsim::FirmwareSetup setup;
  setup.expectedImage = image;
  imager->Firmware().Configure(setup);

  // Whole download: the bar moves forward on screen while the request is still running.
  bool grabbed = false;
  handler.onShown = [&](int position, int total) {
    if (!grabbed && 2 * position >= total) {
      grabbed = true;
      widgettest::GrabToPng(dialog, QStringLiteral("progress_during_download"));
    }
  };
  char text[TTAG_RESULT_TEXT_SIZE] = {};
  ASSERT_EQ(h->WriteVantorApplication(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()), text,
                                      false, true, true),
            1)
      << text;
  ASSERT_GE(handler.shown.size(), 3u);
  EXPECT_TRUE(std::is_sorted(handler.shown.begin(), handler.shown.end()));
  EXPECT_GT(handler.shown.back(), handler.shown.front());
  EXPECT_TRUE(grabbed);

  // Again, and the user presses Escape once the transfer is under way: the key is handled while the request runs
  // and the download stops.
  EXPECT_FALSE(dialog.IsCancelled());
  imager->Firmware().Configure(setup);
  handler.shown.clear();
  bool pressed = false;
  handler.onShown = [&](int position, int) {
    if (!pressed && position > 0) {
      pressed = true;
      PostKey(&mainWindow, Qt::Key_Escape);
    }
  };
  EXPECT_EQ(h->WriteVantorApplication(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()), text,
                                      false, true, true),
            0);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(dialog.IsCancelled());
  EXPECT_EQ(mainWindow.escapes, 1);  // the key still reached its window
  EXPECT_NE(imager->Firmware().Outcome().state, devsim::FirmwareOutcome::State::Stored);

  SetPumpHook({});
  EXPECT_EQ(h->CloseReaderSession(), 1);
  CDeviceHandler::CloseInstance();
  ClearAbortFlag();
}

}  // namespace
