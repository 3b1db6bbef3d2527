/*
 * Turns the requests of the windows and the device model into calls on the process-wide
 * CDeviceHandler, and gives refusing defaults for links that cannot do the windows' work. The
 * handler's integer codes become bools, optionals and Qt values on the way back. Menu exchanges
 * share one growing reply buffer, while the other calls keep their results in locals. Code that
 * works on the serial port directly first borrows it from the worker thread, so that two threads
 * do not read the same line, and it checks for a missing port before going on.
 */
#include "model/device_link.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "devicelink/handler/device_handler.h"
#include "devicelink/handler/transfer_codes.h"
#include "devicelink/protocol/ttag.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/session/device_session.h"
#include "devicelink/session/image_items.h"
#include "devicelink/strings/tstring.h"
#include "devicelink/winutil/win_util.h"
#include "model/boot_loader_port.h"

namespace {

// The first room given to an answer; a whole-table answer of the largest product is far below it.
constexpr int kFirstRoom = 64 * 1024;
// More rates than any port offers.
constexpr int kMaxBaudRates = 30;
// Room for each field of the firmware revision.
constexpr int kRevisionRoom = 100;

// The boot loader's line of a link that has none.
class NoBootLoaderPort final : public BootLoaderPort {
 public:
  // False tells a flash that there is no line to use. The remaining members give empty or refusing
  // answers, so a caller can hold this object without a null check.
  bool IsAvailable() override { return false; }
  bool Write(const QByteArray&) override { return false; }
  QByteArray Read(int, int) override { return {}; }
  void WaitAndPurgeInput(int) override {}
  QString PortName() override { return {}; }
  int BaudRate() override { return 0; }
  QList<int> AvailableBaudRates(const QString&) override { return {}; }
  bool Reopen(const QString&) override { return false; }
  std::optional<QByteArray> QueryMenu(const QByteArray&) override { return std::nullopt; }
  void DetermineDeviceType() override {}
};

// The facade's loan of the port, or nothing where the worker does not read it.
class FacadePortLoan final : public DeviceLink::PortLoan {
 public:
  // The loan starts with construction and ends when the object is destroyed, so its holder decides
  // how long the worker stays away. The virtual destructor of the base makes this work through a
  // PortLoan pointer.
  explicit FacadePortLoan(CDeviceHandler* handler) : m_loan(handler) {}

 private:
  CDeviceHandler::PortLoan m_loan;
};

}  // namespace

// --- what a link that cannot do the windows' work answers ----------------------------------------------------------

bool DeviceLink::SendCommand(CommandKind, const QByteArray&) {
  return false;
}

void DeviceLink::ShowControlCharacterNames(bool) {}

CCommunicationHandler* DeviceLink::Port() {
  return nullptr;
}

// 0 means refused; -1 is kept for a port that exists but has no RTS line.
int DeviceLink::SetRts(bool) {
  return 0;
}

QList<int> DeviceLink::AvailableBaudRates() {
  return {};
}

bool DeviceLink::WriteApplication(const QByteArray&, bool, bool, QString* result) {
  // Clearing the text keeps a caller from showing the account of an earlier write beside this
  // refusal.
  if (result != nullptr) result->clear();
  return false;
}

bool DeviceLink::IsSessionOpen() {
  return false;
}

bool DeviceLink::IsImager() {
  return false;
}

bool DeviceLink::Snapshot(int, int, int, int, int, int, bool) {
  return false;
}

bool DeviceLink::IsSnapshotArmed() {
  return false;
}

void DeviceLink::CancelSnapshot() {}

bool DeviceLink::SetPreview(bool, int, int, int) {
  return false;
}

bool DeviceLink::IsPreviewOn() {
  return false;
}

// A default QSize is -1 by -1, for which isEmpty() is true, so callers test for empty rather than
// for zero.
QSize DeviceLink::SensorSize(bool) {
  return {};
}

bool DeviceLink::ReadImagingItems(_tagIMAGE_ACQUISITION&, _tagIMAGE_TRANSFER&) {
  return false;
}

