#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/devsim/firmware_receiver.h"
#include "tests/devsim/imager_responder.h"
#include "tests/devsim/line_settings.h"
#include "tests/devsim/menu_protocol.h"
#include "tests/devsim/settings_store.h"

namespace devsim {

// What one unit (a scanner, or a base station itself) tells about itself.
struct UnitProfile {
  std::string productId;  // names its settings table in the data set
  int tables = 1;
  bool newerPlatform = false;  // knows the third channel, custom defaults and the device-type query
  // Answers to "?" (and to the tag alone) for tags that are no settings: part number, product name,
  // revisions, the imager's sensor size ...
  std::map<std::string, std::string> info;
  // Info tags that answer an empty value to "?" and their value only to the tag alone.
  std::set<std::string> answeredWithoutQuery;
  std::map<std::string, std::string> thirdChannel;  // settings of the third channel
  std::string deviceType;                           // answer to the non-menu "DEVICETYPE"
  // List settings whose range this firmware still answers as "min-max" (older firmware).
  std::set<std::string> numericRanges;
  Bytes probeTail{'0', '1'};  // the two bytes after ACK NAK in the probe answer
};

// A unit answering menu, non-menu and third-channel commands from its settings store.
class MenuUnit {
 public:
  // Throws std::runtime_error when the product's settings table cannot be read.
  explicit MenuUnit(UnitProfile profile);

  const UnitProfile& Profile() const { return m_profile; }
  // Device thread only, or while the simulator is stopped.
  SettingsStore& Store() { return m_store; }

  // Adds the answer entry to one command of a menu batch.
  void AnswerPart(const MenuPart& part, char terminator, ReplyBuilder& reply);
  Reply AnswerThirdChannel(const MenuBatch& batch);
  // nullopt: the command is answered by silence (a reset).
  std::optional<Reply> AnswerNonMenu(const std::string& command);

  // Command-form questions ("$") are answered without a status byte, or with ACK like every other answer once this
  // is set; devices of both kinds are in the field. Any thread.
  void SetCommandFormAcknowledged(bool on) { m_bCommandFormAcknowledged = on; }
  // The status byte of a command-form answer: none, or ACK.
  std::optional<std::uint8_t> CommandFormStatus() const;

 private:
  void AnswerQuery(const MenuPart& part, ReplyBuilder& reply);
  void AnswerWrite(const MenuPart& part, char terminator, ReplyBuilder& reply);
  // A write to a prefix, suffix or data-format block or its clearing command: whether it was taken; nullopt for
  // any other command.
  std::optional<bool> WriteBlock(const MenuPart& part);
  const std::string* Info(const std::string& tag) const;

  UnitProfile m_profile;
  SettingsStore m_store;
  std::atomic<bool> m_bCommandFormAcknowledged{false};
};

// A device speaking the menu protocol: frames requests, routes them to its unit and answers through the
// simulator's faults. Subclasses fix the product and may route to further units by address.
//
// Menu answers: every command of a batch gets an entry (its echo, the value, a status byte), entries joined
// by ";" and ended by the request's terminator. "?" answers the current table's value, "^" the default (the
// custom one once written), "*" the range, "$" the value as a command (without status, or with ACK when the unit
// is set so); a tag shorter than six
// letters asks for every setting it begins (empty: the whole table). Writes ended by ".", "!" or "&" change
// the current table (every table for a setting the same for all tables); "@" writes a custom default, on the
// newer platform only and while the permission setting DDCPRV is 1. Status: ACK accepted, ENQ no such command,
// NAK a value the setting does not take.
//
// Prefix, suffix and data-format blocks (PREBK2, SUFBK2, AXPBK2, AXSBK2 by code ID; DFMBK3, AXDBK3 by slot,
// terminal, code ID and length) gather one entry per write, "|"-joined, an entry of the same key replacing the old
// one; PRECA2, SUFCA2, AXPCA2, AXSCA2, DFMCA3 and AXDCA3 clear them.
class MenuDevice : public Personality {
 public:
  Match OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) override;

