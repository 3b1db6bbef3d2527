// The small tags of the tag command processor that have no class of their own: a plain tag under any command name,
// the access-code messages (BOTMOD, FLSMOD) and the trigger event (TRGEVT). Internal to the processor and its tests.
#pragma once

#include "devicelink/protocol/ttag.h"
#include "devicelink/strings/tstring.h"

// A base tag under a given command name (also used for commands nobody knows).
class TTAG_NAMED : public TTAG {
 public:
  TTAG_NAMED(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
             TCOMMAND_HANDLER* commandHandler)
      : TTAG(handler, status, commandHandler, false) {
    SetCommand(command);
  }
};

// BOTMOD and FLSMOD: one access code in PASSWORD.
class TTAG_ACCESS_CODE : public TTAG_NAMED {
 public:
  TTAG_ACCESS_CODE(const char* command, CCommunicationHandler* handler, TTRANSFER_STATUS* status,
                   TCOMMAND_HANDLER* commandHandler)
      : TTAG_NAMED(command, handler, status, commandHandler), m_password(20) {
    AddStringParameter("PASSWORD", &m_password, "", 0, true);
  }

  TSTRING m_password;
};

// TRGEVT: the trigger state in T.
class TTAG_TRIGGER_EVENT : public TTAG_NAMED {
 public:
  TTAG_TRIGGER_EVENT(CCommunicationHandler* handler, TTRANSFER_STATUS* status, TCOMMAND_HANDLER* commandHandler,
                     const char* command = "TRGEVT")
      : TTAG_NAMED(command, handler, status, commandHandler) {
    AddIntParameter("T", &m_nTrigger, 1, 0, 3, true);
  }

  int m_nTrigger = 1;
};
