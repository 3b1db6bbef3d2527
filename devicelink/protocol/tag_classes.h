// The tagged commands of the device protocol: each class adds its command's parameters after the five of TTAG and
// owns the payload buffer that the base's m_pPayload points at. None of them replaces a hook of TTAG.
//
// Fill operations set parameters through TTAG::SetIntParameter / SetStringParameter, so a value outside its range is
// refused and the old value kept; they return 1 when every value was taken, else the first refusal's result.
#pragma once

#include <memory>

#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/bitstring.h"
#include "devicelink/strings/tstring.h"

// Common base: the command name and an owned payload buffer (a byte string, or a bit string for the classes whose
// payload the image and decode paths read bit by bit).
class TTAG_WITH_PAYLOAD : public TTAG {
 public:
  // TSTRING has no virtual destructor: the deleter remembers the buffer's real type.
  using PayloadPtr = std::unique_ptr<TSTRING, void (*)(TSTRING*)>;

  TTAG_WITH_PAYLOAD(const char* command, PayloadPtr payload, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                    TCOMMAND_HANDLER* commandHandler);
  ~TTAG_WITH_PAYLOAD() override;

  [[nodiscard]] TSTRING* Data() const { return m_pData.get(); }
  // Replaces the payload; false (payload emptied) when it cannot be stored.
  bool SetPayload(const char* data, unsigned length);

 protected:
  PayloadPtr m_pData;
};

// APPCOD, APPSTO, APPRET, BOTCOD, BOTSTO, BOTRET, FLSSTO, FLSRET: application code, boot code and flash images.
class TTAG_READER_CODE : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_READER_CODE(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                   TCOMMAND_HANDLER* commandHandler);
  ~TTAG_READER_CODE() override;

  std::unique_ptr<TSTRING> m_pFile;
  int m_nCmp = 0;
  int m_nStore = 0;
  int m_nStartAddress = 0;
  int m_nSize = 0;
  int m_nBootModeFlashImage = 0;
  int m_nCrc = 0;
  int m_nReboot = 0;
};

// TPLSMS, TPLRMS, TPLLMS, TPLSES, TPLRES, TPLLES: scripts.
class TTAG_SCRIPT : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_SCRIPT(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
              TCOMMAND_HANDLER* commandHandler);
  ~TTAG_SCRIPT() override;

  std::unique_ptr<TSTRING> m_pFile;
  int m_nWg = 0;
  int m_nDef = 0;
};

// TPLSHC: a command for the script host; no parameters of its own.
class TTAG_SCRIPT_HOST_COMMAND : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_SCRIPT_HOST_COMMAND(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                           TCOMMAND_HANDLER* commandHandler);
};

// TPLSHD: data for the script host; no parameters of its own.
class TTAG_SCRIPT_HOST_DATA : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_SCRIPT_HOST_DATA(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                        TCOMMAND_HANDLER* commandHandler);
};

// FILSTO, FILRET: files.
class TTAG_FILE : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_FILE(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
            TCOMMAND_HANDLER* commandHandler);
  ~TTAG_FILE() override;

  std::unique_ptr<TSTRING> m_pFile;
  int m_nCmp = 0;
  int m_nType = 0;
  int m_nWg = 0;
};

// DECRES, DECACK, MSGGET: decoded data and its acknowledgement.
class TTAG_DECODE_RESULT : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_DECODE_RESULT(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                     TCOMMAND_HANDLER* commandHandler);
  ~TTAG_DECODE_RESULT() override;

  int SetDecodeResult(const char* data, unsigned length, int protocol, const char* cid, const char* aid,
                      bool responseRequired, bool hostAck, bool wideChar, bool indicationRequired, int sequenceNumber,
                      int imd);
  // 16-bit text is stored as its bytes, low byte first, and marked with WCHAR 1.
  int SetDecodeResult(const char16_t* text, unsigned length, int protocol, const char* cid, const char* aid,
                      bool responseRequired, bool hostAck, bool indicationRequired, int sequenceNumber, int imd);
  int SetDecodeAck(int protocol, bool responseRequired, bool indicationRequired, int sequenceNumber);

  [[nodiscard]] BITSTRING* Bits() const { return static_cast<BITSTRING*>(m_pData.get()); }

  std::unique_ptr<TSTRING> m_pCid;
  std::unique_ptr<TSTRING> m_pAid;
  int m_nHostAck = 0;
  int m_nWChar = 0;
  int m_nIndReq = 0;
  int m_nSeqNum = 0;
  int m_nImd = 0;
};

// GETSYS, SYSINF: system information request and answer.
class TTAG_SYSTEM_INFORMATION : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_SYSTEM_INFORMATION(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                          TCOMMAND_HANDLER* commandHandler);

  int SetSystemInformationRequest(int protocol, const char* deviceAddress, const char* deviceName,
                                  bool responseRequired);
  int SetSystemInformation(int protocol, const char* deviceAddress, const char* deviceName, bool responseRequired,
                           int wg);

  [[nodiscard]] BITSTRING* Bits() const { return static_cast<BITSTRING*>(m_pData.get()); }

  int m_nWg = 0;
  int m_nFc = 0;
};

// MNUCMD, MNURSP, NMNCMD, NMNRSP: menu and non-menu commands and their responses.
class TTAG_MENU_COMMAND : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_MENU_COMMAND(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                    TCOMMAND_HANDLER* commandHandler);

  int SetMenuCommand(int protocol, const char* deviceName, bool responseRequired, bool commandResponseRequired,
                     bool indicationRequired, const char* text, unsigned length);
  int SetMenuResponse(int protocol, const char* deviceName, bool responseRequired, const char* text, unsigned length);
  int SetNonMenuCommand(int protocol, const char* deviceName, bool responseRequired, bool commandResponseRequired,
                        const char* text, unsigned length);
  int SetNonMenuResponse(int protocol, const char* deviceName, bool responseRequired, const char* text,
                         unsigned length);

  [[nodiscard]] BITSTRING* Bits() const { return static_cast<BITSTRING*>(m_pData.get()); }

  int m_nCmdRspReq = 0;
  int m_nIndReq = 0;
};

// ACTSTA: the device reports an activity and its progress.
class TTAG_ACTIVITY_STATUS : public TTAG_WITH_PAYLOAD {
 public:
  TTAG_ACTIVITY_STATUS(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                       TCOMMAND_HANDLER* commandHandler);
  ~TTAG_ACTIVITY_STATUS() override;

  int SetActivityStatus(int protocol, int activity, int processed, int total, const char* rfScan);

  [[nodiscard]] BITSTRING* Bits() const { return static_cast<BITSTRING*>(m_pData.get()); }

  int m_nActivity = 0;
  int m_nProcessed = 0;
  int m_nTotal = 0;
  std::unique_ptr<TSTRING> m_pRfScan;
};