bool DeviceLink::WriteImagingItems(_tagIMAGE_ACQUISITION&, _tagIMAGE_TRANSFER&) {
  return false;
}

// NoPort rather than WriteFailed, because no transfer was begun and no progress was reported.
DeviceLink::StreamResult DeviceLink::SendImageStream(const QByteArray&, const QByteArray&) {
  return StreamResult::NoPort;
}

std::unique_ptr<BootLoaderPort> DeviceLink::OpenBootLoaderPort() {
  return std::make_unique<NoBootLoaderPort>();
}

bool DeviceLink::Is2D() {
  return false;
}

bool DeviceLink::IsVantor() {
  return false;
}

bool DeviceLink::AskIsImager() {
  return false;
}

// -1 is "no port"; 0 is not among the states, and 1 would claim that flow control is off.
int DeviceLink::CtsState() {
  return -1;
}

std::optional<DeviceLink::FirmwareRevision> DeviceLink::ReadFirmwareRevision() {
  return std::nullopt;
}

// The plain PortLoan holds nothing, but the pointer is not null, so callers can keep it in the
// same way as a real loan.
std::unique_ptr<DeviceLink::PortLoan> DeviceLink::LendPort() {
  return std::make_unique<PortLoan>();
}

void DeviceLink::PassTriggerEvent(int /*value*/) {}
void DeviceLink::OpenPortlessSession() {}

// *baudOut is left as it was here, so a caller that reads it after a refusal must have set it
// beforehand.
bool DeviceLink::OpenSession(const QString&, int, const QByteArray&, bool, bool, int*) {
  return false;
}

void DeviceLink::SetProgressReceiver(XEventHandler*) {}

void DeviceLink::SetReceivedDataReceiver(XEventHandler*) {}

std::optional<DeviceLink::LineSettings> DeviceLink::OpenPortLine() {
  return std::nullopt;
}

void DeviceLink::PurgePortInput(int) {}

bool DeviceLink::OnPortChange(PortChange, const QString&) {
  return false;
}

bool DeviceLink::IsBusy() {
  return false;
}

bool DeviceLink::IsPortLost() {
  return false;
}

// Nothing is closed, yet the caller still gets a name it can show or wait for.
QString DeviceLink::DropLostPort(const QString& fallback) {
  return fallback;
}

bool DeviceLink::RunDeviceAction(DeviceAction) {
  return false;
}

QSize DeviceLink::AskSensorSize() {
  return {};
}

// --- the facade -----------------------------------------------------------------------------------------------------

FacadeDeviceLink& FacadeDeviceLink::Instance() {
  // Built at the first call and shared by all callers. Its m_room is used without a lock, so two
  // threads must not run menu exchanges through it at once.
  static FacadeDeviceLink link;
  return link;
}

bool FacadeDeviceLink::OpenAndIdentify(const QString& port, int baud, const QByteArray& framing, int* baudOut) {
  const std::u16string wide = port.toStdU16String();
  int found = 0;
  const int result = CDeviceHandler::GetInstance()->OpenReaderSessionAndIdentifyDevice(
      true, wide.c_str(), baud, framing.constData(), nullptr, true, true, &found);
  // Success is exactly 1, and *baudOut keeps its old value otherwise. OpenSession differs in both
  // points: it accepts any non-zero result and writes the rate even after a failure.
  if (result != 1) return false;
  if (baudOut != nullptr) *baudOut = found;
  return true;
}

void FacadeDeviceLink::CloseReaderSession() {
  CDeviceHandler::GetInstance()->CloseReaderSession();
}

void FacadeDeviceLink::CloseDevice() {
  CDeviceHandler::GetInstance()->CloseDevice();
}

bool FacadeDeviceLink::IsDeviceConnected() {
  return CDeviceHandler::GetInstance()->IsDeviceConnected() == 1;
}

