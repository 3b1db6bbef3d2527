/*
 * Runs the scan-data view of the main window: text and image windows in the document area, the
 * floating command window and the string sets sent to the device. WireCommands binds menu items
 * and buttons to handlers, and the document handlers act on the current visible frame, as text or
 * as image. HideModule records and hides the frames; ShowModule restores them and then settles the
 * live window. Activations and module changes queue one shared update of the enabled commands.
 * Strings travel through the command window and need one to exist, while Escape is written
 * straight to the port.
 */
#include "shell/mainwindow/scan_data_module.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QWindow>

#include <exception>
#include <memory>

#include "devicelink/serial/communication_handler.h"
#include "devicelink/strings/tstring.h"
#include "imaging/child_form.h"
#include "model/device_link.h"
#include "services/print_options.h"
#include "shell/mainwindow/file_prompts.h"
#include "shell/mainwindow/imaging_module.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_commands.h"
#include "shell/mainwindow/module_window.h"
#include "shell/mainwindow/scan_data_texts.h"
#include "shell/mainwindow/window_settings.h"
#include "shell/message_boxes.h"
#include "terminal/command_center.h"
#include "terminal/scan_data_form.h"
#include "terminal/string_set_modifier.h"

namespace {

using namespace window_settings;

const QString kScanDataVisible = QStringLiteral("LayoutSettings\\ScanData\\ScanDataWindowVisible");
const QString kCommandVisible = QStringLiteral("LayoutSettings\\ScanData\\CommandWindowVisible");
// Read here just to learn whether the command window has ever been placed.
const QString kCommandLeft = QStringLiteral("LayoutSettings\\ScanData\\CommandWindowLeft");

// Canonical paths resolve symbolic links but exist only for files that are there, so a missing
// file is compared by absolute path instead. An empty path matches nothing, not even another empty
// one: the live window before its first save has no file and must not count as an open document.
bool SameFile(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo first(a);
  const QFileInfo second(b);
  if (first.exists() && second.exists()) return first.canonicalFilePath() == second.canonicalFilePath();
  return first.absoluteFilePath() == second.absoluteFilePath();
}

// A new window's frame takes the size the window was designed with; it has no layout to say so.
void FitFrameToDesign(QMdiSubWindow* frame, QWidget* content, QSize designed) {
  // The difference between frame and content is the border and title bar. With a frame of 208 x
  // 150 around a content of 200 x 120 and a design of 600 x 400, the frame becomes 608 x 430. The
  // frame must already be shown, so that both sizes are laid out.
  frame->resize(designed + (frame->size() - content->size()));
}

}  // namespace

ScanDataModule::ScanDataModule(ModuleWindow& window, ModuleCommands& commands, CImagingModule& imaging,
                               CPrintOptions*& printing, DeviceLink* link)
    : m_window(window),
      m_imaging(imaging),
      m_printing(printing),
      m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  // The string-set items become checkable here, before GetIntialSettings puts the check mark on
  // the first set.
  WireCommands(commands);
  GetIntialSettings();
  // The main window sees the keys before its windows do: they reach its own window first.
  qApp->installEventFilter(this);
  // The document area is shared with other modules; UpdateCommands looks at the current module
  // itself, so activations can be passed on without a test here.
  connect(m_window.DocumentArea(), &QMdiArea::subWindowActivated, this, [this] { QueueUpdate(); });
}

ScanDataModule::~ScanDataModule() {
  qApp->removeEventFilter(this);
}

// --- commands ------------------------------------------------------------------------------------------------------

