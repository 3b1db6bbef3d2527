// The scan-data window (text the device sends, as it arrives) and the plain text-document window of the Scan Data
// module: one class, two kinds.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "terminal/scan_text_appender.h"

class CPrintOptions;
class DeviceLink;
class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class ScanDataForm : public QWidget {
  Q_OBJECT

 public:
  // The box keeps at most this many characters; received text beyond it pushes the oldest lines out.
  static constexpr int kMaxLength = 1000000;
  // Received blocks are gathered and shown together at most this often, so a device that sends without pause
  // costs one layout per interval instead of one per block.
  static constexpr int kAppendIntervalMs = 25;

  enum class Kind { ScanData, TextDocument };

  // A text-document window loads filePath (see LoadTextFile); the scan-data window takes no path. Expand Control
  // Chars is told to `link` (the program's link when null), which must outlive the window.
  explicit ScanDataForm(Kind kind, const QString& filePath = QString(), QWidget* parent = nullptr,
                        DeviceLink* link = nullptr);
  ~ScanDataForm() override;

  // --- what the main window reads and writes -----------------------------------------------------------------
  QPlainTextEdit* m_rtbScanData = nullptr;
  QCheckBox* m_chkScanDataCheckBox = nullptr;
  bool m_bIsScanDataWindow = false;
  bool m_bScanDataFlag = false;      // closing only hides the window
  bool m_bScanDataTextFlag = false;  // the user changed the text since it was loaded or saved
  bool m_bSaveDataFlag = false;      // loaded or saved and not edited since
  bool m_UndoRedoFlag = false;       // the next Undo redoes
  QString m_strFilePath;
  QString m_strFileName;
  std::optional<QFont> m_fntChildFont;  // the font as the font dialog last left it in this run (printing uses it)
  QPointer<QAction> m_NewWndMenuItem;   // a text document's entry for the main window's Window menu

  // Commands of the main window that follow this window's activation; any may be null.
  struct MainWindowCommands {
    QAction* save = nullptr;
    QAction* saveAs = nullptr;
    QAction* printSetup = nullptr;
    QAction* printPreview = nullptr;
    QAction* print = nullptr;
    QAction* cut = nullptr;
    QAction* copy = nullptr;
    QAction* paste = nullptr;
    QAction* clearAllData = nullptr;
    QAction* toolbarSave = nullptr;
    QAction* toolbarPrint = nullptr;
    QAction* zoomIn = nullptr;
    QAction* zoomOut = nullptr;
    QAction* toolbarZoomIn = nullptr;
    QAction* toolbarZoomOut = nullptr;
  };
  void SetMainWindowCommands(const MainWindowCommands& commands) { m_commands = commands; }
  // Set by the Scan Data module on its live window: while the whole application closes, and while the module is the
  // one shown.
  void SetApplicationClosing(bool closing) { m_bApplicationClosing = closing; }
  void SetScanModuleCurrent(bool current) { m_bScanModuleCurrent = current; }

  // --- operations ------------------------------------------------------------------------------------------------
  // Appends one block of received text with the window's line breaks. Never takes the keyboard focus; the text
  // appears within kAppendIntervalMs.
  void ConvertTextAndAppend(const QString& text);
  // Shows at once whatever received text is waiting.
  void FlushPendingText();

  // Position, size and the Expand Control Chars switch from the settings store (the installation defaults with
  // fromLocalMachine).
  void SetScanWindowDimensions(bool fromLocalMachine);
  void SaveScanWindowDimensions();
  bool SetFontToView();
  bool SaveFontForView();
  void EnableOrDisable(bool enable);

  // The document: its text (received text waiting is shown first), loading and saving as 8-bit text.
  [[nodiscard]] QString Text();
  [[nodiscard]] bool LoadTextFile(const QString& path, QString* error = nullptr);
  [[nodiscard]] bool SaveTextFile(const QString& path, QString* error = nullptr);

  // File > Print and Print Preview on this window through the main window's printing service: the text in the
  // display font (Arial 12 before the font dialog was used) with a brush of the text colour.
  bool Print(CPrintOptions& service);
  void PrintPreview(CPrintOptions& service);
  [[nodiscard]] QFont PrintFont() const;

  // The edit commands of the box's context menu and of the main window's Edit menu.
  void UndoOrRedo();
  void CutSelection();
  void CopySelection();
  void PasteText();
  void DeleteSelection();
  void SelectAllText();
  void ClearAllData();
  // The box's context menu with each entry's availability as it stands; the caller owns it.
  [[nodiscard]] QMenu* CreateContextMenu();

  // Largest file LoadTextFile opens.
  static constexpr qint64 kMaxFileSize = 64ll << 20;

 signals:
  // The user closed the scan-data window; it is hidden, not destroyed.
  void ScanWindowHidden();

 protected:
  // Asks for a font and a colour starting from the given ones; false when cancelled. Tests replace it.
  virtual bool ChooseFont(QFont& font, QColor& color);

  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  DeviceLink& m_link;

  void OnFontButton();
  void OnExpandChanged(bool on);
  void OnContentsChange(int position, int removed, int added);
  void ShowContextMenu(const QPoint& at);
  void OnFrameStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
  void TrimToMaxLength();
  void InsertProgrammatically(const std::function<void()>& change);
  [[nodiscard]] QWidget* Frame();
  [[nodiscard]] QColor TextColor() const;
  void SetTextColor(const QColor& color);

  QPushButton* m_btnFont = nullptr;
  QPushButton* m_btnClear = nullptr;
  QTimer* m_appendTimer = nullptr;
  ScanTextAppender m_appender;
  QString m_pendingText;
  MainWindowCommands m_commands;
  bool m_bApplicationClosing = false;
  bool m_bScanModuleCurrent = true;
  bool m_bProgrammaticChange = false;
  bool m_bFrameConnected = false;
  int m_nHeight = 0;
  int m_nWidth = 0;
  int m_nVerticalGap = 0;  // window height - box height - button height - 5, taken at load
};
