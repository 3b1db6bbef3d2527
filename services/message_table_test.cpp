/*
 * Pins down the built-in texts as callers receive them from
 * CApplicationSettings::GetStringLiteral. One test compares chosen texts byte for byte, another
 * checks the product names and that unknown keys give an empty string, and the last walks the
 * whole message table. That walk also calls FindMessageText directly, which exercises the search
 * on every real key.
 */
#include "services/message_table.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "services/application_settings.h"

namespace {

// Texts whose blanks, bars, control characters or spellings are easy to get wrong, byte for byte.
TEST(MessageTableTest, TrickyTextsAreExact) {
  // Misspellings and stray blanks are part of the expected texts, so correcting one in the table
  // means changing it here too.
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"CMN_AND", " and "},
      {"CMN_BYTES", " Bytes"},
      {"CMN_CHILDFORM_DEVICE_FAIL", "Receiving data from device failed, Please try later "},
      {"CMN_FILE_NOT_FOUND", " File not found "},
      {"CMN_JPEG_FORMAT", "|JPEG File Interchange Format (*.JPG)|*.JPG"},
      {"CMN_NO_PRINTER",
       "Before you can print, you need to install a printer.\r\nPlease install a printer and then retry."},
      {"CMN_RECONNNECT_DEVICE", "Device not connected. Please reconnect the device."},
      {"CMN_TOOLTIP_SAVE_SET_DCF", "Save Settings in DCF File\""},
      {"CONF_DEVICE_CONNECT_DETS", "Device connected on {0} at {1:D} Baud"},
      {"CONF_DEVICE_PROD_INCOMP_MENU_COMM",
       "Connected device product ID is not compatible with the menus displayed.  Send commands anyway?"},
      {"CONF_DEVICE_WRITE_MEM_RESULT2", " into device\r\n"},
      {"CONF_FALSH_CHECK_SERIAL_CAB", "\t    your serial cable connection and retry."},
      {"CONF_FALSH_DEVICE_INOPER", "\t    unit in an inoperable state.  Please check  \r\n"},
      {"CONF_FLASH_ERR_MSG", "Communication error occurred during flash operation. \r\n\r\n"},
      {"CONF_UNABLE_TO_OPEN_FILE",
       "Unable to open the configuration file. \r\n\t\tThe file may be corrupt or an incompatible version"},
      {"CONF_SELECTED__FILE_CORRUPT", "The selected file is corrupt"},
      {"CONF_SEND_ALL_CHAR", "F1 - Send all characters followed by an additional character"},
      {"CONF_EF_INST_DELAY", "EF - Insert a delay of up to 49995 milliseconds (supported by KT-5180 only)"},
      {"CONF_DATA_FORMAT_MANY_CHAR", "Too many characters entered, please enter a maximum of "},
      {"CONF_DATA_FORMAT_OUT_OF_RANGE", "Value out of range, please enter a value between 0 -"},
      {"IMG_CORRPUT_IMAGE", "Corrupt image."},
      {"IMG_CORRUPT_BMP_FILE", "Corrupt BMP File  "},
      {"IMG_FILE_FORMAT_ALL", "|All Files (*.*)|*.*||"},
      {"IMG_FILE_NOT_EXISTS", "No such file exists ."},
      {"IMG_INI_LOAD_ERR", "An error has ocurred while loading the INI file."},
      {"IMG_SHIP_IMAGE_PROGRESS", "Sending Image Data to Serial Port "},
      {"IMG_SHIP_IMAGE_SUCCESS", "Ship Image successful!"},
      {"IMG_SHIP_IMAGE_TITLE", "Calvane"},
      {"SCN_SAVE_CHANGE_MSG", "     Do you want to save the changes of "},
      {"SCN_DLG_FILTER",
       "All Files(*.*)|*.*|Compressed Images (*.KIM)|*.kim|Bitmap (*.BMP)|*.bmp|Text Files (*.TXT)|*.txt"},
      {"IDS_CONNECT_FAIL",
       "Unable to connect to device.\r\nPlease ensure the device is connected, pull trigger, then retry.\r\nIf "
       "required, scan the RS232 Configuration Bar Code to put the device into serial mode."},
      {"CMN_EXCEPTION_EXIT_MSG",
       "An exception has occurred which requires Imvara to be restarted. A log file with details on the error will "
       "be created; {0}. Please reference this file if you contact Veltrix Technical Support. {1}Press OK to shut "
       "down Imvara. "},
  };
  for (const auto& c : cases) {
    // Comparing UTF-8 bytes makes differences in blanks and line ends count. The key is printed
    // with a failure because the rows have no number.
    EXPECT_EQ(CApplicationSettings::GetStringLiteral(c.key).toUtf8(), QByteArray(c.text)) << c.key;
  }
}

TEST(MessageTableTest, FallsBackToProductDetailsThenEmpty) {
  EXPECT_EQ(CApplicationSettings::GetStringLiteral("COMPANY_NAME"), QString("Veltrix"));
  EXPECT_EQ(CApplicationSettings::GetStringLiteral("PRODUCT_NAME"), QString("Imvara"));
  EXPECT_EQ(CApplicationSettings::GetStringLiteral("CMN_MSG_TITLE"), QString("Imvara"));
  EXPECT_EQ(CApplicationSettings::GetStringLiteral("HELP_FILE_NAME"), QString("Imvara.chm"));
  // QString treats a null and an empty string as equal, so these checks accept either as the
  // answer for an unknown key.
  EXPECT_EQ(CApplicationSettings::GetStringLiteral("NO_SUCH_KEY"), QString());
  EXPECT_EQ(CApplicationSettings::GetStringLiteral("cmn_and"), QString());  // keys are exact
  EXPECT_EQ(CApplicationSettings::GetStringLiteral(""), QString());
}

// Table-wide rules that a newly added entry must meet without being listed in any test.
TEST(MessageTableTest, EveryKeyHasAUsableText) {
  // Every data-format command title starts with its two-character code, which the command list takes from it.
  static const QRegularExpression title("^(F[1-9BCE]|E[4-9A-DF]) - \\S");
  for (const MessageEntry& e : MessageTableEntries()) {
    const QString text = CApplicationSettings::GetStringLiteral(e.key);
    // Trimming first means that a text made of blanks alone fails like an empty one.
    EXPECT_FALSE(text.trimmed().isEmpty()) << e.key;
    // Both sides are plain char pointers, so this compares addresses, not characters: the search
    // must arrive at this very entry's text. A second entry with the same key and another text
    // fails here, because the search stops at the first.
    EXPECT_EQ(FindMessageText(MessageTableEntries(), e.key), e.text);
    const QString key = e.key;
    // The underscore after the two characters keeps out ordinary words such as
    // CONF_FALSH_CHECK_SERIAL_CAB. The key pattern is wider than the title pattern: a key with EE,
    // FA, FD or FF is picked here and then fails the title check.
    if (QRegularExpression("^CONF_(E[4-9A-F]|F[1-9A-F])_").match(key).hasMatch()) {
      EXPECT_TRUE(title.match(text).hasMatch()) << e.key << ": " << qPrintable(text);
      // The title pattern accepts any of the codes, so this ties the text to its own key:
      // CONF_EF_INST_DELAY gives "EF" from position 5, and its text must start with that.
      EXPECT_TRUE(text.startsWith(key.mid(5, 2))) << e.key;
    }
  }
}

}  // namespace