void ScanDataModule::WireCommands(ModuleCommands& commands) {
  MainMenu& menus = m_window.Menus();
  // Binds a handler to an action for this module alone. File and edit commands keep the focus
  // check; choosing a string set, the view items, the strings and the zoom commands switch it off.
  const auto here = [&](QAction* action, std::function<void()> handler, bool focusCheck = true) {
    commands.Register(action, SCAN_VIEW, std::move(handler), focusCheck);
  };
  for (QAction* open : {menus.Item(MENU_FILE, file_item::OPEN), menus.Button(TB_OPEN)})
    here(open, [this] { OpenFile(); });
  for (QAction* save : {menus.Item(MENU_FILE, file_item::SAVE), menus.Button(TB_SAVE)}) here(save, [this] { Save(); });
  here(menus.Item(MENU_FILE, file_item::SAVE_AS), [this] { SaveAs(); });
  for (QAction* print : {menus.Item(MENU_FILE, file_item::PRINT), menus.Button(TB_PRINT)}) {
    here(print, [this] { Print(false); });
  }
  here(menus.Item(MENU_FILE, file_item::PRINT_PREVIEW), [this] { Print(true); });

  here(menus.Item(MENU_EDIT, edit_item::CUT), [this] { Cut(); });
  here(menus.Item(MENU_EDIT, edit_item::COPY), [this] { Copy(); });
  here(menus.Item(MENU_EDIT, edit_item::PASTE), [this] { Paste(); });
  here(menus.Item(MENU_EDIT, edit_item::CLEAR_ALL_DATA), [this] { ClearAllData(); });
  here(menus.Item(MENU_EDIT, edit_item::MODIFY_STRING_SET), [this] { ModifyStringSet(); });
  if (QMenu* sets = menus.SubMenu(MENU_EDIT, edit_item::SELECT_STRING_SET)) {
    // The item that opens the sub-menu gets no handler, so it is made available and enabled
    // directly.
    MainMenu::SetAvailable(menus.Item(MENU_EDIT, edit_item::SELECT_STRING_SET), true);
    menus.Item(MENU_EDIT, edit_item::SELECT_STRING_SET)->setEnabled(true);
    for (int s = 0; s < StringSetFile::kSets; ++s) {
      QAction* item = sets->actions().value(s);
      if (item == nullptr) continue;
      item->setCheckable(true);
      // The set number is captured by value, since the loop variable is gone by the time the item
      // is chosen.
      here(
          item, [this, s] { SelectStringSet(s); }, false);
    }
  }

  here(
      menus.Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW), [this] { ToggleScanDataWindow(); }, false);
  here(
      menus.Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW), [this] { ToggleCommandWindow(); }, false);
  if (QMenu* strings = menus.SubMenu(MENU_VIEW, view_item::STRINGS)) {
    MainMenu::SetAvailable(menus.Item(MENU_VIEW, view_item::STRINGS), true);
    menus.Item(MENU_VIEW, view_item::STRINGS)->setEnabled(true);
    for (int k = 0; k < StringSet::kStrings; ++k) {
      if (QAction* item = strings->actions().value(k))
        here(
            item, [this, k] { SendString(k); }, false);
    }
  }
  for (QAction* zoomIn : {menus.Item(MENU_VIEW, view_item::ZOOM_IN), menus.Button(TB_ZOOM_IN)}) {
    here(
        zoomIn, [this] { Zoom(true); }, false);
  }
  for (QAction* zoomOut : {menus.Item(MENU_VIEW, view_item::ZOOM_OUT), menus.Button(TB_ZOOM_OUT)}) {
    here(
        zoomOut, [this] { Zoom(false); }, false);
  }
}

void ScanDataModule::OnModuleChanged(int module) {
  if (module == SCAN_VIEW) QueueUpdate();
}

void ScanDataModule::QueueUpdate() {
  // After the windows' own reactions to an activation, which run in no fixed order.
  if (m_bUpdateQueued) return;
  // Several activations in one turn of the event loop, such as those while frames are restored,
  // end in a single update.
  m_bUpdateQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the update, so that a change caused by the update itself can queue
        // another one.
        m_bUpdateQueued = false;
        UpdateCommands();
      },
      Qt::QueuedConnection);
}

void ScanDataModule::UpdateCommands() {
  // The update is queued, so the user may have moved to another module by now; the shared menu
  // items then belong to that one and must be left as they are.
  if (m_window.CurrentModule() != SCAN_VIEW) return;
  MainMenu& menus = m_window.Menus();
  const bool text = ActiveTextWindow() != nullptr;
  const bool image = ActiveImageWindow() != nullptr;
  const bool document = text || image;
  for (int item :
       {file_item::SAVE, file_item::SAVE_AS, file_item::PRINT, file_item::PRINT_PREVIEW, file_item::PRINT_SETUP}) {
    MainMenu::Enable(menus.Item(MENU_FILE, item), document);
  }
  for (int button : {TB_SAVE, TB_PRINT}) MainMenu::Enable(menus.Button(button), document);
  MainMenu::Enable(menus.Item(MENU_EDIT, edit_item::CUT), text);
  MainMenu::Enable(menus.Item(MENU_EDIT, edit_item::COPY), document);
  MainMenu::Enable(menus.Item(MENU_EDIT, edit_item::PASTE), true);
  MainMenu::Enable(menus.Item(MENU_EDIT, edit_item::CLEAR_ALL_DATA), text);
  // For an image, Cut and Clear All Data disappear instead of turning grey; they come back with a
  // text window or with no document at all. Copy stays, as it works on both kinds.
  menus.Item(MENU_EDIT, edit_item::CUT)->setVisible(!image);
  menus.Item(MENU_EDIT, edit_item::CLEAR_ALL_DATA)->setVisible(!image);
  for (QAction* zoom : {menus.Item(MENU_VIEW, view_item::ZOOM_IN), menus.Item(MENU_VIEW, view_item::ZOOM_OUT),
                        menus.Button(TB_ZOOM_IN), menus.Button(TB_ZOOM_OUT)}) {
    MainMenu::Enable(zoom, image);
  }
}

QMdiSubWindow* ScanDataModule::ActiveFrame() const {
  // currentSubWindow still names a frame while another top-level window, such as the command
  // window, has the focus. A hidden frame can still be current, so it is ruled out here, and
  // commands do not act on a document the user cannot see.
  QMdiSubWindow* frame = m_window.DocumentArea()->currentSubWindow();
  return frame != nullptr && frame->isVisible() ? frame : nullptr;
}

ScanDataForm* ScanDataModule::ActiveTextWindow() const {
  QMdiSubWindow* frame = ActiveFrame();
  return frame != nullptr ? qobject_cast<ScanDataForm*>(frame->widget()) : nullptr;
}

