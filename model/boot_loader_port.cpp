/*
 * Carries each port operation over to the shared device handler and its communication handler,
 * converting Qt types to the strings and buffers those take. The communication handler is looked
 * up anew on each call, so a missing one yields false, zero or an empty result in the line
 * operations. If the session is open and threaded at construction, a port loan is held until the
 * object is destroyed.
 */
#include "model/boot_loader_port.h"

#include "devicelink/handler/device_handler.h"
#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"

namespace {

class FacadeBootLoaderPort final : public BootLoaderPort {
 public:
  FacadeBootLoaderPort() : m_handler(CDeviceHandler::GetInstance()) {
    // The decision is made once, here: a session opened after construction gets no loan from this
    // object.
    if (m_handler->IsSessionOpen() && m_handler->IsThreaded())
      m_loan = std::make_unique<CDeviceHandler::PortLoan>(m_handler);
  }

  bool IsAvailable() override { return comm() != nullptr; }

  bool Write(const QByteArray& bytes) override {
    CCommunicationHandler* c = comm();
    if (!c) return false;
    TSTRING data(bytes.constData(), static_cast<unsigned>(bytes.size()));
    return c->WriteString(&data) != 0;
  }

  QByteArray Read(int count, int timeoutMs) override {
    CCommunicationHandler* c = comm();
    if (!c || count <= 0) return {};
    QByteArray buffer(count, '\0');
    const unsigned got = c->Read(reinterpret_cast<unsigned char*>(buffer.data()), static_cast<unsigned>(count),
                                 static_cast<unsigned>(timeoutMs));
    // A timeout can leave fewer bytes than asked for. Cutting the buffer to the number read lets
    // callers detect this by size: 2 of 4 bytes give a size of 2.
    buffer.truncate(static_cast<qsizetype>(std::min<unsigned>(got, static_cast<unsigned>(count))));
    return buffer;
  }

  void WaitAndPurgeInput(int ms) override {
    if (CCommunicationHandler* c = comm()) c->WaitAndPurgeInput(static_cast<unsigned>(ms));
  }

  QString PortName() override {
    CCommunicationHandler* c = comm();
    if (!c) return {};
    // The name is handed over to this function, and the smart pointer frees it on both return
    // paths.
    const std::unique_ptr<TSTRING> name(c->GetPortName());
    if (!name || !name->buffer) return {};
    return QString::fromUtf8(name->buffer, static_cast<qsizetype>(name->size));
  }

  int BaudRate() override {
    CCommunicationHandler* c = comm();
    return c ? c->GetBaudRate() : 0;
  }

  QList<int> AvailableBaudRates(const QString& port) override {
    constexpr int kRoom = 30;
    int rates[kRoom] = {};
    int count = 0;
    const std::u16string wide = port.toStdU16String();
    if (!m_handler->GetAvailableBaudRates(wide.c_str(), &count, rates, kRoom)) return {};
    QList<int> out;
    // The reported count is capped at the array's room, so a count of 40 still copies only 30
    // rates.
    for (int i = 0; i < std::min(count, kRoom); ++i) out.append(rates[i]);
    return out;
  }

  bool Reopen(const QString& modeText) override {
    CCommunicationHandler* c = comm();
    if (!c) return false;
    const QByteArray utf8 = modeText.toUtf8();
    TSTRING mode(utf8.constData(), static_cast<unsigned>(utf8.size()));
    return c->Open(&mode, true, false, false, false) != 0;
  }

  std::optional<QByteArray> QueryMenu(const QByteArray& tag) override {
    constexpr int kRoom = 100;
    // The extra zeroed byte leaves room for a terminator after a full reply of 100 characters.
    char reply[kRoom + 1] = {};
    int length = 0;
    if (!m_handler->QueryMenu(tag.constData(), reply, &length, kRoom, 0)) return std::nullopt;
    // The length is forced into 0 to 100 before it sizes the copy, so 120 becomes 100 and a
    // negative length gives an empty value.
    return QByteArray(reply, std::clamp(length, 0, kRoom));
  }

  void DetermineDeviceType() override { m_handler->DetermineDeviceType(); }

 private:
  CCommunicationHandler* comm() { return m_handler->GetCommunicationHandler(); }

  CDeviceHandler* m_handler;
  std::unique_ptr<CDeviceHandler::PortLoan> m_loan;
};

}  // namespace

std::unique_ptr<BootLoaderPort> BootLoaderPort::ForFacade() {
  return std::make_unique<FacadeBootLoaderPort>();
}
