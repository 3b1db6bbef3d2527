#pragma once

// The consumers of received tagged messages. The tag processor reads a message, builds the tag object for
// its command and calls the slot that takes that command with
//   result  - the processor's result; a consumer may overwrite it (1 delivered, 12 refused by the application)
//   message - the processor's result-text buffer
//   tag     - the received message, of the tag class named beside the slot
// Every default ignores the message and leaves result and message untouched.

class TSTRING;
class TTAG;

class TTAG_IMAGE_POST_TRANSFER_PROCESSOR {
 public:
  TTAG_IMAGE_POST_TRANSFER_PROCESSOR() = default;
  virtual ~TTAG_IMAGE_POST_TRANSFER_PROCESSOR() = default;

  TTAG_IMAGE_POST_TRANSFER_PROCESSOR(const TTAG_IMAGE_POST_TRANSFER_PROCESSOR&) = delete;
  TTAG_IMAGE_POST_TRANSFER_PROCESSOR& operator=(const TTAG_IMAGE_POST_TRANSFER_PROCESSOR&) = delete;

  // 0: IMGSHP (TTAG_IMAGE), also images built from a received JPEG stream.
  virtual void ProcessImage(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 1: VRFRES, VRFRFM, VRFUNC and received text blocks. These carry no parsed tag: the text is the command
  // name followed by the raw body, or the received text.
  virtual void ProcessTextMessage(int* /*result*/, char* /*message*/, TSTRING* /*text*/) {}
  // 2: DECRES and MSGGET (TTAG_DECODE_RESULT).
  virtual void ProcessDecodeResult(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 3: DECACK (TTAG_DECODE_RESULT).
  virtual void ProcessDecodeAck(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 4: GETSYS (TTAG_SYSTEM_INFORMATION).
  virtual void ProcessSystemInformationRequest(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 5: SYSINF (TTAG_SYSTEM_INFORMATION).
  virtual void ProcessSystemInformation(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 6: MNUCMD (TTAG_MENU_COMMAND).
  virtual void ProcessMenuCommand(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 7: MNURSP (TTAG_MENU_COMMAND).
  virtual void ProcessMenuResponse(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 8: NMNCMD (TTAG_MENU_COMMAND).
  virtual void ProcessNonMenuCommand(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 9: NMNRSP (TTAG_MENU_COMMAND).
  virtual void ProcessNonMenuResponse(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 10: ACTSTA (TTAG_ACTIVITY_STATUS).
  virtual void ProcessActivityStatus(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
};

// Script messages, all TTAG_SCRIPT.
class TTAG_SCRIPT_POST_TRANSFER_PROCESSOR {
 public:
  TTAG_SCRIPT_POST_TRANSFER_PROCESSOR() = default;
  virtual ~TTAG_SCRIPT_POST_TRANSFER_PROCESSOR() = default;

  TTAG_SCRIPT_POST_TRANSFER_PROCESSOR(const TTAG_SCRIPT_POST_TRANSFER_PROCESSOR&) = delete;
  TTAG_SCRIPT_POST_TRANSFER_PROCESSOR& operator=(const TTAG_SCRIPT_POST_TRANSFER_PROCESSOR&) = delete;

  // 0: TPLSMS.
  virtual void ProcessStoreScriptMessage(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 1: TPLRMS; the consumer fills the tag with the requested script, which is then sent back.
  virtual void ProcessRetrieveScriptMessage(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 2: TPLLMS.
  virtual void ProcessListScriptMessages(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 3: TPLSES.
  virtual void ProcessStoreScriptSession(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 4: TPLRES; as slot 1.
  virtual void ProcessRetrieveScriptSession(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 5: TPLLES.
  virtual void ProcessListScriptSessions(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
};

class TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR {
 public:
  TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR() = default;
  virtual ~TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR() = default;

  TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR(const TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR&) = delete;
  TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR& operator=(const TTAG_SCRIPT_HOST_COMMAND_POST_TRANSFER_PROCESSOR&) =
      delete;

  // 0: TPLSHC (TTAG_SCRIPT_HOST_COMMAND).
  virtual void ProcessScriptHostCommand(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
};

class TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR {
 public:
  TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR() = default;
  virtual ~TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR() = default;

  TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR(const TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR&) = delete;
  TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR& operator=(const TTAG_SCRIPT_HOST_DATA_POST_TRANSFER_PROCESSOR&) =
      delete;

  // 0: TPLSHD (TTAG_SCRIPT_HOST_DATA).
  virtual void ProcessScriptHostData(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
};

// File messages, TTAG_FILE.
class TTAG_FILE_POST_TRANSFER_PROCESSOR {
 public:
  TTAG_FILE_POST_TRANSFER_PROCESSOR() = default;
  virtual ~TTAG_FILE_POST_TRANSFER_PROCESSOR() = default;

  TTAG_FILE_POST_TRANSFER_PROCESSOR(const TTAG_FILE_POST_TRANSFER_PROCESSOR&) = delete;
  TTAG_FILE_POST_TRANSFER_PROCESSOR& operator=(const TTAG_FILE_POST_TRANSFER_PROCESSOR&) = delete;

  // 0: FILSTO.
  virtual void ProcessStoreFile(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 1: FILRET; the consumer fills the tag with the file, which is then sent back as FILSTO.
  virtual void ProcessRetrieveFile(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
};

// Application code, boot code and flash images, TTAG_READER_CODE.
class TTAG_CODE_POST_TRANSFER_PROCESSOR {
 public:
  TTAG_CODE_POST_TRANSFER_PROCESSOR() = default;
  virtual ~TTAG_CODE_POST_TRANSFER_PROCESSOR() = default;

  TTAG_CODE_POST_TRANSFER_PROCESSOR(const TTAG_CODE_POST_TRANSFER_PROCESSOR&) = delete;
  TTAG_CODE_POST_TRANSFER_PROCESSOR& operator=(const TTAG_CODE_POST_TRANSFER_PROCESSOR&) = delete;

  // 0: APPCOD and APPSTO.
  virtual void ProcessApplicationCode(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 1: APPRET.
  virtual void ProcessRetrieveApplicationCode(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 2: BOTCOD and BOTSTO.
  virtual void ProcessBootCode(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 3: BOTRET.
  virtual void ProcessRetrieveBootCode(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 4: FLSSTO.
  virtual void ProcessStoreFlashImage(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
  // 5: FLSRET.
  virtual void ProcessRetrieveFlashImage(int* /*result*/, char* /*message*/, TTAG* /*tag*/) {}
};
