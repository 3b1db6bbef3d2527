// What the Scan Data module decides without windows: the captions of the function-key items, the kind of a file
// opened in the module, the live window's caption once saved and the zoom text of the status bar.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace scan_data {

// The caption of View > Strings item k (0..10, keys F2..F12): the key, then blanks so that the strings line up
// (four after F2..F11, three after F12), then the string. Characters a menu would read as a mnemonic or a shortcut
// separator are shown as themselves.
[[nodiscard]] QString StringItemCaption(int k, const QString& text);

// A menu caption that shows the text as it is.
[[nodiscard]] QString PlainMenuCaption(const QString& text);

// How File > Open shows a file: "bmp" and "kim" names (any case) in an image window; "txt" names, and any other file
// whose first bytes hold no zero byte, as text; the rest is refused.
enum class OpenKind { Text, Bitmap, Kim, Unknown };
[[nodiscard]] OpenKind ClassifyOpenFile(const QString& path, QByteArrayView head);
// How many bytes of the file ClassifyOpenFile looks at.
constexpr qsizetype kClassifyBytes = 4096;

// The caption of the live scan-data window after it was saved to a file of that name.
[[nodiscard]] QString SavedLiveWindowCaption(const QString& fileName);

// Status-bar text after a zoom step of an image window: "Zoom 200%" after zooming in, "Zoom 50 %" after zooming out
// (zoomWord is the message table's word for zoom).
[[nodiscard]] QString ZoomStatusText(bool zoomedIn, int percent, const QString& zoomWord);

}  // namespace scan_data