ChildForm* ScanDataModule::ActiveImageWindow() const {
  QMdiSubWindow* frame = ActiveFrame();
  return frame != nullptr ? qobject_cast<ChildForm*>(frame->widget()) : nullptr;
}

void ScanDataModule::ShowFailure(const QString& text) {
  MessageBoxes::ShowTitled(&m_window.Frame(), text, QMessageBox::Ok, QMessageBox::Warning);
}

int ScanDataModule::RunDialog(QDialog& dialog) {
  // A function set in m_runDialog stands in for the modal loop, so a dialog can be driven without
  // waiting for a user; its result is handed on in the same way.
  if (m_runDialog) return m_runDialog(dialog);
  return dialog.exec();
}

// --- the module's windows ------------------------------------------------------------------------------------------

CommandCenter* ScanDataModule::CommandWindow() const {
  return m_CmdForm;
}

ScanDataForm* ScanDataModule::LastTextWindow() const {
  return m_frmScan;
}

ScanDataForm* ScanDataModule::LiveWindow() const {
  return m_liveWindow;
}

QMdiSubWindow* ScanDataModule::LiveFrame() const {
  return m_liveFrame;
}

void ScanDataModule::ShowModule() {
  // An absent setting counts as 1, so the live window appears at the first start. The check mark
  // has to be set before DownLoadStatusScan, which reads it to decide whether the live window
  // returns.
  m_bLiveWindowWanted = Number(kScanDataVisible, 1) > 0;
  m_window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->setChecked(m_bLiveWindowWanted);
  // On the first showing alone, both live pointers are still empty; later calls reuse the window,
  // so its text outlives a change of module.
  if (!m_liveWindow && !m_liveFrame) {
    GetCommandCenter();
    CreateLiveWindow();
  }
  if (m_liveWindow) m_liveWindow->SetScanModuleCurrent(true);
  // Stowed frames come back first, then the live window is settled, so that a wanted live window
  // ends up active above the others.
  DownLoadStatusScan();
  ShowScanDataView();
}

void ScanDataModule::HideModule() {
  // A second call would rebuild the list from frames that are already hidden and so lose the ones
  // recorded by the first.
  if (m_bStowed) return;
  if (m_liveWindow) m_liveWindow->SetScanModuleCurrent(false);
  UpLoadStatusScan();
}

void ScanDataModule::CreateLiveWindow() {
  m_liveWindow = new ScanDataForm(ScanDataForm::Kind::ScanData);
  // The size is taken before the window goes into a frame, because the frame resizes its content.
  const QSize designed = m_liveWindow->size();
  // The window lays out its box by the height it had before each resize, and cannot do so again once squeezed to
  // nothing; a frame never makes it smaller than this.
  m_liveWindow->setMinimumSize(200, 120);
  m_liveFrame = m_window.DocumentArea()->addSubWindow(m_liveWindow);
  m_liveFrame->show();
  // The window has no layout to tell the frame its size: the frame takes the window's own size, then the place and
  // size kept in the settings.
  FitFrameToDesign(m_liveFrame, m_liveWindow, designed);
  // The order counts: the designed size set just before is the starting point, and the stored
  // place and size are applied over it.
  m_liveWindow->SetScanWindowDimensions(false);
  m_liveFrame->setWindowIcon(m_window.Frame().windowIcon());
  m_liveFrame->setProperty("imvaraModuleView", true);
  // Closing hides the window with its text; the main window then shows its own view of the module.
  connect(m_liveWindow, &ScanDataForm::ScanWindowHidden, this, [this] {
    m_window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->setChecked(false);
    m_bLiveWindowWanted = false;
    emit LiveWindowShown(false);
  });
}

void ScanDataModule::ShowScanDataView() {
  // The live window is shown only when it is wanted; otherwise its frame is hidden and the signal
  // reports false. A minimized frame is shown but not made the active one.
  if (m_liveWindow && m_liveFrame && m_bLiveWindowWanted) {
    emit LiveWindowShown(true);
    m_liveFrame->show();
    if (!m_liveFrame->isMinimized()) m_window.DocumentArea()->setActiveSubWindow(m_liveFrame);
    return;
  }
  if (m_liveFrame) m_liveFrame->hide();
  emit LiveWindowShown(false);
}

bool ScanDataModule::AppendScanData(const QString& text) {
  // False tells the caller that the text was not taken, because the live window does not exist
  // until the module is first shown.
  if (!m_liveWindow) return false;
  m_liveWindow->ConvertTextAndAppend(text);
  return true;
}

void ScanDataModule::GetCommandCenter() {
  // An absent setting counts as 1 here too, so the command window is shown at first start.
  m_bCommandWindowShown = Number(kCommandVisible, 1) > 0;
  m_window.Menus().Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->setChecked(m_bCommandWindowShown);
  if (m_bCommandWindowShown) {
    CreateCommandCenter();
    ShowCommandWindowBeside();
  }
  // A window that was not made counts as closed, so the first ToggleCommandWindow creates it and
  // SendString refuses until then.
  m_bCommandWindowClosed = !m_bCommandWindowShown;
}

