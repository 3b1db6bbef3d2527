/*
 * Sorts the device link's reports and data by the module shown and by transfer or data type, and
 * passes them to the main window's sink. Each call arrives on the worker thread, reads the module
 * there, and sends its window work through OnUi, or through Ask when it needs an answer back.
 * Received bytes go from ProcessReceivedData to the text or image path, and images are decoded on
 * the calling thread before a window gets them. The auto-baud reports share m_autoBaud: the begin
 * event fills it, and the later events need it to place the bar and to put it back.
 */
#include "shell/application_event_handler.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <memory>
#include <stdexcept>

#include "devicelink/handler/transfer_codes.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/message_format.h"
#include "services/ui_invoker.h"
#include "shell/application_event_sink.h"

namespace {

// These match the numbers CurrentModule() and CurrentImageMode() return. Module 2 has no constant
// because no report or data is passed on to it.
constexpr int SCAN_VIEW = 1;
constexpr int IMAGING_VIEW = 3;
constexpr int DOWNLOAD_VIEW = 4;
constexpr int PROCESSED_MODE = 2;
constexpr int PREVIEW_MODE = 3;
constexpr int SNAPSHOT_MODE = 4;
constexpr int BASELINE_MODE = 1;

// Stands in when the constructor gets an empty function. Like a trigger passed in, it is called
// directly on the thread that delivered the text, not through OnUi.
void DefaultTrigger(int value) {
  FacadeDeviceLink::Instance().PassTriggerEvent(value);
}

// "Preferences\PromptBeforeImageUpdate": a missing value or one that is no number counts as 1.
int PromptBeforeImageUpdate() {
  // Callers prompt only when the result is exactly 1, so " 0 " (trimmed to 0) and 2 both turn the
  // prompt off, while "x" leaves it on.
  const auto text = CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\PromptBeforeImageUpdate"));
  if (!text) return 1;
  bool ok = false;
  const int value = text->trimmed().toInt(&ok);
  return ok ? value : 1;
}

}  // namespace

// Sink and invoker are held by reference, so both must outlive the handler.
ApplicationEventHandler::ApplicationEventHandler(ApplicationEventSink& sink, UiInvoker& invoker,
                                                 std::function<void(int)> trigger)
    : m_sink(sink), m_invoker(invoker), m_trigger(trigger ? std::move(trigger) : DefaultTrigger) {}

bool ApplicationEventHandler::OnUi(std::function<void()> work) {
  return m_invoker.Run(std::move(work));
}

template <typename T>
T ApplicationEventHandler::Ask(std::function<T()> question, T otherwise) {
  // The answer lives in shared storage: should the wait be given up, the question may still run later.
  auto answer = std::make_shared<T>(otherwise);
  // When the work did not run, the shared answer is left unread, since a late question could still
  // be writing to it.
  if (!OnUi([answer, question = std::move(question)] { *answer = question(); })) return otherwise;
  return *answer;
}