  MenuUnit& Unit() { return *m_unit; }
  // MenuUnit::SetCommandFormAcknowledged for every unit of the device.
  virtual void SetCommandFormAcknowledged(bool on) { m_unit->SetCommandFormAcknowledged(on); }
  // The line the product runs at out of the box; the simulator is built with it.
  LineSettings DefaultLine() const { return m_line; }
  // The imaging side of a device whose unit is an imager (it answers "IMGSHP"); nullptr for other devices. It sees
  // the requests first and answers the imaging commands of its unit.
  ImagerResponder* Imager() { return m_imager.get(); }

 protected:
  MenuDevice(UnitProfile profile, LineSettings line);

  // The unit a request's address names; nullptr when no unit answers to it (the request goes unanswered).
  virtual MenuUnit* Route(const std::string& address);
  // Commands the device itself handles before its unit; true when part was answered.
  virtual bool AnswerOwnPart(const std::string& address, const MenuPart& part, char terminator, ReplyBuilder& reply);

 private:
  std::unique_ptr<MenuUnit> m_unit;
  LineSettings m_line;
  std::unique_ptr<ImagerResponder> m_imager;
};

// Linear scanner of the older platform: no imager, no 2D codes, no platform query.
class LinearScanner : public MenuDevice {
 public:
  LinearScanner();
  std::string Name() const override { return "linear scanner LS2410"; }
  static UnitProfile MakeProfile();
};

// Area imager of the older platform; it reports its sensor size only to the tag without "?".
class OlderImager : public MenuDevice {
 public:
  OlderImager();
  std::string Name() const override { return "older imager AI3150"; }
  static UnitProfile MakeProfile();
};

// Area imager of the newer platform; its firmware receiver looks at the bytes first.
class NewerImager : public MenuDevice {
 public:
  NewerImager();
  std::string Name() const override { return "newer imager VX5600"; }
  static UnitProfile MakeProfile();
  Match OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) override;

  FirmwareReceiver& Firmware() { return *m_firmware; }

 protected:
  explicit NewerImager(bool runsBootCode);

 private:
  std::unique_ptr<FirmwareReceiver> m_firmware;
};

// The newer imager while it runs its boot code: "BOOT,<type>" to the device-type query.
class NewerImagerInBootMode : public NewerImager {
 public:
  NewerImagerInBootMode() : NewerImager(true) {}
  std::string Name() const override { return "newer imager VX5600 in boot mode"; }
};

// Cordless base station of the newer platform with menu tables and the named scanners linked to it. A
// command with the address prefix of a listed name goes to that scanner (a newer imager); other addresses
// go unanswered.
class CordlessBase : public MenuDevice {
 public:
  static constexpr int kTables = 7;
  explicit CordlessBase(std::vector<std::string> scannerNames, int tables = kTables);
  std::string Name() const override { return "cordless base VB7200"; }
  static UnitProfile MakeProfile(int tables = kTables);

  // nullptr for a name not linked.
  MenuUnit* Scanner(const std::string& name);
  void SetCommandFormAcknowledged(bool on) override;
  Match OnBytes(ByteView pending, std::vector<Reply>& replies, DeviceSimulator& device) override;

  // Gives every table after the first values of its own (beep count, good-read beep), so that a value read from or
  // written to another table than the one meant shows. Before the simulator runs.
  void MakeTablesDistinct();
  // While off, a table selection is still made (when in range) but its answer carries no status byte, as some
  // stations' firmware does. Any thread.
  void SetTableSelectionAcknowledged(bool on) { m_bTableSelectionAcknowledged = on; }
  // The table-count question ("CURTBL*") asked after `after` more answered ones goes unanswered, once: a lost
  // answer. Any thread.
  void LoseTableCountAnswer(int after = 0) { m_loseTableCountAfter = after; }

 protected:
  MenuUnit* Route(const std::string& address) override;
  bool AnswerOwnPart(const std::string& address, const MenuPart& part, char terminator, ReplyBuilder& reply) override;

 private:
  std::vector<std::string> m_names;
  std::vector<std::unique_ptr<MenuUnit>> m_scanners;
  std::atomic<bool> m_bTableSelectionAcknowledged{true};
  std::atomic<int> m_loseTableCountAfter{-1};  // negative: none lost
};

}  // namespace devsim