void ScanDataModule::CreateCommandCenter() {
  m_CmdForm = new CommandCenter(&m_window.Frame());
  // Closing destroys the window, while ToggleCommandWindow merely hides it. The closed handler
  // below therefore marks it as gone, and the next toggle builds a new one instead of showing the
  // old.
  m_CmdForm->setAttribute(Qt::WA_DeleteOnClose);
  // The window is named by the command it encodes, not by its temporary file.
  m_CmdForm->SetBarCodeViewer([this](const QString& path, const QString& command) {
    m_imaging.OpenImageWindow(path, ChildForm::BARCODE, Literal("SCN_CMD_BAR_CODE") + QStringLiteral(" - ") + command);
  });
  if (!CApplicationSettings::ReadSetting(kCommandLeft) && !CApplicationSettings::ReadSetting(kCommandLeft, true)) {
    // Never placed: beside the main window's top right corner, over its document area.
    const QRect area(m_window.DocumentArea()->mapToGlobal(QPoint(0, 0)), m_window.DocumentArea()->size());
    // The window keeps 16 pixels from the right and top edges of the area. With the area from x =
    // 100 and 1000 wide, its right edge is 1099, and a frame 300 wide goes to x = 783.
    m_CmdForm->move(area.right() - m_CmdForm->frameGeometry().width() - 16, area.top() + 16);
  }
  connect(m_CmdForm, &CommandCenter::CommandCenterClosed, this, [this] {
    // Closed by the user: made again when View > Serial Command Window asks for it.
    m_bCommandWindowClosed = true;
    m_bCommandWindowShown = false;
    m_window.Menus().Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->setChecked(false);
  });
}

void ScanDataModule::ShowCommandWindowBeside() {
  // Shown with the module, the window floats beside the main window without taking the keyboard from it.
  m_CmdForm->show();
  // The keyboard is handed back only when the main window is visible; at start-up the module may
  // be shown before it.
  if (m_window.Frame().isVisible()) m_window.Frame().activateWindow();
}

void ScanDataModule::UpLoadStatusScan() {
  // Set first, since it tells HideModule that the frames are already put away and
  // DownLoadStatusScan that there is something to bring back.
  m_bStowed = true;
  m_stowed.clear();
  ScanDataForm* live = m_liveWindow;
  ChildForm* processed = m_imaging.ProcessedWindow();
  // Bottom to top, so that restoring them in order puts them back in the same stacking.
  const QList<QMdiSubWindow*> frames = m_window.DocumentArea()->subWindowList(QMdiArea::StackingOrder);
  for (QMdiSubWindow* frame : frames) {
    auto* text = qobject_cast<ScanDataForm*>(frame->widget());
    auto* image = qobject_cast<ChildForm*>(frame->widget());
    // Frames that hold neither a text nor an image window are left alone, and so is the processed
    // image, which belongs to the imaging module.
    if (text == nullptr && (image == nullptr || image == processed)) continue;
    // The live window is kept even while hidden; what to do with it on return is decided then.
    if (text != live && !frame->isVisible()) continue;
    Stowed stowed;
    stowed.frame = frame;
    // Geometry and minimized state are read before the frame is hidden and are applied again on
    // return.
    stowed.geometry = frame->geometry();
    stowed.minimized = frame->isMinimized();
    m_stowed.push_back(stowed);
    frame->hide();
  }
  if (m_CmdForm) m_CmdForm->hide();
}

void ScanDataModule::DownLoadStatusScan() {
  // Without a preceding UpLoadStatusScan nothing is touched, as on the very first showing of the
  // module.
  if (!m_bStowed) return;
  m_bStowed = false;
  // The menu item's check mark stands for the user's wish at the time of return, not at the time
  // of leaving.
  const bool liveWanted = m_window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->isChecked();
  for (const Stowed& stowed : m_stowed) {
    QMdiSubWindow* frame = stowed.frame;
    if (frame == nullptr) continue;  // closed meanwhile
    if (auto* image = qobject_cast<ChildForm*>(frame->widget())) {
      // An image window made for a device image that never came has nothing to show.
      if (!image->m_bIsImageSaved && !image->m_bIsOpenFromDevice && image->m_docType != ChildForm::CLIPBOARD) continue;
    } else if (auto* text = qobject_cast<ScanDataForm*>(frame->widget());
               text != nullptr && text->m_bIsScanDataWindow) {
      // Text documents return whatever the check mark says; this test holds back just the live
      // window, which ShowScanDataView deals with afterwards.
      if (!liveWanted) continue;
    }
    if (stowed.minimized) {
      frame->showMinimized();
    } else {
      // A maximized frame keeps filling the area; giving it the recorded geometry would shrink it
      // while it still counts as maximized.
      if (!frame->isMaximized()) frame->setGeometry(stowed.geometry);
      frame->show();
    }
  }
  // The command window is not in the list of frames, since it floats outside the document area;
  // its own check mark decides.
  if (m_CmdForm && m_window.Menus().Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->isChecked()) {
    ShowCommandWindowBeside();
  }
  m_stowed.clear();
}

void ScanDataModule::ToggleScanDataWindow() {
  QAction* item = m_window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW);
  // The wish is flipped before ShowScanDataView reads it, and stored afterwards for the next
  // start.
  m_bLiveWindowWanted = !m_bLiveWindowWanted;
  item->setChecked(m_bLiveWindowWanted);
  ShowScanDataView();
  CApplicationSettings::WriteSetting(kScanDataVisible, m_bLiveWindowWanted ? 1 : 0);
  QueueUpdate();
}