// The return value is 1 unless the Download window answers something else. An exception is shown
// to the user but does not change the 1, unlike in ProcessReceivedData, where it gives 0.
int ApplicationEventHandler::UpdateProgress(int f_iTransferType, int f_iEventType,
                                            int f_iNumberOfBytesSentSinceLastUpdate, int f_iTotalBytesTransmitted,
                                            int f_iTotalBytesToBeSent) {
  int result = 1;
  try {
    // Read once, so that a module change during the call cannot mix two branches.
    const int module = m_sink.CurrentModule();
    if (module == SCAN_VIEW && f_iTransferType == TRANSFER_IMAGE_SHIPPING) {
      if (f_iEventType == EVENT_TRANSFER_BEGINS || f_iEventType == EVENT_PROGRESS ||
          f_iEventType == EVENT_TRANSFER_ENDS) {
        ApplicationEventSink* sink = &m_sink;
        OnUi([sink, f_iEventType, f_iTotalBytesTransmitted, f_iTotalBytesToBeSent] {
          sink->ShipImageProgress(f_iEventType, f_iTotalBytesTransmitted, f_iTotalBytesToBeSent);
        });
      }
    } else if (module == IMAGING_VIEW && f_iTransferType == TRANSFER_SNAPSHOT) {
      if (f_iEventType == EVENT_TRANSFER_BEGINS) {
        ApplicationEventSink* sink = &m_sink;
        OnUi([sink] { sink->ChangeCursorToWait(); });
      }
    } else if ((module == DOWNLOAD_VIEW || module == IMAGING_VIEW) && f_iTransferType == TRANSFER_APPLICATION_CODE) {
      ApplicationEventSink* sink = &m_sink;
      const std::optional<int> answer = Ask<std::optional<int>>(
          [sink, f_iEventType, f_iNumberOfBytesSentSinceLastUpdate, f_iTotalBytesTransmitted, f_iTotalBytesToBeSent] {
            // The window is given a fixed 1 as transfer type, not f_iTransferType.
            return sink->DownloadReportProgress(1, f_iEventType, f_iNumberOfBytesSentSinceLastUpdate,
                                                f_iTotalBytesTransmitted, f_iTotalBytesToBeSent);
          },
          std::nullopt);
      // No answer means that the window does not exist or the program is shutting down; both leave
      // the result at 1.
      if (answer) result = *answer;
    }
  } catch (const std::exception& e) {
    const QString message = QString::fromLocal8Bit(e.what());
    ApplicationEventSink* sink = &m_sink;
    OnUi([sink, message] { sink->ShowCallbackFailure(message); });
  }
  return result;
}

int ApplicationEventHandler::UpdateProgressWithParametersArray(int f_iTransferType, int f_iEventType,
                                                               int f_iNumberOfBytesSentSinceLastUpdate,
                                                               int f_iTotalBytesTransmitted, int f_iTotalBytesToBeSent,
                                                               char16_t*, bool, void**, int) {
  if (f_iTransferType != TRANSFER_BAUD_RATE_DETECTION) return 1;
  // For this transfer type the "bytes since last update" argument carries the baud rate being
  // tried, and the two totals carry the attempt number and the number of attempts.
  AutoBaudProgress(f_iEventType, f_iNumberOfBytesSentSinceLastUpdate, f_iTotalBytesTransmitted, f_iTotalBytesToBeSent);
  // A connection the user has cancelled tries no further rate.
  ApplicationEventSink* sink = &m_sink;
  // Asked after every event, even one that moved nothing, so a cancel takes effect at the next
  // report. Without a dialog the search goes on.
  const bool cancelled = Ask<bool>(
      [sink] {
        const ConnectionProgressAccess* bar = sink->ConnectionProgress();
        return bar != nullptr && bar->IsCancelled();
      },
      false);
  return cancelled ? 0 : 1;
}

