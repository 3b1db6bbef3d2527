// VantorDevice: the firmware choice, the application download through the device link and its dialog.
#include <QDir>
#include <QFile>

#include "devicelink/handler/transfer_codes.h"
#include "model/device_link.h"
#include "model/firmware_prompts.h"
#include "model/progress_reporter.h"
#include "model/vantor_device.h"

namespace {
// No application image comes near this; a larger file is refused before it is read.
constexpr qint64 kMaxImageSize = 64LL * 1024 * 1024;
// Steps are numbered from 0, so the valid indexes for SetStepText and HighlightItem are 0 to 4.
constexpr int kDialogSteps = 5;
constexpr int kPowerStep = 4;
}  // namespace

// False with an empty text means that no file was chosen or no chooser is set. `file` changes only
// on success, while reconnectNeeded is true in either case.
bool VantorDevice::SelectFirmWareFile(QString& resultText, QString& file, int, bool& reconnectNeeded, bool, bool) {
  reconnectNeeded = true;
  resultText.clear();
  // The device's own chooser wins over the installed one. The shared pointer keeps it alive while
  // the dialog is open.
  const std::shared_ptr<OpenFileChooser> chooser =
      m_openFileDlg ? m_openFileDlg : FirmwarePrompts::Current().fileChooser;
  if (!chooser) return false;
  // The dialog may change the current folder; it is put back.
  const QString current = QDir::currentPath();
  const auto chosen =
      ChooseFirmwareFile(*chooser, GetStringLiteral(QStringLiteral("CONF_FILTER_BIN_ALL")), QDir::homePath());
  // Done before the result is looked at, so a cancelled dialog also leaves the folder as it was.
  QDir::setCurrent(current);
  if (!chosen) return false;
  file = *chosen;
  return true;
}

bool VantorDevice::FlashFirmWareFile(QString& resultText, const QString& file, int, bool waitForSecondAck,
                                     bool writeToFlash) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxImageSize) {
    resultText = GetStringLiteral(QStringLiteral("CONF_FLASH_FAILS")) + file +
                 GetStringLiteral(QStringLiteral("CONF_DEVICE_WRITE_MEM_RESULT2")) +
                 GetStringLiteral(QStringLiteral("CONF_FAIL_TO_FIND_FILE")) + file;
    return false;
  }
  const QByteArray image = in.readAll();
  // Set before the link is called, because ReportProgress puts this number into the dialog when
  // the transfer begins. The size limit keeps it within an int.
  m_FirmWareFileSize = static_cast<int>(image.size());
  return Link().WriteApplication(image, waitForSecondAck, writeToFlash, &resultText);
}

// The dialog exists from the begin event to the end event; in between, m_pDownloadPrgBar carries
// it from call to call. Events outside that span, and other transfer types, change nothing, and
// the answer is 1 on every path.
int VantorDevice::ReportProgress(int transferType, int eventType, int bytesSinceLast, int bytesSent, int bytesToSend) {
  if (transferType != TRANSFER_APPLICATION_CODE) return 1;
  if (eventType == EVENT_TRANSFER_BEGINS) {
    m_pDownloadPrgBar = ProgressReporter::Create(kDialogSteps);
    ProgressReporter& d = *m_pDownloadPrgBar;
    d.SetTitle(GetStringLiteral(QStringLiteral("CONF_WRITING_2_DEVICE")));
    d.SetStepText(0, GetStringLiteral(QStringLiteral("CONF_VERIFY_FIRM_INTEGRITY")));
    d.SetStepText(1, GetStringLiteral(QStringLiteral("CONF_VERIFY_COMPAT_CONN_DEVICE")));
    d.SetStepText(2, GetStringLiteral(QStringLiteral("CONF_WRITE_FIRMWARE_FILE")) + u'(' +
                         QString::number(m_FirmWareFileSize) + u')' + GetStringLiteral(QStringLiteral("CMN_BYTES")));
    d.SetStepText(3, GetStringLiteral(QStringLiteral("CONF_WAIT_TO_FLASH_FIRMWARE")));
    d.SetStepText(kPowerStep, QString());
    // The bar stands where the hidden fifth step is, one step done.
    d.SetStepVisible(kPowerStep, false);
    // Twenty steps of 10 fill the bar; the first is taken at once, so it starts at 10.
    d.SetRange(0, 200);
    d.SetStep(10);
    d.StepIt();
    d.Show();
    d.BringToFront();
    return 1;
  }
  if (!m_pDownloadPrgBar) return 1;
  ProgressReporter& d = *m_pDownloadPrgBar;
  switch (eventType) {
    case EVENT_SUB_PHASE_0:
      d.HighlightItem(0);
      break;
    case EVENT_SUB_PHASE_1:
      d.HighlightItem(1);
      break;
    case EVENT_SUB_PHASE_3:
      d.HighlightItem(3);
      break;
    case EVENT_SUB_PHASE_2:
      d.HighlightItem(2);
      d.StepIt();
      break;
    case EVENT_PROGRESS:
      // One step for each report that brings new bytes, however many, so the bar shows activity
      // and not the exact share sent.
      if (bytesSinceLast > 0) d.StepIt();
      // Without the check for a positive total, a report of 0 of 0 bytes would count as complete
      // and bring up the warning too early.
      if (bytesToSend > 0 && bytesSent >= bytesToSend) {
        // The device now writes its flash: the bar gives way to the warning.
        d.SetBarVisible(false);
        d.SetStepText(kPowerStep, GetStringLiteral(QStringLiteral("CONF_NOT_POWER_CYCLE")));
        d.SetStepBold(kPowerStep, true);
        d.SetStepVisible(kPowerStep, true);
        d.HighlightItem(3);
      }
      d.BringToFront();
      break;
    case EVENT_TRANSFER_ENDS:
      d.SetPos(200);
      d.Close();
      // With the pointer empty, late events stop at the null check above.
      m_pDownloadPrgBar.reset();
      break;
    default:
      // Events without a case of their own end here, and only while the dialog is open.
      if (const auto show = FirmwarePrompts::Current().showMessage)
        show(GetStringLiteral(QStringLiteral("CONF_FINISHED")));
      break;
  }
  return 1;
}