void ScanDataModule::ToggleCommandWindow() {
  QAction* item = m_window.Menus().Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW);
  if (!m_bCommandWindowShown) {
    // The window is created when it was never made or has been closed; one that was only hidden is
    // shown again with its contents. The closed mark is cleared here because CreateCommandCenter
    // does not do it, and SendString sends nothing while it is set.
    if (m_bCommandWindowClosed || !m_CmdForm) {
      CreateCommandCenter();
      m_bCommandWindowClosed = false;
    }
    item->setChecked(true);
    m_bCommandWindowShown = true;
    // Asked for by the user, the window may take the keyboard, unlike in ShowCommandWindowBeside.
    m_CmdForm->show();
  } else {
    item->setChecked(false);
    m_bCommandWindowShown = false;
    if (m_CmdForm) m_CmdForm->hide();
  }
  CApplicationSettings::WriteSetting(kCommandVisible, m_bCommandWindowShown ? 1 : 0);
}

void ScanDataModule::SetScanDataDefaultSettings() {
  m_bLiveWindowWanted = true;
  CApplicationSettings::WriteSetting(kScanDataVisible, 1);
  m_window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->setChecked(true);
  ShowScanDataView();
  if (ScanDataForm* live = m_liveWindow) {
    // The frame leaves its minimized or maximized state first, so that the default dimensions
    // apply to a normal frame.
    if (QWidget* frame = live->parentWidget()) frame->showNormal();
    live->SetScanWindowDimensions(true);
  }
  // Declaring the window hidden forces the toggle into its showing branch, whatever the state was.
  // That creates a missing window, shows it and stores 1.
  m_bCommandWindowShown = false;
  ToggleCommandWindow();
  if (m_CmdForm) m_CmdForm->SetCommandWindowDimensions(true);
  m_window.Menus().Item(MENU_VIEW, view_item::SERIAL_COMMAND_WINDOW)->setChecked(true);
  QueueUpdate();
}

void ScanDataModule::OnMainWindowClosing() {
  // The windows are told of the closing first, ahead of the main window's own end. The command
  // window then stores its dimensions and commands while it still exists; without one there is
  // nothing to store.
  if (m_liveWindow) m_liveWindow->SetApplicationClosing(true);
  if (!m_CmdForm) return;
  m_CmdForm->SetApplicationClosing(true);
  m_CmdForm->SaveCommandWindowDimensions();
  m_CmdForm->StoreCmdsInToReg();
}

// --- string sets ---------------------------------------------------------------------------------------------------

void ScanDataModule::GetIntialSettings() {
  QString error;
  // A failed load is reported but does not stop the start: captions and selection are then filled
  // from what m_sets holds.
  if (!m_sets.Load(StringSetFile::ReadPath(), &error)) ShowFailure(error);
  if (QMenu* sets = m_window.Menus().SubMenu(MENU_EDIT, edit_item::SELECT_STRING_SET)) {
    for (int s = 0; s < StringSetFile::kSets; ++s) {
      if (QAction* item = sets->actions().value(s)) item->setText(scan_data::PlainMenuCaption(Set(s).name));
    }
  }
  // The first set is selected after each load, so a caller that wants another one, such as
  // ModifyStringSet, has to select it afterwards.
  SelectStringSet(0);
}

void ScanDataModule::SelectStringSet(int set) {
  // A number outside the sets is ignored and the present selection stays.
  if (set < 0 || set >= StringSetFile::kSets) return;
  // Stored before the captions are rebuilt, because ShowStringCaptions reads the selected set from
  // this field.
  m_nSCNStringClickFlag = set;
  ShowStringCaptions();
  CheckStringSet(set);
}

void ScanDataModule::ShowStringCaptions() {
  QMenu* strings = m_window.Menus().SubMenu(MENU_VIEW, view_item::STRINGS);
  if (strings == nullptr) return;
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(8);
  const StringSet& set = Set(m_nSCNStringClickFlag);
  // Menu position and string number are the same k, and SendString gets that k too, so the items
  // must stay in the order of the strings.
  for (int k = 0; k < StringSet::kStrings; ++k) {
    QAction* item = strings->actions().value(k);
    if (item == nullptr) continue;
    item->setFont(font);
    item->setText(scan_data::StringItemCaption(k, set.strings.at(static_cast<std::size_t>(k))));
  }
}

void ScanDataModule::CheckStringSet(int set) {
  QMenu* sets = m_window.Menus().SubMenu(MENU_EDIT, edit_item::SELECT_STRING_SET);
  if (sets == nullptr) return;
  for (int s = 0; s < StringSetFile::kSets; ++s) {
    // A click flips the mark of a checkable item by itself. Setting all the marks again keeps one
    // set checked, also when the user picks the set that is already selected.
    if (QAction* item = sets->actions().value(s)) item->setChecked(s == set);
  }
}