// Expects EVENT_TRANSFER_BEGINS first: it saves the bar's range and step and sets the start value
// that the other events add to or restore from. Without a dialog nothing happens, and without a
// bar only the texts are updated.
void ApplicationEventHandler::AutoBaudProgress(int eventType, int rate, int position, int total) {
  ApplicationEventSink* sink = &m_sink;
  AutoBaudPhase& phase = m_autoBaud;
  OnUi([sink, &phase, eventType, rate, position, total] {
    ConnectionProgressAccess* bar = sink->ConnectionProgress();
    if (bar == nullptr) return;
    switch (eventType) {
      case EVENT_TRANSFER_BEGINS:
        if (bar->HasBar()) {
          phase.previousMinimum = bar->Minimum();
          phase.previousMaximum = bar->Maximum();
          phase.previousStep = bar->Step();
          // The phase starts where the bar stands, in units of attempts; a bar without a range stands at 0.
          const int range = phase.previousMaximum - phase.previousMinimum;
          phase.initialValue = range != 0 ? (bar->Value() / range) * total : 0;
          // The range goes first because a bar may clamp its value to the range it has. With a
          // start of 0 and 9 attempts the bar runs from 0 to 9; setting 0 while the old range was
          // 50 to 50 would have left it at 50.
          bar->SetRange(phase.initialValue, phase.initialValue + total);
          bar->SetValue(phase.initialValue);
        }
        break;
      case EVENT_TRANSFER_ENDS:
        if (bar->HasBar()) {
          // One step of the full length fills the phase whatever attempt it ended on: from 3 of 9
          // the step leads to 12, which a clamping bar holds at 9. It must come before the old
          // range returns, or 12 of 200 would be shown.
          bar->SetStep(total);
          bar->PerformStep();
          bar->SetRange(phase.previousMinimum, phase.previousMaximum);
          bar->SetStep(phase.previousStep);
        }
        break;
      case EVENT_PROGRESS:
        // A report with rate 0 names no attempt, so text and position stay as they are.
        if (rate != 0) {
          const QString text =
              FormatMessageText(QStringLiteral("Checking Port {0} at {1:D} Baud"), {sink->DevicePortName(), rate});
          // Index 3 is the fourth step line. A dialog with fewer lines shows the attempt only as
          // activity text.
          if (bar->StepLineCount() > 3) {
            bar->SetStepText(3, text);
            bar->HighlightStep(3);
          }
          bar->SetActivity(text);
          if (bar->HasBar()) bar->SetValue(phase.initialValue + position);
        }
        break;
      case EVENT_ACTIVITY_BEGINS:
        if (bar->HasBar()) bar->SetValue(phase.initialValue + position);
        break;
      default:
        break;
    }
  });
}

int ApplicationEventHandler::UpdateProgressWithoutTransferType(unsigned, unsigned) {
  return 1;
}

// Null or empty data and unknown data types are skipped and still return 1. The bytes are copied
// before use, so queued window work does not depend on the caller's buffer.
int ApplicationEventHandler::ProcessReceivedData(int f_iDataType, void* f_pReceivedData, int f_iSizeOfReceivedData) {
  int result = 1;
  try {
    if (f_pReceivedData != nullptr && f_iSizeOfReceivedData > 0) {
      // The whole block, zero bytes included: the length says where it ends.
      const QByteArray bytes(static_cast<const char*>(f_pReceivedData), f_iSizeOfReceivedData);
      if (f_iDataType == RECEIVED_DATA_TEXT) {
        ProcessText(bytes);
      } else if (f_iDataType == RECEIVED_DATA_IMAGE_MESSAGE) {
        ProcessImage(bytes);
      }
    }
  } catch (const std::exception& e) {
    const QString message = QString::fromLocal8Bit(e.what());
    ApplicationEventSink* sink = &m_sink;
    OnUi([sink, message] { sink->ShowCallbackFailure(message); });
    result = 0;
  }
  ApplicationEventSink* sink = &m_sink;
  // Placed after the try block so that it also runs when the data was ignored or a window failed.
  OnUi([sink] { sink->SetCTSStatus(); });
  return result;
}

// Modules 2 and 4 drop the text. In Imaging the bytes are only searched for the marker: a block
// fires one trigger however often it contains TRGEVT, and each block is searched by itself.
void ApplicationEventHandler::ProcessText(const QByteArray& bytes) {
  const int module = m_sink.CurrentModule();
  if (module == SCAN_VIEW) {
    // Device text is 8-bit.
    const QString text = QString::fromLatin1(bytes);
    ApplicationEventSink* sink = &m_sink;
    OnUi([sink, text] { sink->AppendScanData(text); });
  } else if (module == IMAGING_VIEW) {
    if (bytes.contains("TRGEVT")) m_trigger(1);
  }
}

void ApplicationEventHandler::ProcessImage(const QByteArray& bytes) {
  const int module = m_sink.CurrentModule();
  if (module == SCAN_VIEW) {
    ProcessScanImage(bytes);
  } else if (module == IMAGING_VIEW) {
    ProcessImagingImage(bytes);
  }
}

