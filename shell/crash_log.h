// The crash log: where an exception that nobody handled is written before the program ends.
#pragma once

#include <QDateTime>
#include <QString>

namespace crash_log {

// The log's base name for a local time: month name, day, year, hour and minute joined by "_" and followed by AM or
// PM, as "March_05_2005_2_30PM". The month names are English whatever the user's locale, so the names sort and
// read the same on every machine.
[[nodiscard]] QString FileBaseName(const QDateTime& localTime);

// Writes the time and the exception text to "<logs folder>/<FileBaseName(now)>.log" and returns the file's full
// path ("" when no file could be written). A second failure in the same minute is appended to the same file as a
// block of its own. From then on the program's diagnostic messages go to that file as well.
QString Log(const QString& exceptionText);
// The same with the time given (tests).
QString Log(const QString& exceptionText, const QDateTime& localTime);

// The folder the logs go to: "logs" below ApplicationHome when writable, else the user's state folder.
[[nodiscard]] QString Folder();

}  // namespace crash_log