void ScanDataModule::ModifyStringSet() {
  // The index is copied out of the editor inside the block, because the editor is destroyed at its
  // end, before the sets are loaded again. The dialog's result is not asked for: the steps below
  // run after a cancel as well.
  int chosen = m_nSCNStringClickFlag;
  {
    StringSetModifier editor(m_nSCNStringClickFlag, &m_window.Frame());
    RunDialog(editor);
    chosen = editor.m_nTempIndex;
  }
  // Names and comment switches as the editor saved them; the strings as it left them.
  GetIntialSettings();
  // The table is laid over the loaded sets, so this must come after GetIntialSettings, which would
  // overwrite the strings with those of the file.
  const StringSetModifier::StringTable& table = StringSetModifier::Strings();
  for (int s = 0; s < StringSetFile::kSets; ++s) {
    for (int k = 0; k < StringSet::kStrings; ++k) {
      m_sets.sets[static_cast<std::size_t>(s)].strings[static_cast<std::size_t>(k)] =
          table[static_cast<std::size_t>(s)][static_cast<std::size_t>(k)];
    }
  }
  // Selecting again brings back the editor's choice after the load went to the first set, and
  // redraws the captions from the strings just copied.
  SelectStringSet(chosen);
}

void ScanDataModule::SendString(int k) {
  if (k < 0 || k >= StringSet::kStrings) return;
  // The command window does the sending, so without one nothing goes out. A window that is merely
  // hidden still sends.
  if (!m_CmdForm || m_bCommandWindowClosed) return;
  const StringSet& set = Set(m_nSCNStringClickFlag);
  // The set's own switch goes along and says whether comments are allowed in its strings.
  m_CmdForm->ExecuteRawCommand(set.strings.at(static_cast<std::size_t>(k)), set.commentsAllowed);
}

void ScanDataModule::OnStopReader() {
  CCommunicationHandler* port = m_link.Port();
  // Without a port or an open session there is no reading to stop, and the key has no effect.
  if (port == nullptr || !m_link.IsSessionOpen()) return;
  // Past the request queue, which may be busy with the very reading this stops; the worker keeps off the port
  // meanwhile.
  const auto loan = m_link.LendPort();
  // One character, the escape code 27. The loan above is held until the function returns, so it
  // covers the whole write.
  TSTRING escape("\x1b", 1u);
  port->Write(&escape, 0, 1, true);
}

bool ScanDataModule::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application and sees a key press once for the native window and again
  // for the widgets it is passed to. Matching the window handle acts on it once, and keys typed in
  // dialogs or the command window, which have handles of their own, do not match.
  if (event->type() == QEvent::KeyPress && watched == m_window.Frame().windowHandle() &&
      m_window.CurrentModule() == SCAN_VIEW) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    // Escape stops the reader with any modifier held. The function keys require Ctrl, Alt and Meta
    // to be up, so combinations such as Alt+F4 send nothing; Shift is not looked at.
    if (key->key() == Qt::Key_Escape) {
      OnStopReader();
    } else if (plain && key->key() >= Qt::Key_F2 && key->key() <= Qt::Key_F12) {
      // The string goes to the device: one command at a time, as from View > Strings.
      const int k = key->key() - Qt::Key_F2;
      m_window.RunDeviceCommand(QStringLiteral("F%1").arg(k + 2), [this, k] { SendString(k); });
    }
  }
  // The key is not consumed: after the action it goes on to the focused widget as usual.
  return QObject::eventFilter(watched, event);
}

// --- files ---------------------------------------------------------------------------------------------------------

bool ScanDataModule::IsFileAlreadyOpen(const QString& path) const {
  // The list includes hidden frames, so a document that is open but not visible also counts.
  for (QMdiSubWindow* frame : m_window.DocumentArea()->subWindowList()) {
    if (auto* text = qobject_cast<ScanDataForm*>(frame->widget());
        text != nullptr && SameFile(text->m_strFilePath, path)) {
      return true;
    }
    if (auto* image = qobject_cast<ChildForm*>(frame->widget());
        image != nullptr && SameFile(image->m_strFilePath, path)) {
      return true;
    }
  }
  return false;
}

void ScanDataModule::OpenFile() {
  FilePrompt prompt;
  prompt.open = true;
  prompt.filter = Literal("SCN_DLG_FILTER");
  prompt.filterIndex = 4;
  const std::optional<FileChoice> choice = AskForFile(&m_window.Frame(), prompt);
  if (!choice) return;
  OpenPath(choice->path);
}

void ScanDataModule::OpenPath(const QString& path) {
  // A file that is already open is not opened again, and its window is not brought forward.
  if (path.isEmpty() || IsFileAlreadyOpen(path)) return;
  QByteArray head;
  QFile file(path);
  // Just the first bytes are read, enough to tell the kind. When the file cannot be opened, head
  // stays empty and the decision rests on the path and no content.
  if (file.open(QIODevice::ReadOnly)) head = file.read(scan_data::kClassifyBytes);
  file.close();
  switch (scan_data::ClassifyOpenFile(path, head)) {
    case scan_data::OpenKind::Text:
      GetScanDataWindow(path);
      return;
    case scan_data::OpenKind::Bitmap:
    case scan_data::OpenKind::Kim: {
      // Both image kinds share this branch, so the kind is worked out again from the same path and
      // bytes to choose the document type.
      const bool kim = scan_data::ClassifyOpenFile(path, head) == scan_data::OpenKind::Kim;
      if (ChildForm* form = m_imaging.OpenImageWindow(path, kim ? ChildForm::KIM : ChildForm::BITMAP)) {
        m_imaging.SetScanImageWindow(form);
        if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget())) {
          m_window.DocumentArea()->setActiveSubWindow(frame);
        }
        m_window.Menus().Item(MENU_EDIT, edit_item::CUT)->setVisible(false);
      }
      return;
    }
    case scan_data::OpenKind::Unknown:
      MessageBoxes::Show(&m_window.Frame(), Literal("IMG_CORRUPT_BMP_FILE"), QFileInfo(path).fileName());
      return;
  }
}

