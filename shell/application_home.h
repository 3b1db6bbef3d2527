// The installation folder the program's data files are read from.
#pragma once

#include <QString>

// "ApplicationHome" from the settings store; when it is missing, the installation's data folder.
[[nodiscard]] QString ApplicationHome();

// `relative` ('/' or '\' separated) below ApplicationHome, each component matched without regard to case.
[[nodiscard]] QString ApplicationFile(const QString& relative);