std::optional<QByteArray> FacadeDeviceLink::QueryMenu(const QByteArray& tag) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // A query only asks, so an answer too long for the room is asked for again with more room.
  for (int room = std::max<int>(static_cast<int>(m_room.size()), 256);; room *= 2) {
    // The buffer grows and is not shrunk here, so later exchanges start with the room an earlier
    // one needed. From an empty buffer, a 700-byte answer is cut at 256 and 512 and fits at 1024;
    // the next query begins at 1024.
    if (m_room.size() < room) m_room.resize(room);
    int length = 0;
    // A failed exchange ends the query at once; more room is tried only for an answer that came
    // but was cut.
    if (handler->QueryMenu(tag.constData(), m_room.data(), &length, room, 0) != 1) return std::nullopt;
    // The constructor copies the bytes, so the result outlives the next exchange, which overwrites
    // m_room. The explicit length leaves out old bytes behind the answer.
    if (!handler->WasLastReplyTruncated()) return QByteArray(m_room.constData(), length);
    // Tested after the attempt, so the largest room is still tried once. Doubling happens only
    // from below 16 MiB, which keeps room under 32 MiB and clear of int overflow.
    if (room >= kMaxAnswer) return std::nullopt;
  }
}

DeviceLink::Answer FacadeDeviceLink::SendMenuCommand(const QByteArray& command, bool sliding, bool repeatable) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // A write's answer echoes what was sent, so room for the command twice over takes it whole.
  int room = std::max<int>({static_cast<int>(m_room.size()), kFirstRoom, 2 * static_cast<int>(command.size()) + 64});
  // With a small m_room, a 40,000-byte command gets 2 * 40,000 + 64 = 80,064 bytes of room, while
  // a 100-byte one gets the 65,536 of kFirstRoom.
  Answer answer;
  for (;; room *= 2) {
    if (m_room.size() < room) m_room.resize(room);
    int length = 0;
    answer.ok =
        handler->SendMenuCommandWithResponse(command.constData(), m_room.data(), &length, room, false, sliding) == 1;
    // Taken before looking at ok, because a failed exchange may still have brought bytes the
    // caller wants to see.
    answer.bytes = QByteArray(m_room.constData(), length);
    answer.cut = handler->WasLastReplyTruncated();
    // A command that changes something must go out once, so its cut answer is returned with cut
    // set instead of being sent again. A repeatable one loops until the answer fits or the limit
    // is reached.
    if (!answer.cut || !repeatable || room >= kMaxAnswer) return answer;
  }
}

void FacadeDeviceLink::WaitAndPurgeInput(int ms) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  CCommunicationHandler* port = handler->GetCommunicationHandler();
  // Without a port there is no input to discard, so the call returns at once and does not wait
  // `ms`.
  if (port == nullptr) return;
  // The worker must not take what arrives meanwhile for data the device sent on its own; the wait serves the
  // windows, and what came is discarded at its end.
  if (handler->IsSessionOpen() && handler->IsThreaded()) {
    // The loan covers both the wait and the purge. Releasing it between them would let the worker
    // pick up the stale bytes first.
    CDeviceHandler::PortLoan loan(handler);
    Pause(ms);
    // Zero, because Pause has already done the waiting; passing `ms` again would double it.
    port->WaitAndPurgeInput(0);
  } else {
    // No worker reads the port in this case, so no loan is needed.
    Pause(ms);
    port->WaitAndPurgeInput(0);
  }
}

// The numbers are dropped here; the call is made for the size the handler keeps, which
// SensorSize(false) reads later without talking to the device.
void FacadeDeviceLink::RequestImageSensorSize() {
  int width = 0;
  int height = 0;
  CDeviceHandler::GetInstance()->GetImageSensorSize(&width, &height);
}

void FacadeDeviceLink::Pause(int ms) {
  // Zero or less returns without serving the windows even once.
  if (ms <= 0) return;
  // On the user-interface thread the windows keep being served while the device settles.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Short slices keep the windows responsive. A 25 ms pause sleeps about 10, 10 and 5 ms if
  // pumping takes no time, since the last slice is cut to what remains.
  constexpr auto kSlice = std::chrono::milliseconds(10);
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    // Window handlers can run inside this call, so the caller's state may have changed when Pause
    // returns. The result is not used, so Escape does not shorten the wait.
    PumpMessagesCheckEscape();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kSlice, end - now));
  }
}

