// The library and class names under which configuration files store their objects.
#pragma once

#include <QString>

namespace dcf {

// The program's classes are written with this library; a reader recognises it by its simple name alone, so files
// of other versions read alike.
inline const QString kLibraryName =
    QStringLiteral("Imvara, Version=1.0.2411.36015, Culture=neutral, PublicKeyToken=null");
inline const QString kLibrarySimpleName = QStringLiteral("Imvara");
inline const QString kSystemLibraryName =
    QStringLiteral("System, Version=1.0.5000.0, Culture=neutral, PublicKeyToken=b77a5c561934e089");
inline const QString kSystemLibrarySimpleName = QStringLiteral("System");
// The core library's classes are written as system classes; a writer may also name the library.
inline const QString kCoreLibrarySimpleName = QStringLiteral("mscorlib");

inline const QString kConfigurationFileInfoClass = QStringLiteral("Calvane.ConfigurationFileInfo");
inline const QString kDeviceClass = QStringLiteral("Calvane.Device");
inline const QString kImageDeviceClass = QStringLiteral("Calvane.ImageDevice");
inline const QString kVantorDeviceClass = QStringLiteral("Calvane.VantorDevice");
inline const QString kVantorRFBaseDeviceClass = QStringLiteral("Calvane.VantorRFBaseDevice");
inline const QString kDeviceNameClass = QStringLiteral("Calvane.DeviceName");
inline const QString kDeviceSettingClass = QStringLiteral("Calvane.DeviceSetting");
inline const QString kPreSufEntryClass = QStringLiteral("Calvane.PreSufEntry");
inline const QString kFormatKeyEntryClass = QStringLiteral("Calvane.FormatKeyEntry");
inline const QString kArrayListClass = QStringLiteral("System.Collections.ArrayList");
inline const QString kStringCollectionClass = QStringLiteral("System.Collections.Specialized.StringCollection");

}  // namespace dcf