// Order matters here: the temporary file is registered for deletion before Decode writes it, so it
// is cleaned up even when no image comes out, and the window is created before the delay and the
// decoding.
void ApplicationEventHandler::ProcessScanImage(const QByteArray& bytes) {
  ApplicationEventSink* sink = &m_sink;
  DeviceImageSink* images = Ask<DeviceImageSink*>([sink] { return sink->Images(); }, nullptr);
  if (images == nullptr) return;
  const QString tempName = Ask<QString>(
      [sink, images] {
        QString name = sink->NewTemporaryFileName();
        if (!name.isEmpty()) images->RegisterTemporaryFile(name);
        return name;
      },
      QString());
  // The fallback is true so that a program shutting down does not go on to create a window.
  if (!Ask<bool>([images] { return images->ScanImageWindowExists(); }, true)) {
    OnUi([images] { images->CreateFormOnSameThread(); });
  }
  // Sleeping here holds up the device worker, while the windows stay responsive.
  if (const int delay = m_sink.ImageDelayMs(); delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
  std::shared_ptr<DecodedDeviceImage> image = images->Decode(bytes, tempName);
  if (!image) return;
  // The lambda holds a share of the image, which keeps it alive until the window has taken it. The
  // closing CreateFormOnSameThread brings the window up.
  OnUi([images, image, tempName] {
    images->ShowInScanImageWindow(image, tempName);
    images->CreateFormOnSameThread();
  });
}

void ApplicationEventHandler::ProcessImagingImage(const QByteArray& bytes) {
  ApplicationEventSink* sink = &m_sink;
  DeviceImageSink* images = Ask<DeviceImageSink*>([sink] { return sink->Images(); }, nullptr);
  if (images == nullptr) return;
  const QString tempName = Ask<QString>([sink] { return sink->NewTemporaryFileName(); }, QString());
  const int prompt = PromptBeforeImageUpdate();
  if (const int delay = m_sink.ImageDelayMs(); delay > 0) QThread::msleep(static_cast<unsigned long>(delay));
  std::shared_ptr<DecodedDeviceImage> image = images->Decode(bytes, tempName);
  // Mode and preview state are read after the delay and the decoding, so they are those in force
  // when the image is ready. The window work gets copies and decides on one fixed set of values.
  const int mode = m_sink.CurrentImageMode();
  const bool preview = m_sink.IsPreviewModeActive();
  if (image) {
    if (mode != PROCESSED_MODE) {
      OnUi([sink, images, image, tempName, mode, prompt, preview] {
        // The prompt has to come before ShowBaselineImage replaces the unsaved picture. All three
        // conditions must hold, so in preview mode the user is not asked.
        if (images->ImagingViewNeedsSavePrompt() && prompt == 1 && !preview) images->PromptToSaveImagingView();
        if (mode == SNAPSHOT_MODE) {
          images->SetImagingViewCaption(QStringLiteral("Imaging - Snapshot"));
        } else if (mode == PREVIEW_MODE) {
          images->SetImagingViewCaption(QStringLiteral("Imaging - Preview"));
        } else if (mode == BASELINE_MODE) {
          images->SetImagingViewCaption(QStringLiteral("Imaging - Baseline"));
        }
        images->ShowBaselineImage(image, tempName);
        sink->ChangeMouseCursorToDefault();
      });
    } else {
      // The caption is set only on a window created here; an existing one keeps its own. The save
      // prompt again precedes the new image.
      OnUi([images, image, tempName, prompt, preview] {
        if (!images->ProcessedWindowExists()) {
          images->CreateFormOnSameThread();
          images->SetProcessedWindowCaption(QStringLiteral("Imaging - Processed"));
        }
        if (images->ProcessedWindowNeedsSavePrompt() && prompt == 1 && !preview) images->PromptToSaveProcessedWindow();
        images->ShowInProcessedWindow(image, tempName);
        images->CreateFormOnSameThread();
      });
    }
  }
  // Runs even when Decode gave null, so the wait cursor set when a snapshot begins goes away and
  // the temporary file is still registered.
  OnUi([sink, images, tempName] {
    sink->ChangeMouseCursorToDefault();
    if (!tempName.isEmpty()) images->RegisterTemporaryFile(tempName);
  });
}