bool FacadeDeviceLink::SendCommand(CommandKind kind, const QByteArray& command) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  switch (kind) {
    case CommandKind::Menu:
      return handler->SendMenuCommand(command.constData()) == 1;
    case CommandKind::NonMenu:
      return handler->SendNonMenuCommand(command.constData(), "") == 1;
    case CommandKind::Raw:
      return handler->SendRawCommand(command.constData(), "") == 1;
  }
  // Reached only with a value outside the enumerators. Leaving out a default case lets the
  // compiler warn when a new kind is added.
  return false;
}

void FacadeDeviceLink::ShowControlCharacterNames(bool on) {
  // `on` sets the first and fifth flags; the other four are passed as false with each call.
  CDeviceHandler::GetInstance()->SetReceivedTextTranslationParameters(on, false, false, false, on, false);
}

CCommunicationHandler* FacadeDeviceLink::Port() {
  // Takes no loan itself. Code that reads or writes through this pointer while a worker runs has
  // to hold LendPort() first, as the methods further down do.
  return CDeviceHandler::GetInstance()->GetCommunicationHandler();
}

// The result is passed on unchanged rather than compared with 1, because the caller has to tell
// refused (0) from no RTS line (-1).
int FacadeDeviceLink::SetRts(bool raised) {
  // The facade's line functions: 3 raises RTS, 4 drops it.
  return CDeviceHandler::GetInstance()->SetClearRTS(raised ? 3 : 4);
}

QList<int> FacadeDeviceLink::AvailableBaudRates() {
  int rates[kMaxBaudRates] = {};
  int count = 0;
  if (CDeviceHandler::GetInstance()->GetAvailableBaudRates(u"", &count, rates, kMaxBaudRates) != 1) return {};
  QList<int> out;
  // Bounded by the array as well as by count, so a reported count of 35 would still read just the
  // 30 entries that exist.
  for (int k = 0; k < count && k < kMaxBaudRates; ++k) out.append(rates[k]);
  return out;
}

bool FacadeDeviceLink::WriteApplication(const QByteArray& image, bool waitForSecondAck, bool toFlash, QString* result) {
  // One byte longer than the text size, so that a text filling the whole size still has a place
  // for its terminator.
  char text[TTAG_RESULT_TEXT_SIZE + 1] = {};
  const int outcome = CDeviceHandler::GetInstance()->WriteVantorApplication(
      image.constData(), static_cast<int>(image.size()), text, true, waitForSecondAck, toFlash);
  text[TTAG_RESULT_TEXT_SIZE] = '\0';
  // Set whatever the outcome, so that a failed write can be explained to the user too.
  if (result != nullptr) *result = QString::fromLatin1(text);
  return outcome == 1;
}

bool FacadeDeviceLink::IsSessionOpen() {
  return CDeviceHandler::GetInstance()->IsSessionOpen();
}

bool FacadeDeviceLink::IsImager() {
  // The 0 takes the answer from the identification already made; AskIsImager passes 1 to ask the
  // device again.
  return CDeviceHandler::GetInstance()->IsThisImagerDevice(0) == 1;
}

bool FacadeDeviceLink::Snapshot(int left, int right, int top, int bottom, int subsample, int depth, bool aimer) {
  // The edges go as left, right, top, bottom, not as two corner points. All are plain ints, so a
  // swap would compile unnoticed.
  return CDeviceHandler::GetInstance()->Snapshot(left, right, top, bottom, subsample, depth, aimer) == 1;
}

bool FacadeDeviceLink::IsSnapshotArmed() {
  return CDeviceHandler::GetInstance()->IsSnapshotMode() == 1;
}

void FacadeDeviceLink::CancelSnapshot() {
  CDeviceHandler::GetInstance()->CancelSnapshot();
}

bool FacadeDeviceLink::SetPreview(bool on, int subsample, int format, int jpegQuality) {
  return CDeviceHandler::GetInstance()->PreviewMode(on, subsample, format, jpegQuality) == 1;
}

