/*
 * Keeps the command vocabulary as a constant table of codes and message keys and serves it as
 * texts. The constructor resolves the keys once, so an object keeps the wording it was built with
 * and look-ups do not fetch messages again. The getters by code all go through Find, which evens
 * out braces and case, and they fall back to an empty or zero value for an unknown code.
 */
#include "model/formatter/format_commands.h"

#include "services/application_settings.h"

namespace {

struct Row {
  // Must be upper case, because Find compares it with an upper-cased key and would miss a
  // lower-case row.
  const char* code;
  const char* title;        // message key
  const char* description;  // message key, or the text itself when literal
  bool literalDescription;
  const char* box1;  // message key; "" for no box
  const char* box2;
  // A box left "" has length 0. For numbers a unit is two digits, so the 2 of EF stands for four
  // digits, as in 0025.
  int length1, length2;
  bool numeric1, numeric2;
};

// The order here is the order of the titles in GetAllTitleStrings. The size is fixed by
// kNumCommands: a row too many does not compile, and a row too few leaves null pointers that Text
// would dereference, so the constant and the table must change together.
constexpr Row kRows[FormatCommands::kNumCommands] = {
    {"F1", "CONF_SEND_ALL_CHAR", "CONF_COMM_DESC", false, "CONF_SEND_CHAR", "", 1, 0, false, false},
    {"F2", "CONF_SEND_UPTO_99_CHAR", "CONF_SEND_CHAR_99_DESC", false, "CONF_NUM_CHAR_TO_SEND", "CONF_SEND_CHAR", 1, 1,
     true, false},
    {"F3", "CONF_F3_SEND_DATA", "CONF_EXCLUDE_SEARCH_CHAR_DESC", false, "CONF_CHAR_SEARCH_FOR", "CONF_SEND_CHAR", 1, 1,
     false, false},
    {"F4", "CONF_F4_SEND_CHAR", "CONF_SEND_CHAR_99_TIME_DESC", false, "CONF_SEND_CHAR", "CONF_NUM_TIME_CHAR_SEND", 1, 1,
     false, true},
    {"F5", "CONF_F5_MOVE_CURSOR", "CONF_MOVE_CHAR_DESC", false, "CONF_NUM_CHAR_TO_MOVE", "", 1, 0, true, false},
    {"F6", "CONF_F6_CURSOR_MOVE_BACK", "CONF_MOVE_CUR_BACK_DESC", false, "CONF_NUM_OF_CHAR_MOVE_BACK", "", 1, 0, true,
     false},
    {"F7", "CONF_F7_CUR_AT_BEGIN", "CONF_MOVE_CHAR_START_DESC", false, "", "", 0, 0, false, false},
    {"F8", "CONF_F8_SEARCH_FWD", "CONF_SEARCH_FWD_CHAR_DESC", false, "CONF_CHAR_TO_SEARCH_FWD", "", 1, 0, false, false},
    {"F9", "CONF_F9_SEARCH_CHAR_BACK", "CONF_SEARCH_CHAR_BACK_DESC", false, "CONF_SEARCH_CHAR_BACK_FOR", "", 1, 0,
     false, false},
    {"FB", "CONF_FB_SUPPRESS_15_CHAR", "CONF_SUPPRESS_15_CHAR_DESC", false, "CONF_CHAR_TO_SUPPRESS", "", 15, 0, false,
     false},
    {"FC", "CONF_FC_TERMINATE", "CONF_TERMINATE_AND_SUPPRESS_DESC", false, "", "", 0, 0, false, false},
    {"FE", "CONF_FE_INCR_CUR", "CONF_INC_CHAR_WHEN_MATCH_DESC", false, "CONF_CHAR_TO_MOVE_CUR_FWD", "", 1, 0, false,
     false},
    {"E4", "CONF_E4_REPLACE_CHAR", "CONF_REPLACE_15_CHAR_DESC", false, "CONF_REPLACE_SEARCH_CHAR", "", 30, 0, false,
     false},
    {"E5", "CONF_E5_TERMINATE_CHAR", "Terminate character replacement.", true, "", "", 0, 0, false, false},
    {"E6", "CONF_E6_SEARCH_FOR", "CONF_SEARCJ_FWD_FOR_USER_CHAR_DESC", false, "CONF_CHAR_SEARCH_FOR", "", 1, 0, false,
     false},
    {"E7", "CONF_E7_SEARCH_BACK", "CONF_BKW_LST_INST_CHAR_DESC", false, "CONF_CHAR_SEARCH_FOR", "", 1, 0, false, false},
    {"E9", "CONF_E9_SEND_ALL_DATA", "CONF_SEND_ALL_CHAR_EXCL_NUM_CHAR_DESC", false, "CONF_END_CHAR_CUT_OFF", "", 1, 0,
     true, false},
    {"EA", "CONF_EA_MOVE_CURSOR_END", "Move the cursor to the end of the data string. ", true, "", "", 0, 0, false,
     false},
    {"EB", "CONF_EB_TOGGEL", "CONF_TOGGEL_OUT_DESC", false, "", "", 0, 0, false, false},
    {"EC", "CONF_EC_CHECK", "CONF_CHK_NUM_CHAR_CUR_POS_DESC", false, "", "", 0, 0, false, false},
    {"ED", "CONF_ED_CHECK", "CONF_CHK_NON_NUM_CHAR_CUR_POS_DESC", false, "", "", 0, 0, false, false},
    {"EF", "CONF_EF_INST_DELAY", "CONF_INSERT_DELAY_DESC", false, "CONF_DELAY_LEN", "", 2, 0, true, false},
};

// An empty key means there is no box, and is answered without asking for a message.
QString Text(const char* key) {
  return *key == 0 ? QString() : CApplicationSettings::GetStringLiteral(QString::fromLatin1(key));
}

}  // namespace