ScanDataForm* ScanDataModule::GetScanDataWindow(const QString& path) {
  auto* form = new ScanDataForm(ScanDataForm::Kind::TextDocument, path);
  QString error;
  // The file is loaded before the form enters the document area, so a failure leaves no empty
  // frame behind. The form has no parent yet and has to be deleted by hand; the caller gets null
  // after the message.
  if (!form->LoadTextFile(path, &error)) {
    delete form;
    ShowFailure(error);
    return nullptr;
  }
  const QSize designed = form->size();
  form->setMinimumSize(200, 120);
  QMdiSubWindow* frame = m_window.DocumentArea()->addSubWindow(form);
  // A text document is destroyed with its frame, whereas closing the live window only hides it.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWindowIcon(m_window.Frame().windowIcon());
  frame->show();
  FitFrameToDesign(frame, form, designed);
  // The form brings its own entry for the Window menu; the caption is cleaned for menu use before
  // the entry is added.
  if (QAction* entry = form->m_NewWndMenuItem) {
    entry->setText(scan_data::PlainMenuCaption(entry->text()));
    MainMenu::SetAvailable(entry, true);
    entry->setEnabled(true);
    m_window.Menus().Menu(MENU_WINDOW)->addAction(entry);
  }
  m_window.DocumentArea()->setActiveSubWindow(frame);
  m_frmScan = form;
  return form;
}

bool ScanDataModule::SaveText(ScanDataForm* form, const QString& path) {
  QString error;
  // Failures are reported here, so callers need only test the result and must not show a second
  // message.
  if (form->SaveTextFile(path, &error)) return true;
  ShowFailure(error);
  return false;
}

bool ScanDataModule::Save() {
  if (ScanDataForm* text = ActiveTextWindow()) {
    // A document that has a path is written back without a question.
    if (!text->m_strFilePath.isEmpty()) return SaveText(text, text->m_strFilePath);
    // The live window before its first save.
    FilePrompt prompt;
    prompt.open = false;
    prompt.filter = Literal("SCN_FILE_FORMAT_TEXT");
    prompt.filterIndex = 1;
    const std::optional<FileChoice> choice = AskForFile(&m_window.Frame(), prompt);
    // The path, name and title are taken over only after the file was written. A cancel or a
    // failed write leaves the window unnamed, so the next Save asks again.
    if (!choice || !SaveText(text, choice->path)) return false;
    text->m_strFilePath = choice->path;
    text->m_strFileName = QFileInfo(choice->path).fileName();
    text->setWindowTitle(scan_data::SavedLiveWindowCaption(text->m_strFileName));
    m_window.Menus().Item(MENU_VIEW, view_item::SCAN_DATA_WINDOW)->setChecked(false);
    // The item goes off; the saved window stays shown as it is.
    m_bLiveWindowWanted = false;
    return true;
  }
  if (ChildForm* image = ActiveImageWindow()) {
    // An image already saved counts as success without being written again; otherwise the imaging
    // module asks for a name.
    return image->m_bIsImageSaved || m_imaging.SaveImageAsFileName();
  }
  return false;
}

bool ScanDataModule::SaveAs() {
  if (ScanDataForm* text = ActiveTextWindow()) {
    FilePrompt prompt;
    prompt.open = false;
    prompt.filter = Literal("SCN_FILE_FORMAT_TEXT");
    prompt.filterIndex = 1;
    const std::optional<FileChoice> choice = AskForFile(&m_window.Frame(), prompt);
    if (!choice || !SaveText(text, choice->path)) return false;
    // The live window is written as a copy and keeps its path and title, so it goes on as the live
    // window. Save, in contrast, ties it to the file.
    if (!text->m_bIsScanDataWindow) {
      // A text window now stands for the file it was saved to.
      text->m_strFilePath = choice->path;
      text->m_strFileName = QFileInfo(choice->path).fileName();
      text->setWindowTitle(text->m_strFileName);
      if (text->m_NewWndMenuItem) text->m_NewWndMenuItem->setText(scan_data::PlainMenuCaption(text->m_strFileName));
    }
    return true;
  }
  if (ChildForm* image = ActiveImageWindow()) {
    // Images from the device go through the imaging module's own saving; the others are saved and
    // renamed here.
    if (image->m_bIsOpenFromDevice) return m_imaging.SaveImageAsFileName();
    SaveImageAs(image);
    return image->m_bIsImageSaved;
  }
  MessageBoxes::ShowTitled(&m_window.Frame(), Literal("SCN_WORNG_WINDOW_SELECTION"));
  return false;
}