bool FacadeDeviceLink::IsPreviewOn() {
  return CDeviceHandler::GetInstance()->IsPreviewModeEnabled() == 1;
}

QSize FacadeDeviceLink::SensorSize(bool ask) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  int width = handler->GetCachedSensorWidth();
  int height = handler->GetCachedSensorHeight();
  // One missing dimension is enough to ask for both. The call's result is not looked at, so the
  // returned size can still be empty and callers must test it.
  if (ask && (width <= 0 || height <= 0)) handler->GetImageSensorSize(&width, &height);
  return {width, height};
}

bool FacadeDeviceLink::ReadImagingItems(_tagIMAGE_ACQUISITION& acquisition, _tagIMAGE_TRANSFER& transfer) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // Stops at the first failure. Acquisition may then be filled while transfer is not, so neither
  // should be used after false.
  return handler->ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_ACQUISITION, &acquisition) == 1 &&
         handler->ReadConfigItem(SETUP_CURRENT, CONFIG_IMAGE_TRANSFER, &transfer) == 1;
}

bool FacadeDeviceLink::WriteImagingItems(_tagIMAGE_ACQUISITION& acquisition, _tagIMAGE_TRANSFER& transfer) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // When the second write is refused, the acquisition settings have already been written; false
  // therefore does not mean that the device is unchanged.
  return handler->WriteConfigItem(CONFIG_IMAGE_ACQUISITION, &acquisition) == 1 &&
         handler->WriteConfigItem(CONFIG_IMAGE_TRANSFER, &transfer) == 1;
}

DeviceLink::StreamResult FacadeDeviceLink::SendImageStream(const QByteArray& header, const QByteArray& data) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  CCommunicationHandler* port = handler->GetCommunicationHandler();
  CDeviceSession* session = CDeviceHandler::m_pDeviceSession;
  // Checked before any progress is reported, so NoPort leaves no transfer begun on the display.
  if (port == nullptr || session == nullptr) return StreamResult::NoPort;
  // Lengths are passed along because picture data can contain zero bytes, at which a C string
  // would end.
  TSTRING headerText(header.constData(), static_cast<unsigned>(header.size()));
  TSTRING bytes(data.constData(), static_cast<unsigned>(data.size()));
  const int count = static_cast<int>(data.size());
  // The worker stays off the port while the image goes out byte by byte.
  std::unique_ptr<CDeviceHandler::PortLoan> loan;
  // Declared outside the condition so that the loan lasts until the function returns, early
  // failures included.
  if (handler->IsThreaded()) loan = std::make_unique<CDeviceHandler::PortLoan>(handler);
  session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_BEGINS, 0, 0, count);
  // A failed write ends the transfer for the progress display as well.
  auto failed = [&](int position) {
    // The fourth argument from the end's view is 0 for failure and 1 for success; `position` is
    // the number of picture bytes sent before it stopped.
    session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_ENDS, 0, position, count);
    return StreamResult::WriteFailed;
  };
  // The header is not part of `count`, so a failure here reports position 0.
  if (port->WriteString(&headerText) == 0) return failed(0);
  // Empty data skips the loop: the header goes out, the transfer ends at 0 of 0, and the result is
  // Sent.
  for (int i = 0; i < count; ++i) {
    session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_PROGRESS, 1, i, count);
    // If the write at i = 500 of 1000 fails, bytes 0 to 499 have gone out and the end is reported
    // at 500.
    if (port->Write(&bytes, i, 1, true) == 0) return failed(i);
  }
  session->NotifyProgress(TRANSFER_IMAGE_SHIPPING, EVENT_TRANSFER_ENDS, 1, count, count);
  return StreamResult::Sent;
}

std::unique_ptr<BootLoaderPort> FacadeDeviceLink::OpenBootLoaderPort() {
  return BootLoaderPort::ForFacade();
}

bool FacadeDeviceLink::Is2D() {
  return CDeviceHandler::GetInstance()->IsThis2DDevice(0) == 1;
}

