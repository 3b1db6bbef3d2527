// The record attached to every generated control of a configuration page, the control kinds, and the integer codes
// of the page event.
#pragma once

#include <QString>

// Control kinds (m_ctrlType).
enum m_ctrlType : int {
  CTRL_CHECK_BUTTON = 1,
  CTRL_BUTTON = 2,
  CTRL_GROUP_BOX = 3,
  CTRL_COMBO_BOX = 4,
  CTRL_RADIO_BUTTON = 5,
  CTRL_TEXT_BOX = 6,
  CTRL_BLOCK = 7,
  CTRL_BLOCK_STRING = 8,
  CTRL_TEXT_READONLY = 9,
  CTRL_EDIT_LABEL = 10,
  CTRL_STATIC_HEADER = 11,
  CTRL_NEXT_BUTTON = 12,
  CTRL_BACK_BUTTON = 13,
  CTRL_CANCEL_BUTTON = 14,
  CTRL_HELP_BUTTON = 15,
  CTRL_APPLY_BUTTON = 16,
};

// Page event codes (m_configureEvents). The pages raise 10 to 13 and 29; the main window raises the others itself.
enum m_configureEvents : int {
  EV_FILE_OPEN = 1,
  EV_FILE_SAVE = 2,
  EV_FILE_SAVE_AS = 3,
  EV_PRINT_CONFIGURATION = 4,
  EV_PRINT_CLONE_BAR_CODE = 5,
  EV_FILE_PRINT_PREVIEW = 6,
  EV_FILE_PRINT_SETTINGS = 7,
  EV_FILE_PREFERENCES = 8,
  EV_FILE_EXIT = 9,
  EV_BUTTON_CLICK = 10,
  EV_DATA_WIZARD_CLICK = 11,
  EV_TEXT_BOX_CHANGED = 12,
  EV_TEXT_BOX_FOCUSED = 13,
  EV_EDIT_FILE_DESC = 14,
  EV_WINDOW_NEXT = 15,
  EV_WINDOW_PREV = 16,
  EV_WINDOW_POPUP = 17,
  EV_VIEW_PORT_SETTINGS_WINDOW = 18,
  EV_VIEW_CONFIGURE_TOOLBAR = 19,
  EV_VIEW_APPLICATION_EXPLORER = 20,
  EV_VIEW_DEFAULT_LAYOUT = 21,
  EV_COMMUNICATION_WINDOW = 22,
  EV_DEVICE_CONNECT = 23,
  EV_DEVICE_DISCONNECT = 24,
  EV_DEVICE_WRITE_SETTINGS = 25,
  EV_DEVICE_WRITE_ALL_TABLES = 26,
  EV_HELP_ABOUT = 27,
  EV_HELP_ID = 28,
  EV_COMBOBOX_CHANGED = 29,
};

struct ControlInfo {
  int m_nCtrlType = 0;
  int m_nSettingsTableIndex = -1;  // index of the setting in the device's settings table
  int m_nGroupIndex = 0;           // radio button: position of its option in the option list
  QString m_strText;               // names the control to the user
  QString m_strButtonType;         // command button: "COMMAND", "MSGCMD" or "DEFCMD"
  QString m_strHelpId;
  QString m_strTreeNodeName;  // text box: the child part of its node
};
