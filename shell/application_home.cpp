/*
 * Locates the program's data files: ApplicationFile asks ApplicationHome anew on each call, so a
 * changed setting applies from the next lookup.
 */
#include "shell/application_home.h"

#include "model/vantor_device_data_file.h"
#include "services/application_settings.h"

QString ApplicationHome() {
  return CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome"),
                                           CApplicationSettings::InstallationDataFolder());
}

QString ApplicationFile(const QString& relative) {
  return VantorDeviceDataFile::ResolvePathNoCase(ApplicationHome(), relative);
}