bool FacadeDeviceLink::IsVantor() {
  return CDeviceHandler::GetInstance()->IsVantorDevice(0) == 1;
}

bool FacadeDeviceLink::AskIsImager() {
  return CDeviceHandler::GetInstance()->IsThisImagerDevice(1) == 1;
}

int FacadeDeviceLink::CtsState() {
  // Handed on as it comes, since the three states would be lost in a bool.
  return CDeviceHandler::GetInstance()->CheckCTSStatus();
}

std::optional<DeviceLink::FirmwareRevision> FacadeDeviceLink::ReadFirmwareRevision() {
  // The arrays are zeroed and one byte longer than the room given to the call, so a field of 100
  // characters is still terminated.
  char product[kRevisionRoom + 1] = {};
  char revision[kRevisionRoom + 1] = {};
  char date[kRevisionRoom + 1] = {};
  // Here 0 is the failure, and any other result counts as success. The two null arguments leave
  // out details this link does not return.
  if (CDeviceHandler::GetInstance()->GetFirmwareRevision(product, revision, date, nullptr, nullptr, kRevisionRoom) ==
      0) {
    return std::nullopt;
  }
  return FirmwareRevision{QString::fromLatin1(product), QString::fromLatin1(revision), QString::fromLatin1(date)};
}

std::unique_ptr<DeviceLink::PortLoan> FacadeDeviceLink::LendPort() {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // With no port or no worker there is nobody to keep away, so a loan holding nothing is returned
  // instead of nullptr.
  if (handler->GetCommunicationHandler() == nullptr || !handler->IsThreaded()) return std::make_unique<PortLoan>();
  return std::make_unique<FacadePortLoan>(handler);
}

void FacadeDeviceLink::PassTriggerEvent(int value) {
  // Without a session nobody waits for the trigger, and the event is dropped.
  if (CDeviceSession* session = CDeviceHandler::m_pDeviceSession) session->OnTriggerEvent(value);
}

// --- the connection's own work --------------------------------------------------------------------------------------

namespace {

// The port's name as the communication handler holds it; nullopt when it holds none.
std::optional<QString> PortNameOf(CCommunicationHandler& comm) {
  // The returned string is owned here, and the unique_ptr frees it on each way out.
  std::unique_ptr<TSTRING> name(comm.GetPortName());
  if (!name || name->buffer == nullptr) return std::nullopt;
  // An empty name gives an optional holding an empty string, not nullopt; DropLostPort relies on
  // treating both alike.
  return QString::fromLocal8Bit(name->buffer, static_cast<qsizetype>(name->size));
}

// Closed as a removal is: the descriptor of a vanished device goes, and the port is opened again when it comes back.
QString DropPort(CCommunicationHandler& comm, const QString& port) {
  // Cut to 256 bytes in the local encoding, just as OnPortChange does, so both hand the handler a
  // name in the same form.
  comm.OnPortRemoval(port.toLocal8Bit().left(256).constData());
  return port;
}

}  // namespace

void FacadeDeviceLink::OpenPortlessSession() {
  CDeviceHandler::GetInstance()->OpenReaderSession(nullptr, 0);
}

bool FacadeDeviceLink::OpenSession(const QString& port, int baud, const QByteArray& framing, bool identify,
                                   bool searchRates, int* baudOut) {
  const std::u16string wide = port.toStdU16String();
  int openResult = 0;
  // Starts as the requested rate, so *baudOut gets that one back if the handler reports no other.
  int found = baud;
  const bool opened =
      CDeviceHandler::GetInstance()->OpenReaderSessionAndIdentifyDevice(
          true, wide.c_str(), baud, framing.constData(), &openResult, identify, searchRates, &found) != 0;
  if (baudOut != nullptr) *baudOut = found;
  return opened;
}

void FacadeDeviceLink::SetProgressReceiver(XEventHandler* receiver) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  // Must come before the two registrations, which need a session to attach to. The same receiver
  // is then set for both forms of progress report.
  handler->InitializeDeviceSession();
  handler->ProgressUpdateHandler(receiver);
  handler->ProgressUpdateWithParametersArrayHandler(receiver);
}

