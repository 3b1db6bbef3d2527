// The RS-232 configuration bar code: the bitmap shipped with the program, shown and printed.
#pragma once

#include <QDialog>
#include <QImage>

#include <memory>

class CPrintOptions;

class RS232BarCodeDlg : public QDialog {
  Q_OBJECT

 public:
  // The modal result when the bitmap could not be loaded; the main window then says so.
  static constexpr int kAbort = 3;

  explicit RS232BarCodeDlg(QWidget* parent = nullptr);
  ~RS232BarCodeDlg() override;

  // Ends at once with kAbort when there is no bitmap to show.
  int exec() override;

  [[nodiscard]] const QImage& Bitmap() const { return m_bitmap; }
  [[nodiscard]] static QString BitmapPath();

 protected:
  // The printing service of one job; tests stand in for the print dialog.
  virtual std::unique_ptr<CPrintOptions> CreatePrintOptions();

 private:
  void OnPrint();

  QImage m_bitmap;
};