void ScanDataModule::SaveImageAs(ChildForm* form) {
  FilePrompt prompt;
  prompt.open = false;
  prompt.filter = Literal("SCN_DLG_OPEN");
  prompt.filterIndex = 1;
  const std::optional<FileChoice> choice = AskForFile(&m_window.Frame(), prompt);
  // Choosing the image's present file changes nothing and writes nothing.
  if (!choice || SameFile(choice->path, form->m_strFilePath)) return;
  // The name's own extension decides where it names one of the two kinds; else the filter chosen.
  const QString suffix = QFileInfo(choice->path).suffix().toLower();
  // "a.kim" is saved as KIM and "a.bmp" as bitmap under either filter. A name such as "a" or
  // "a.png" leaves it to the filter: the second one gives KIM, any other a bitmap.
  const bool kim = suffix == QLatin1String("kim") || (suffix != QLatin1String("bmp") && choice->filterIndex == 2);
  // Kept before the title changes, because the window's menu entry is removed by its old caption
  // further down.
  const QString oldCaption = form->windowTitle();
  // When the writing fails, the form keeps its old path, title and menu entry.
  if (!form->SaveImageInBMPAndJPEG(choice->path, kim ? 0 : 8)) return;
  form->m_strFilePath = choice->path;
  form->m_strFileName = QFileInfo(choice->path).fileName();
  form->setWindowTitle(form->m_strFileName);
  CImagingModule& imaging = m_imaging;
  // The old entry goes before the new one is added, and the check comes last, since it needs the
  // new entry.
  imaging.RemoveWindowEntry(oldCaption);
  imaging.AddWindowEntry(form, form->m_strFileName);
  imaging.CheckWindowEntry(form, true);
}

void ScanDataModule::Print(bool preview) {
  if (ScanDataForm* text = ActiveTextWindow()) {
    CPrintOptions& printing = *m_printing;
    // The mark is cleared for this printing and put back afterwards. The restore stands behind the
    // catch, so it also happens when printing throws a standard exception, which is shown as a
    // message.
    const bool configure = printing.m_bFromConfigure;
    printing.m_bFromConfigure = false;
    try {
      if (preview) {
        text->PrintPreview(printing);
      } else {
        text->Print(printing);
      }
    } catch (const std::exception& e) {
      ShowFailure(QString::fromLocal8Bit(e.what()));
    }
    printing.m_bFromConfigure = configure;
    return;
  }
  // Images are printed by the imaging module; with neither kind of document active the user gets a
  // message instead.
  if (ActiveImageWindow() != nullptr) {
    m_imaging.Print(preview);
    return;
  }
  MessageBoxes::ShowTitled(&m_window.Frame(), Literal("SCN_TEXT_DOCUMENT_PRINT"));
}

// --- edit and zoom -------------------------------------------------------------------------------------------------

void ScanDataModule::Cut() {
  if (ScanDataForm* text = ActiveTextWindow()) text->CutSelection();
}

void ScanDataModule::Copy() {
  if (ScanDataForm* text = ActiveTextWindow()) {
    text->CopySelection();
  } else if (ChildForm* image = ActiveImageWindow()) {
    const QImage picture = image->get_CurrentImage();
    // An empty picture is not copied, so what the clipboard held before stays there.
    if (!picture.isNull()) QApplication::clipboard()->setImage(picture);
  }
}

void ScanDataModule::Paste() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr) return;
  // Text takes precedence over a picture. When the clipboard offers both and no text window is
  // active, nothing is pasted and no image window opens.
  if (data->hasText()) {
    if (ScanDataForm* text = ActiveTextWindow()) text->PasteText();
    return;
  }
  // The clipboard can announce an image that cannot be decoded; the null test catches that before
  // a window is made.
  if (!data->hasImage() || QApplication::clipboard()->image().isNull()) return;
  // A picture on the clipboard opens in an image window of its own.
  CImagingModule& imaging = m_imaging;
  auto* form = new ChildForm(&imaging);
  QMdiSubWindow* frame = m_window.DocumentArea()->addSubWindow(form);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWindowIcon(m_window.Frame().windowIcon());
  // The frame is shown only after the form has loaded. On failure it is closed, and its
  // delete-on-close attribute, set before this point, removes it together with the form.
  if (!form->ChildForm_Load()) {
    frame->close();
    return;
  }
  frame->show();
  m_window.DocumentArea()->setActiveSubWindow(frame);
}

void ScanDataModule::ClearAllData() {
  // Without an active text window the call does nothing, as with Cut.
  if (ScanDataForm* text = ActiveTextWindow()) text->ClearAllData();
}

void ScanDataModule::Zoom(bool in) {
  ChildForm* image = ActiveImageWindow();
  if (image == nullptr) return;
  image->UpdateZoomWindow(in ? CChildFormZoom::ZOOMIN : CChildFormZoom::ZOOMOUT);
  // The percentage is read after the zoom step, so the status panel shows the new value.
  m_window.SetStatusPanelText(4, scan_data::ZoomStatusText(in, image->ZoomPercent(), Literal("CMN_ZOOM")));
}