void FacadeDeviceLink::SetReceivedDataReceiver(XEventHandler* receiver) {
  CDeviceHandler::GetInstance()->ReceivedDataHandler(receiver);
}

std::optional<DeviceLink::LineSettings> FacadeDeviceLink::OpenPortLine() {
  // Taken before Port() is read and, being declared first, released last, so the worker stays off
  // while all the settings are collected.
  const std::unique_ptr<PortLoan> loan = LendPort();
  CCommunicationHandler* comm = Port();
  if (comm == nullptr || comm->IsOpen() == 0) return std::nullopt;
  const std::optional<QString> port = PortNameOf(*comm);
  // A port that cannot be named gives no settings at all, rather than a line with defaults in it.
  if (!port) return std::nullopt;
  LineSettings line;
  line.port = *port;
  line.baud = comm->GetBaudRate();
  line.parity = comm->GetParity();
  line.dataBits = comm->GetDataBits();
  line.stopBits = comm->GetStopBits();
  return line;
}

void FacadeDeviceLink::PurgePortInput(int ms) {
  const std::unique_ptr<PortLoan> loan = LendPort();
  // Negative waits become 0 first; cast to unsigned, -1 would turn into a wait of over four
  // billion milliseconds. Unlike WaitAndPurgeInput, the port itself does the waiting here.
  if (CCommunicationHandler* comm = Port()) comm->WaitAndPurgeInput(static_cast<unsigned>(std::max(ms, 0)));
}

bool FacadeDeviceLink::OnPortChange(PortChange change, const QString& name) {
  const std::unique_ptr<PortLoan> loan = LendPort();
  CCommunicationHandler* comm = Port();
  if (comm == nullptr) return false;
  const QByteArray path = name.toLocal8Bit().left(256);
  switch (change) {
    case PortChange::Arrival:
      return comm->OnPortArrival(path.constData()) != 0;
    case PortChange::Removal:
      return comm->OnPortRemoval(path.constData()) != 0;
    // The path is not used in this case, which is why `name` may be empty.
    case PortChange::NodesChanged:
      return comm->OnDeviceNodesChanged() != 0;
  }
  return false;
}

bool FacadeDeviceLink::IsBusy() {
  return CDeviceHandler::GetInstance()->IsBusy();
}

bool FacadeDeviceLink::IsPortLost() {
  return CDeviceHandler::GetInstance()->IsPortLost();
}

QString FacadeDeviceLink::DropLostPort(const QString& fallback) {
  // The worker could otherwise be reading from the descriptor while it is being closed.
  const std::unique_ptr<PortLoan> loan = LendPort();
  CCommunicationHandler* comm = Port();
  // Returns the fallback with nothing closed, as there is no port object to act on.
  if (comm == nullptr) return fallback;
  // A missing name and an empty one both end up empty, so the next line closes under the fallback
  // in either case.
  const QString port = PortNameOf(*comm).value_or(QString());
  if (port.isEmpty()) return DropPort(*comm, fallback);
  return DropPort(*comm, port);
}

bool FacadeDeviceLink::RunDeviceAction(DeviceAction action) {
  CDeviceHandler* handler = CDeviceHandler::GetInstance();
  switch (action) {
    case DeviceAction::HoldPower:
      return handler->HoldPower() == 1;
    case DeviceAction::RemovePower:
      return handler->RemovePower() == 1;
    case DeviceAction::TriggerOn:
      return handler->TriggerOn() == 1;
    case DeviceAction::TriggerOff:
      return handler->TriggerOff() == 1;
  }
  return false;
}

QSize FacadeDeviceLink::AskSensorSize() {
  int width = 0;
  int height = 0;
  // Unlike SensorSize, this asks even when a size is already known, and it discards the numbers
  // when the call fails.
  if (CDeviceHandler::GetInstance()->GetImageSensorSize(&width, &height) == 0) return {};
  return {width, height};
}
