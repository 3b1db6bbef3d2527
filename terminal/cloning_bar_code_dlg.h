// The clone bar code: the whole configuration as one Aztec symbol, shown at a chosen module size and printed with
// the product, the configuration file and the date.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class CPrintOptions;
class QSlider;
class QWidget;

class CloningBarCodeDlg : public QDialog {
  Q_OBJECT

 public:
  // bitmapFileName names the kind of file the symbol is kept in; each dialog writes its own file with a unique
  // name beside it in folder, and removes it when it closes.
  CloningBarCodeDlg(const QString& bitmapFileName, const QString& folder, const QString& deviceName,
                    const QString& currentFileName, QWidget* parent = nullptr);
  ~CloningBarCodeDlg() override;

  QString m_strBarCode = QStringLiteral("DEFALT.");  // set by the main window before the dialog is shown
  int m_nXDimension = 6;                             // module size, 1 to 10
  QString m_strDeviceName;
  QString m_strFileName;
  QString m_strBitmapFileName;  // the file this dialog writes
  QString m_strDirectoryPath;
  QImage m_bmImage;  // the symbol, held in memory so that the file is not held

  // Makes the symbol and shows it; on failure says why and leaves the picture empty. A text too long for the usual
  // error correction is offered as the largest symbol.
  void PrintBarcode();
  void BuildBarCode() { PrintBarcode(); }

  // The print-out's caption for the product, the configuration file and the build time.
  [[nodiscard]] static QString PrintCaption(const QString& deviceName, const QString& fileName, const QDateTime& when);

  // The clock of the print-out (tests set it).
  std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };

  [[nodiscard]] QSlider* TrackBar() const { return m_trackBar; }

  void done(int result) override;

 protected:
  virtual std::unique_ptr<CPrintOptions> CreatePrintOptions();
  void showEvent(QShowEvent* event) override;

 private:
  void OnTrackBar(int value);
  void OnPrint();
  void RemoveBitmapFile();

  QSlider* m_trackBar = nullptr;
  QWidget* m_picture = nullptr;
  int m_nSymbolSize = 0;  // 0: the smallest that holds the text; the largest once the user chose it
  bool m_bBuilt = false;
};
