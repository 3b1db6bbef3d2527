// Window helpers over the toolkit: dialog units, text and printer geometry, the remembering file prompt and a cursor
// confined to a window. The device link's own helpers (Escape abort, temporary names, error texts) are in
// devicelink/winutil/.
#pragma once

#include <QFileDialog>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPrinter;
class QWidget;

// Dialog base units of a font on the screen: the average width of the 52 Latin letters (rounded) and the font's
// height. A dialog unit is a quarter of the first across and an eighth of the second down.
[[nodiscard]] QSize DialogBaseUnits(const QFont& font);
// A rectangle in dialog units as pixels, each edge mapped and rounded on its own, as dialogs lay out their controls.
[[nodiscard]] QRect MapDialogRect(const QRect& dialogUnits, const QSize& baseUnits);

// Scales `in` by the pixels that 100 x 100 dialog units of the point font take: in x mapped / 100.
void DialogUnitsToPixels(QSize* out, const QSize* in, int pointSize, const QString& fontName);
// The inverse: in x 100 / mapped.
void PixelsToDialogUnits(QSize* out, const QSize* in, int pointSize, const QString& fontName);
// The text's extent in the point font on the screen, in dialog units of that font.
void GetTextExtentInDialogUnits(QSize* out, const QString* text, int pointSize, const QString& fontName);
// The text's width in the font on the screen, and the font's height scaled from the screen's vertical resolution to
// the target's (the screen when there is none); (0, 0) for an empty text.
void GetTextSizeForDevice(QSize* out, const QFont& font, const QString& text, QPaintDevice* target);

// Pixels per inch across and down of the printer; without one, of the default printer, or of the screen when no
// printer is installed.
void GetPrinterResolution(QPoint* out, QPrinter* printer);
// The paper's size in printer pixels (its size in millimetres x 0.03937008 x the resolution); (0, 0) without a
// printer when none is installed.
void GetPrinterPageSize(QSize* out, QPrinter* printer);

// The all-files filter that ends every file prompt's list.
[[nodiscard]] QString AllFilesFilter();
// An open or a save prompt over the document filters and the all-files filter. It starts in the folder and with the
// filter the settings "Settings\InitDir" and "Settings\LastExt" (1-based) remember; on OK the chosen file's folder
// and the number of the filter matching its extension are remembered, and a name without extension gets the
// selected filter's. `dialog` lets the caller bring a prepared dialog. True on OK, with *fileName the chosen file.
bool PromptFileName(QString* fileName, const QString& title, QFileDialog::Options extraOptions, bool open,
                    const QStringList& documentFilters, QFileDialog* dialog = nullptr);

// Keeps the mouse cursor inside the window's client area (in screen coordinates) while it moves over the program's
// windows; nullptr lets it go. A window that goes away lets it go as well.
void ClipCursorToClient(QWidget* window);
