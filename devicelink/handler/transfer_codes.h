#pragma once

// Codes carried by the progress and received-data callbacks of the device link.
// The numbers travel to the application unchanged, so they are fixed.

// Received-data types: the first argument of XEventHandler::ProcessReceivedData and of the plain callback.
inline constexpr int RECEIVED_DATA_TEXT = 0;              // text bytes, or the decoded-data text (counts its zero)
inline constexpr int RECEIVED_DATA_IMAGE_MESSAGE = 1;     // an image as a complete tagged message
inline constexpr int RECEIVED_DATA_FLASH_STORE_TEXT = 2;  // FLSSTO text; plain callback only
inline constexpr int RECEIVED_DATA_IMAGE_PARAMETERS = 3;  // an IMAGE_PARAMETER_BLOCK

// Transfer types: the kind of transfer a progress report belongs to.
inline constexpr int TRANSFER_REQUEST = 0;                     // a facade request begins or ends
inline constexpr int TRANSFER_APPLICATION_CODE = 1;            // application code received or sent (download)
inline constexpr int TRANSFER_APPLICATION_CODE_REQUESTED = 2;  // APPRET
inline constexpr int TRANSFER_BOOT_CODE = 3;                   // boot code received or sent (download)
inline constexpr int TRANSFER_BOOT_CODE_REQUESTED = 4;         // BOTRET
inline constexpr int TRANSFER_IMAGE_RECEIVED = 5;              // raw image or IMGSHP received
inline constexpr int TRANSFER_IMAGE_SENT = 6;
inline constexpr int TRANSFER_SCRIPT = 7;                // TPLSMS, TPLSES received, or a script sent
inline constexpr int TRANSFER_SCRIPT_REQUESTED = 8;      // TPLRMS, TPLRES
inline constexpr int TRANSFER_SCRIPT_LIST = 9;           // TPLLMS, TPLLES
inline constexpr int TRANSFER_SCRIPT_HOST_COMMAND = 10;  // TPLSHC
inline constexpr int TRANSFER_SCRIPT_HOST_DATA = 11;     // TPLSHD
inline constexpr int TRANSFER_FILE = 12;                 // FILSTO received, or a file sent
inline constexpr int TRANSFER_FILE_REQUESTED = 13;       // FILRET
inline constexpr int TRANSFER_FLASH_IMAGE_SENT = 14;
inline constexpr int TRANSFER_FLASH_IMAGE_RECEIVED = 15;  // FLSSTO, FLSRET, or a flash image read
inline constexpr int TRANSFER_JPEG_IMAGE_RECEIVED = 16;
inline constexpr int TRANSFER_DECODE_RESULT_SENT = 17;
inline constexpr int TRANSFER_DECODE_RESULT_RECEIVED = 18;
inline constexpr int TRANSFER_DECODE_ACK_SENT = 19;
inline constexpr int TRANSFER_DECODE_ACK_RECEIVED = 20;
inline constexpr int TRANSFER_SYSTEM_INFO_REQUEST_SENT = 21;
inline constexpr int TRANSFER_SYSTEM_INFO_REQUEST_RECEIVED = 22;  // GETSYS
inline constexpr int TRANSFER_SYSTEM_INFO_SENT = 23;
inline constexpr int TRANSFER_SYSTEM_INFO_RECEIVED = 24;  // SYSINF
inline constexpr int TRANSFER_MENU_COMMAND_SENT = 25;
inline constexpr int TRANSFER_MENU_COMMAND_RECEIVED = 26;  // MNUCMD
inline constexpr int TRANSFER_MENU_RESPONSE_SENT = 27;
inline constexpr int TRANSFER_MENU_RESPONSE_RECEIVED = 28;  // MNURSP
inline constexpr int TRANSFER_NON_MENU_COMMAND_SENT = 29;
inline constexpr int TRANSFER_NON_MENU_COMMAND_RECEIVED = 30;  // NMNCMD
inline constexpr int TRANSFER_NON_MENU_RESPONSE_SENT = 31;
inline constexpr int TRANSFER_NON_MENU_RESPONSE_RECEIVED = 32;  // NMNRSP
inline constexpr int TRANSFER_ACTIVITY_STATUS_SENT = 33;
inline constexpr int TRANSFER_ACTIVITY_STATUS_RECEIVED = 34;  // ACTSTA
inline constexpr int TRANSFER_DEVICE_ACTIVITY = 35;           // device activity during an application download
inline constexpr int TRANSFER_DEVICE_ACTIVITY_ONE = 36;       // the same, when the message's ACTIVITY value is 1
inline constexpr int TRANSFER_BAUD_RATE_DETECTION = 37;
inline constexpr int TRANSFER_IMAGE_SHIPPING = 38;  // an image shipped to the device
inline constexpr int TRANSFER_SNAPSHOT = 39;        // snapshot taken on the trigger event

// Event types: what happened to the transfer.
inline constexpr int EVENT_TRANSFER_BEGINS = 0;  // total is 1048576 until known; the rate count for detection
inline constexpr int EVENT_TRANSFER_ENDS = 1;
inline constexpr int EVENT_PROGRESS = 2;         // for detection a non-zero first count is the rate being tried
inline constexpr int EVENT_ACTIVITY_BEGINS = 3;  // the name is the activity text
inline constexpr int EVENT_REQUEST_BEGINS = 4;   // transfer type 0 only
inline constexpr int EVENT_REQUEST_ENDS = 5;     // transfer type 0 only
inline constexpr int EVENT_SUB_PHASE_0 = 6;      // download sub-phases 0 to 3 are events 6 to 9
inline constexpr int EVENT_SUB_PHASE_1 = 7;
inline constexpr int EVENT_SUB_PHASE_2 = 8;
inline constexpr int EVENT_SUB_PHASE_3 = 9;

// Total announced by EVENT_TRANSFER_BEGINS before the real size is known.
inline constexpr int TRANSFER_TOTAL_UNKNOWN = 1048576;
