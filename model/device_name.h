// Identity of one device: firmware base part number, revision, product ID and its row in the device list, with the
// choice of the device class that serves it.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "model/vantor_device_data_file.h"

enum IS_PROD_ID_MATCH_RETURN_CODES : int {
  PRODUCT_ID_MISMATCH = 0,
  PRODUCT_ID_PARTIAL_MATCH = 1,
  PRODUCT_ID_FULL_MATCH = 2,
};

// The four device classes the device list can name in its "Runtime Class" column.
enum class DeviceRuntimeClass { Device, ImageDevice, VantorDevice, VantorRFBaseDevice };

// What choosing a product needs from the user. The program's chooser shows FormChooseDevice and message boxes.
class DeviceChooser {
 public:
  virtual ~DeviceChooser() = default;
  // Shows the product names; returns the chosen position or -1.
  virtual int Choose(const QStringList& productNames) = 0;
  // A message without a title.
  virtual void ShowMessage(const QString& text) = 0;
};

class DeviceName {
 public:
  static constexpr quint32 kOfflineRevision = 999;

  DeviceName();
  // Copies base number, revision and product ID and looks the row up again in the current device list.
  DeviceName(const DeviceName& other);
  DeviceName& operator=(const DeviceName& other);
  explicit DeviceName(const QString& text);
  // An identity exactly as stored in a configuration file (no look-up).
  static DeviceName FromStored(const QString& baseNumber, quint32 revNumber, int index, int deviceId,
                               const QString& prodId);

  // Loads the process-wide device list; true only when every row loaded. When the file gave no row at all the
  // list loaded before stays in use.
  static bool SetDeviceFile(const QString& path);
  // Installs a device list that is already loaded, as it is.
  static void SetDeviceFile(VantorDeviceDataFile loaded);
  // The device list every identity reads; a snapshot that stays valid while the list is reloaded.
  static std::shared_ptr<const VantorDeviceDataFile> DeviceFile();

  // Parses a part number ("KD31201234-005", ":x31201234-005", a "REV_KD" answer) or a firmware file name
  // ("31234005.hex") and looks the row up.
  void SetName(const QString& text);
  void SetProdID(const QString& prodId) { m_strProdID = prodId; }

  // The chooser that GetDeviceRuntimeClass() and ChooseDevice() without an argument ask (the program installs its
  // dialog, FormChooseDevice::InstallAsDefaultChooser). Without one they get no choice. The chooser must outlive its
  // use; nullptr removes it.
  static void SetDefaultChooser(DeviceChooser* chooser);

  // The class the device's row names; asks the user to choose a product while there is none. nullopt when the user
  // cancels.
  std::optional<DeviceRuntimeClass> GetDeviceRuntimeClass();
  std::optional<DeviceRuntimeClass> GetDeviceRuntimeClass(DeviceChooser& chooser);
  bool ChooseDevice();
  bool ChooseDevice(DeviceChooser& chooser);

  static IS_PROD_ID_MATCH_RETURN_CODES IsProdIDMatch(const QString& a, const QString& b);

  // Row look-up by base number and product ID; the row stays as it was when none qualifies.
  void DetermineDeviceIndex();
  // DeviceID from the row, when there is one with a non-empty DeviceID.
  void DetermineDeviceID();

  [[nodiscard]] bool IsUsingCts() const;
  [[nodiscard]] bool IsDeviceLinear() const;
  [[nodiscard]] QString GetProductName() const;
  [[nodiscard]] QString GetCompactName() const;

  [[nodiscard]] const QString& GetBaseNumberString() const { return m_strBaseNumber; }
  [[nodiscard]] quint32 GetRevNumber() const { return m_nRevNumber; }
  [[nodiscard]] int GetDeviceIndex() const { return m_nIndex; }
  [[nodiscard]] int GetDeviceID() const { return m_nDeviceID; }
  [[nodiscard]] const QString& GetProdIDString() const { return m_strProdID; }

  [[nodiscard]] bool IsValid() const { return m_nIndex >= 0; }
  [[nodiscard]] bool IsOffline() const { return m_nRevNumber == kOfflineRevision; }
  [[nodiscard]] bool IsMatch(const QStringList& /*products*/) const { return true; }

 private:
  QString rowItem(const QString& title) const;

  QString m_strBaseNumber;
  quint32 m_nRevNumber = kOfflineRevision;
  int m_nIndex = -1;
  int m_nDeviceID = -1;
  QString m_strProdID;
};