FormatCommands::FormatCommands() {
  for (int i = 0; i < kNumCommands; ++i) {
    const Row& row = kRows[i];
    Command& c = m_commands[static_cast<std::size_t>(i)];
    c.code = QString::fromLatin1(row.code);
    c.title = Text(row.title);
    c.description = row.literalDescription ? QString::fromLatin1(row.description) : Text(row.description);
    c.box1 = Text(row.box1);
    c.box2 = Text(row.box2);
    c.length1 = row.length1;
    c.length2 = row.length2;
    c.numeric1 = row.numeric1;
    c.numeric2 = row.numeric2;
  }
}

// Position i in the list matches At(i), so a chosen title leads back to its command. Earlier
// contents of `out` are dropped.
void FormatCommands::GetAllTitleStrings(QStringList& out) const {
  out.clear();
  for (int i = 0; i < kNumCommands; ++i) out.append(At(i).title);
}

// "{ef}" becomes "EF" before the comparison. The pointer leads into this object's own array and is
// valid just as long as the object.
const FormatCommands::Command* FormatCommands::Find(const QString& code) const {
  const QString key = RemoveCurlyBrace(code).toUpper();
  // The array has room for 40 commands but 22 are filled. Searching past them would let an empty
  // code match a spare slot.
  for (int i = 0; i < kNumCommands; ++i) {
    if (At(i).code == key) return &At(i);
  }
  return nullptr;
}

QString FormatCommands::GetTitleString(const QString& code) const {
  const Command* c = Find(code);
  return c ? c->title : QString();
}

QString FormatCommands::GetDescriptionString(const QString& code) const {
  const Command* c = Find(code);
  return c ? c->description : QString();
}

QString FormatCommands::GetBox1String(const QString& code) const {
  const Command* c = Find(code);
  return c ? c->box1 : QString();
}

QString FormatCommands::GetBox2String(const QString& code) const {
  const Command* c = Find(code);
  return c ? c->box2 : QString();
}

// Zero is also the answer for a command without this box; use Find to tell an unknown code from
// it.
int FormatCommands::GetLengthData1(const QString& code) const {
  const Command* c = Find(code);
  return c ? c->length1 : 0;
}

int FormatCommands::GetLengthData2(const QString& code) const {
  const Command* c = Find(code);
  return c ? c->length2 : 0;
}

bool FormatCommands::GetNumeric1(const QString& code) const {
  const Command* c = Find(code);
  return c != nullptr && c->numeric1;
}

// Separate from the first box, since F4 takes a character first and a number second, and F2 the
// reverse.
bool FormatCommands::GetNumeric2(const QString& code) const {
  const Command* c = Find(code);
  return c != nullptr && c->numeric2;
}

// Works on a copy, so the caller's text keeps its braces.
QString FormatCommands::RemoveCurlyBrace(const QString& text) {
  QString out = text;
  out.remove(u'{');
  out.remove(u'}');
  return out;
}
