/*
 * Runs the imaging side of the main window: it owns the flow from a capture button to a picture in
 * a window, and the file, print, zoom and shipping commands on those pictures. A capture must pass
 * CaptureGate and leaves its kind in m_imageMode, which later chooses a window caption. Decode
 * wraps the device's bytes in an opaque image, and the showing methods unwrap it with DocumentOf
 * and drop the temporary file. Saving, printing and zooming find their target through
 * ActiveImageWindow. m_previewActive is atomic because decoding, which runs on a worker, reads it
 * too.
 */
#include "shell/mainwindow/imaging_module.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include "forms/config/form_configure_progress_bar.h"
#include "imaging/device_image_decoder.h"
#include "imaging/dib_doc.h"
#include "imaging/image_processing.h"
#include "imaging/image_save_formats.h"
#include "imaging/picture_files.h"
#include "model/device_link.h"
#include "services/application_settings.h"
#include "services/print_options.h"
#include "shell/mainwindow/device_connection.h"
#include "shell/mainwindow/main_menu.h"
#include "shell/mainwindow/module_commands.h"
#include "shell/mainwindow/module_window.h"
#include "shell/mainwindow/window_settings.h"
#include "shell/message_boxes.h"
#include "terminal/command_center.h"

namespace {

// A decoded device image: its document, which holds the picture and the image as the device sent it.
class DecodedImage : public DecodedDeviceImage {
 public:
  explicit DecodedImage(std::shared_ptr<CDibDoc> document) : m_document(std::move(document)) {}
  [[nodiscard]] const std::shared_ptr<CDibDoc>& Document() const { return m_document; }

 private:
  std::shared_ptr<CDibDoc> m_document;
};

// Gives null for a null image as well as for one of another class, since dynamic_cast passes null
// through. The callers hand that null on to the window that is to show the picture.
std::shared_ptr<CDibDoc> DocumentOf(const std::shared_ptr<DecodedDeviceImage>& image) {
  const auto* decoded = dynamic_cast<const DecodedImage*>(image.get());
  return decoded != nullptr ? decoded->Document() : nullptr;
}

}  // namespace

// A null link selects the shared FacadeDeviceLink. The order of the body matters: LoadControls
// must have filled m_controls before the buttons are connected, and before WireCommands, which
// ends by disabling those same buttons.
CImagingModule::CImagingModule(ModuleWindow& window, DeviceConnection& connection, ModuleCommands& commands,
                               CPrintOptions*& printing, DeviceLink* link)
    : m_window(window),
      m_connection(connection),
      m_printing(printing),
      m_link(link != nullptr ? *link : FacadeDeviceLink::Instance()) {
  m_imageDelayOn = window_settings::Number(QStringLiteral("Imaging\\ImageDelayActive"), 0) > 0;
  // A negative stored delay becomes 0.
  m_imageDelayMs = std::max(0, window_settings::Number(QStringLiteral("Imaging\\ImageDelaymsecs"), 0));
  m_panels = std::make_unique<CImagingPanels>();
  m_controls = m_panels->LoadControls();
  const auto dock = [&](QWidget* panel, const char* name, Qt::DockWidgetArea area) {
    auto* d = new QDockWidget(&m_window.Frame());
    // QMainWindow identifies docks by object name when it saves and restores its layout, so the
    // names have to stay stable and distinct.
    d->setObjectName(QString::fromLatin1(name));
    // An empty widget in place of the title bar hides it. Together with the missing dock features
    // this leaves the user no way to move, float or close the panel, so its visibility is decided
    // in code.
    d->setTitleBarWidget(new QWidget(d));
    d->setFeatures(QDockWidget::NoDockWidgetFeatures);
    d->setWidget(panel);
    m_window.Frame().addDockWidget(area, d);
    d->hide();
    return d;
  };
  m_actionDock = dock(m_panels->ActionPanel(), "ImagingActionDock", Qt::RightDockWidgetArea);
  m_settingsDock = dock(m_panels->SettingsPanel(), "ImageSettingsDock", Qt::BottomDockWidgetArea);

  // The capture, snapshot and preview buttons talk to the device: one command at a time.
  const auto device = [this](QPushButton* button, void (CImagingModule::*command)()) {
    // The caption is read at each click and not when connecting, because the snapshot button's
    // text is set again in CreateFormOnSameThread.
    connect(button, &QPushButton::clicked, this, [this, button, command] {
      m_window.RunDeviceCommand(button->text(), [this, command] { (this->*command)(); });
    });
  };
  device(m_controls.m_pBtnCaptureImage, &CImagingModule::CaptureBaseline);
  device(m_controls.m_pBtnCaptureProcess, &CImagingModule::CaptureProcessed);
  device(m_controls.m_pBtnSnapShot, &CImagingModule::Snapshot);
  device(m_controls.m_pBtnPreviewMode, &CImagingModule::PreviewMode);

  // Image windows follow the document area's activation.
  connect(m_window.DocumentArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* activated) {
    if (m_activeForm) m_activeForm->ChildForm_Deactivate();
    // Any other kind of window, or no window at all, leaves m_activeForm null, so the next
    // activation has no form to deactivate.
    m_activeForm = activated != nullptr ? qobject_cast<ChildForm*>(activated->widget()) : nullptr;
    if (m_activeForm) m_activeForm->ChildForm_Activated();
  });
  WireCommands(commands);
}

CImagingModule::~CImagingModule() {
  // Removes what is still registered; a file that RemoveTemporaryFile has dealt with is no longer
  // in the collection.
  for (const QString& path : m_pTempFileCollection) QFile::remove(path);
}

// --- commands
// ---------------------------------------------------------------------------------------------------------

void CImagingModule::WireCommands(ModuleCommands& commands) {
  MainMenu& menus = m_window.Menus();
  // Registers a command for the imaging module alone. The menu item and the toolbar button of one
  // command are separate actions, so each needs its own registration.
  const auto here = [&](QAction* action, std::function<void()> handler) {
    commands.Register(action, IMAGING_VIEW, std::move(handler));
  };
  // Registers a command for whichever module is shown. Such a handler can run before ShowView has
  // created the view, which is why those that use m_ImagingView test it first.
  const auto anywhere = [&](QAction* action, std::function<void()> handler) {
    commands.Register(action, ModuleCommands::kAnyModule, std::move(handler));
  };
  here(menus.Item(MENU_FILE, file_item::OPEN), [this] { OpenImageToShow(); });
  here(menus.Button(TB_OPEN), [this] { OpenImageToShow(); });
  here(menus.Item(MENU_FILE, file_item::SAVE), [this] { SaveUnsaveImage(); });
  here(menus.Button(TB_SAVE), [this] { SaveUnsaveImage(); });
  here(menus.Item(MENU_FILE, file_item::SAVE_AS), [this] { SaveImageAsFileName(); });
  here(menus.Item(MENU_FILE, file_item::PRINT), [this] { Print(false); });
  here(menus.Button(TB_PRINT), [this] { Print(false); });
  here(menus.Item(MENU_FILE, file_item::PRINT_PREVIEW), [this] { Print(true); });

  // Image settings from and to INI files and the device (shown in this module only).
  QMenu* read = menus.SubMenu(MENU_FILE, file_item::READ_SETTINGS);
  QMenu* write = menus.SubMenu(MENU_FILE, file_item::WRITE_SETTINGS);
  // The two holders open their sub-menus in every state; the device items in them follow EnableImagingOptions.
  for (int holder : {file_item::READ_SETTINGS, file_item::WRITE_SETTINGS}) {
    MainMenu::SetAvailable(menus.Item(MENU_FILE, holder), true);
    MainMenu::Enable(menus.Item(MENU_FILE, holder), true);
  }
  // The sub-menu entries are found by position: 0 is the INI file and 1 the device.
  // EnableImagingOptions relies on the same positions, so reordering the menu means changing both
  // places.
  anywhere(read->actions().value(0), [this] {
    if (m_ImagingView) m_ImagingView->LoadSettingsFromINIFile();
  });
  anywhere(read->actions().value(1), [this] {
    if (m_ImagingView) m_ImagingView->ReadSettingsFromDevice();
  });
  anywhere(write->actions().value(0), [this] {
    if (m_ImagingView) m_ImagingView->WriteSettingsToINI();
  });
  anywhere(write->actions().value(1), [this] {
    if (m_ImagingView) m_ImagingView->WriteSettingsToDevice();
  });

  anywhere(menus.Item(MENU_VIEW, view_item::IMAGE_SETTINGS), [this] { ToggleImageSettings(); });
  // Zoom works on the active image window in any module, and on the view in this one.
  anywhere(menus.Item(MENU_VIEW, view_item::ZOOM_IN), [this] { Zoom(true); });
  anywhere(menus.Item(MENU_VIEW, view_item::ZOOM_OUT), [this] { Zoom(false); });
  anywhere(menus.Button(TB_ZOOM_IN), [this] { Zoom(true); });
  anywhere(menus.Button(TB_ZOOM_OUT), [this] { Zoom(false); });

  // Shipping: enabled by the image windows.
  anywhere(menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE), [this] { ShipImage(); });
  MainMenu::SetAvailable(menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES), true);
  if (QMenu* buffers = menus.SubMenu(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES)) {
    for (int buffer = 0; buffer < 2; ++buffer) {
      // value() gives null for a position the menu does not have, and that entry is skipped.
      QAction* item = buffers->actions().value(buffer);
      if (item == nullptr) continue;
      item->setCheckable(true);
      item->setChecked(buffer == m_iFrameBuffer);
      anywhere(item, [this, buffer] { SetFrameBuffer(buffer); });
    }
  }
  // Both entries start disabled and follow EnableImageCommands from then on.
  for (QAction* item : {menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE),
                        menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES)}) {
    item->setEnabled(false);
  }
  // The device commands stay off until OnModuleChanged or ShowImageButtons has asked whether an
  // imager is there.
  EnableImagingOptions(false);
}

// The view is created on the first call and reused afterwards. The crop rectangle, the maximized
// state and the activation are renewed on each call, so changed image dimensions reach an existing
// view as well.
QMdiSubWindow* CImagingModule::ShowView() {
  if (!m_ImagingView) {
    m_ImagingView = new frmImagingView(m_controls);
    m_ImagingView->setObjectName(QStringLiteral("ImagingView"));
    m_panels->ForwardTo(m_ImagingView);
    // Connected before frmImagingView_Load runs, so that an event sent during loading would
    // already be handled.
    connect(m_ImagingView, &frmImagingView::m_pEventHandler, this, [this](QObject*, int event) {
      QDockWidget* ports = m_window.PortSettingsPanel();
      // A port panel that has no content yet is not shown, whatever the view asks for.
      if (event == frmImagingView::EV_SHOW_PORT_SETTING_WINDOW && ports->widget() != nullptr) ports->show();
      if (event == frmImagingView::EV_HIDE_PORT_SETTING_WINDOW) ports->hide();
    });
    m_viewFrame = m_window.DocumentArea()->addSubWindow(m_ImagingView);
    m_viewFrame->setWindowIcon(m_window.Frame().windowIcon());
    m_viewFrame->setProperty("imvaraModuleView", true);
    m_ImagingView->frmImagingView_Load();
  }
  // The rectangle is one larger than the image each way: 640 by 480 gives 641 by 481.
  m_ImagingView->SetCropRectangle(m_connection.ImageWidth() + 1, m_connection.ImageHeight() + 1);
  m_viewFrame->showMaximized();
  m_window.DocumentArea()->setActiveSubWindow(m_viewFrame);
  return m_viewFrame;
}

// Brings panels, windows and commands in line with the module now shown. A running preview or
// snapshot is cancelled on any change, including one into imaging.
void CImagingModule::OnModuleChanged(int module) {
  const bool imaging = module == IMAGING_VIEW;
  if (m_ImagingView && (m_ImagingView->IsPreviewModeOn() || m_ImagingView->IsSnapShot())) {
    m_ImagingView->CancelSnapshotPreviewMode();
  }
  m_actionDock->setVisible(imaging);
  // The settings panel needs both the module and the check mark of its menu item.
  // ToggleImageSettings applies the same rule, so the mark survives a visit to another module.
  m_settingsDock->setVisible(imaging && m_window.Menus().Item(MENU_VIEW, view_item::IMAGE_SETTINGS)->isChecked());
  // The processed-image window is hidden outside imaging and comes back with it. One whose picture
  // is neither saved nor from the device is left as it is.
  if (m_pFrmChildInImg && (m_pFrmChildInImg->m_bIsImageSaved || m_pFrmChildInImg->m_bIsOpenFromDevice)) {
    if (QWidget* frame = m_pFrmChildInImg->parentWidget()) {
      // Leaves the maximized or minimized state before hiding.
      if (!imaging) frame->showNormal();
      frame->setVisible(imaging);
    }
  }
  if (imaging) {
    // The imager question is put only to a connected device, since && stops at the first no.
    EnableImagingOptions(m_link.IsDeviceConnected() && m_link.AskIsImager());
    EnableZoom();
  }
}

void CImagingModule::EnableZoom() {
  // The toolbar's zoom buttons do what View > Zoom In/Out do: the view zooms in this module whatever window is active.
  MainMenu& menus = m_window.Menus();
  for (QAction* zoom : {menus.Item(MENU_VIEW, view_item::ZOOM_IN), menus.Item(MENU_VIEW, view_item::ZOOM_OUT),
                        menus.Button(TB_ZOOM_IN), menus.Button(TB_ZOOM_OUT)}) {
    MainMenu::Enable(zoom, true);
  }
}

// Offers to save the view's picture when it came from the device, is unsaved and imaging is the
// current module. The method returns nothing, so neither No nor a cancelled save dialog can stop
// the closing from here. The view is told of the closing before any of these tests.
void CImagingModule::OnMainWindowClosing() {
  if (!m_ImagingView) return;
  m_ImagingView->SetMainFormClosing(true);
  if (m_window.CurrentModule() != IMAGING_VIEW || !m_ImagingView->IsTakenFromDevice() ||
      m_ImagingView->IsImageSaved()) {
    return;
  }
  if (m_viewFrame) m_viewFrame->showNormal();
  m_ImagingView->raise();
  if (MessageBoxes::ShowTitled(&m_window.Frame(), CApplicationSettings::GetStringLiteral("IMG_SAVE_MESSAGE"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes) {
    SaveWindowImage(m_ImagingView);
  }
}

// --- captures -------------------------------------------------------------------------------------------------------

void CImagingModule::EnableImagingOptions(bool enable) {
  // The capture buttons and the device entries of the two settings menus switch together. The INI
  // entries at position 0 are not touched, because they need no device.
  for (QPushButton* button : {m_controls.m_pBtnCaptureImage, m_controls.m_pBtnCaptureProcess, m_controls.m_pBtnSnapShot,
                              m_controls.m_pBtnPreviewMode}) {
    button->setEnabled(enable);
  }
  MainMenu& menus = m_window.Menus();
  if (QMenu* read = menus.SubMenu(MENU_FILE, file_item::READ_SETTINGS)) {
    MainMenu::Enable(read->actions().value(1), enable);
  }
  if (QMenu* write = menus.SubMenu(MENU_FILE, file_item::WRITE_SETTINGS)) {
    MainMenu::Enable(write->actions().value(1), enable);
  }
}

void CImagingModule::ShowImageButtons() {
  EnableImagingOptions(m_link.AskIsImager());
}

// Decides whether a capture command may go ahead. A running preview passes without any question to
// the device, which also lets PreviewMode be used to stop it. Otherwise a second connection probe
// is made only if the first says no: no then yes passes, no twice fails, and the imager question
// follows only after a yes.
bool CImagingModule::CaptureGate() {
  if (m_link.IsPreviewOn()) return true;
  // Just after preview stopped, its last picture may still be on the line and spoil one probe's answer.
  const bool connected = m_link.IsDeviceConnected() || m_link.IsDeviceConnected();
  return connected && m_link.AskIsImager();
}

// The wait state goes on before the gate, whose probes may take time. If the gate refuses, no
// picture will come, so the wait must end here; after a successful start it is still on when this
// method returns.
void CImagingModule::CaptureBaseline() {
  if (!m_ImagingView) return;
  m_previewActive = false;
  ChangeCursorToWait();
  if (CaptureGate()) {
    m_ImagingView->btnCaptureImage_Click(m_connection.ImageWidth(), m_connection.ImageHeight());
    // The modes are 1 for baseline, 2 for processed, 3 for preview and 4 for snapshot.
    // CreateFormOnSameThread reads them for the caption of a new window.
    m_imageMode = 1;
  } else {
    ChangeMouseCursorToDefault();
    EnableImagingOptions(false);
  }
  m_ImagingView->setFocus();
}

// Unlike CaptureBaseline, a refused gate returns before the preview flag is cleared and without
// moving the focus. After a start the view leaves its maximized state to make room for the second
// window.
void CImagingModule::CaptureProcessed() {
  if (!m_ImagingView) return;
  ChangeCursorToWait();
  if (!CaptureGate()) {
    ChangeMouseCursorToDefault();
    EnableImagingOptions(false);
    return;
  }
  m_previewActive = false;
  m_ImagingView->btnCaptureProcess_Click(m_connection.ImageWidth(), m_connection.ImageHeight());
  m_imageMode = 2;
  if (m_viewFrame && !m_viewFrame->isMinimized()) {
    m_viewFrame->showNormal();
    // The view shares the area with the processed-image window: the left half is its own.
    const QSize area = m_window.DocumentArea()->viewport()->size();
    // A view wide enough keeps its place. In an area 1200 wide, one narrower than 400 is set to
    // 600 at the left edge, and CreateFormOnSameThread puts a new window at 600.
    if (m_viewFrame->width() < area.width() / 3) m_viewFrame->setGeometry(0, 0, area.width() / 2, area.height());
  }
  m_ImagingView->SetPanelCursor(true);
}

void CImagingModule::Snapshot() {
  if (!m_ImagingView) return;
  // A refusal also disables the device commands. They return when ShowImageButtons or a change to
  // this module finds an imager.
  if (!CaptureGate()) {
    EnableImagingOptions(false);
    return;
  }
  m_previewActive = false;
  m_ImagingView->btnSnapShot_Click();
  m_imageMode = 4;
  // A cancelled snapshot brings no picture to end the wait its trigger started.
  if (!m_ImagingView->IsSnapShot()) ChangeMouseCursorToDefault();
}

void CImagingModule::PreviewMode() {
  if (!m_ImagingView) return;
  if (!CaptureGate()) {
    EnableImagingOptions(false);
    return;
  }
  // One button starts and stops the preview, so the flag flips on each click. It changes before
  // the view acts, so a picture decoded after that already sees the new state.
  m_previewActive = !m_previewActive.load();
  m_ImagingView->btnPreviewMode_Click();
  m_imageMode = 3;
}

// --- files
// ------------------------------------------------------------------------------------------------------------

QString CImagingModule::AskFile(bool save, const QString& title, const QStringList& filters, int* filterIndex) {
  return PromptImageFile(&m_window.Frame(), save, title, filters, filterIndex);
}

void CImagingModule::OpenImageToShow() {
  if (!m_ImagingView) return;
  bool isNumber = false;
  int prompt =
      CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\PromptBeforeImageUpdate"), "1").toInt(&isNumber);
  // A setting that is not a number counts as 1, so the user is asked.
  if (!isNumber) prompt = 1;
  m_ImagingView->setFocus();
  // Asking is limited to an unsaved device picture with no preview running. The answer does not
  // stop the opening: after No or a cancelled save the file dialog still appears.
  if (prompt == 1 && !m_previewActive.load() && m_ImagingView->IsTakenFromDevice() && !m_ImagingView->IsImageSaved()) {
    PromptUserToSaveImage(m_ImagingView);
  }
  QStringList filters;
  for (const char* key :
       {"IMG_FILE_FORMAT_JPEG", "IMG_FILE_FORMAT_BMP", "IMG_FILE_FORMAT_KIM", "IMG_FILE_FORMAT_ALL"}) {
    // The order of the keys matters, because the position of the chosen filter is passed to
    // OpenImage below.
    filters << CImageSaveFormats::NameFilters(CApplicationSettings::GetStringLiteral(key));
  }
  int index = 0;
  const QString file = AskFile(false, QString(), filters, &index);
  if (file.isEmpty()) return;
  // The view's title serves as the path of the picture shown; the comparison is by exact text.
  if (m_ImagingView->windowTitle() == file) {
    MessageBoxes::ShowTitled(&m_window.Frame(), CApplicationSettings::GetStringLiteral("IMG_FILE_ALREADY_OPEN"));
    return;
  }
  CImageProcessing processing;
  // The dialog counts filters from 1 and OpenImage is given one less, so the first filter arrives
  // as 0.
  const int status = processing.OpenImage(file, index - 1);
  // The view gets the status whether or not the file could be read. The messages follow, once the
  // view has dealt with the result.
  m_ImagingView->ShowImage(file, status, processing.TemporaryBitmapFile());
  for (const ImagingMessage& message : processing.Messages()) {
    MessageBoxes::Show(&m_window.Frame(), message.text, message.title, QMessageBox::Ok,
                       message.error ? QMessageBox::Critical : QMessageBox::NoIcon);
  }
}

// Finds the window that save, print and zoom act on. An active image window wins in any module; in
// imaging the view stands in for anything else, even when no window is active. Elsewhere the
// result is null, and callers must allow for that.
QWidget* CImagingModule::ActiveImageWindow() const {
  QMdiSubWindow* active = m_window.DocumentArea()->activeSubWindow();
  QWidget* widget = active != nullptr ? active->widget() : nullptr;
  if (qobject_cast<ChildForm*>(widget) != nullptr) return widget;
  if (dynamic_cast<FormImageAux*>(widget) != nullptr) return widget;
  if (m_window.CurrentModule() == IMAGING_VIEW && m_ImagingView) return m_ImagingView;
  return nullptr;
}

// Acts only on a device picture that has not been saved, and then asks for a name as Save As does.
// For a FormImageAux, or with no image window, nothing happens.
void CImagingModule::SaveUnsaveImage() {
  QWidget* window = ActiveImageWindow();
  if (auto* view = qobject_cast<frmImagingView*>(window)) {
    if (view->IsTakenFromDevice() && !view->IsImageSaved()) SaveImageAsFileName();
  } else if (auto* form = qobject_cast<ChildForm*>(window)) {
    if (form->m_bIsOpenFromDevice && !form->m_bIsImageSaved) SaveImageAsFileName();
  }
}

QStringList CImagingModule::SetFilterOptionsForSaveDialog(bool fromDevice) {
  return CImageSaveFormats::Filters(CImageSaveFormats::Dialog::ImagingModule, fromDevice);
}

bool CImagingModule::SaveImageAsFileName() {
  QWidget* window = ActiveImageWindow();
  return window != nullptr && SaveWindowImage(window);
}

// Asks for a name and format and saves the window's picture. A picture counts as from the device
// only if its flag is set and the document is still there; that one answer decides both the
// formats offered and the saving method used. Returns false when the user cancels, the format is
// not supported or the saving method reports failure.
bool CImagingModule::SaveWindowImage(QWidget* window) {
  auto* view = qobject_cast<frmImagingView*>(window);
  auto* form = qobject_cast<ChildForm*>(window);
  auto* aux = dynamic_cast<FormImageAux*>(window);
  bool fromDevice = false;
  if (view != nullptr) fromDevice = view->IsTakenFromDevice() && view->DibDoc() != nullptr;
  if (form != nullptr) fromDevice = form->m_bIsOpenFromDevice && form->DibDoc() != nullptr;
  if (aux != nullptr) fromDevice = aux->m_bIsOpenFromDevice && aux->m_pDibDoc;
  int index = 0;
  const QString name = AskFile(true, QString(), SetFilterOptionsForSaveDialog(fromDevice), &index);
  if (name.isEmpty()) return false;
  // The index is a position in the filter list shown above, so Choose must get the same dialog
  // kind and the same fromDevice value to read it correctly.
  const auto choice = CImageSaveFormats::Choose(CImageSaveFormats::Dialog::ImagingModule, fromDevice, index, name);
  if (!choice) {
    MessageBoxes::ShowTitled(&m_window.Frame(),
                             CApplicationSettings::GetStringLiteral("IMG_FILE_FORMAT_NOT_SUPPORTED"));
    return false;
  }
  if (form != nullptr) {
    return fromDevice ? form->SaveImageToDisk(choice->path, choice->format)
                      : form->SaveImageInBMPAndJPEG(choice->path, choice->format);
  }
  if (view != nullptr) {
    return fromDevice ? view->SaveImageToDisk(choice->path, choice->format)
                      : view->SaveImageInBMPAndJPEG(choice->path, choice->format);
  }
  if (aux != nullptr) {
    // This kind of window returns its error text instead of showing it, so the message is shown
    // here.
    QString error;
    const bool saved = fromDevice ? aux->SaveImageToDisk(choice->path, choice->format, &error)
                                  : aux->SaveImageInBMPAndJPEG(choice->path, choice->format, &error);
    if (!saved) MessageBoxes::ShowTitled(&m_window.Frame(), error);
    return saved;
  }
  return false;
}

// Always returns true: a null window, the answer No and a cancelled or failed save all look the
// same to the caller.
bool CImagingModule::PromptUserToSaveImage(QWidget* window) {
  if (window == nullptr) return true;
  window->raise();
  window->setFocus();
  if (MessageBoxes::ShowTitled(&m_window.Frame(), CApplicationSettings::GetStringLiteral("IMG_SAVE_MESSAGE"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes) {
    SaveWindowImage(window);
  }
  return true;
}

// --- print, zoom, settings panel, shipping --------------------------------------------------------------------------

void CImagingModule::Print(bool preview) {
  // Stays a null image when there is no image window, and is handed to the print service in that
  // state.
  QImage image;
  QWidget* window = ActiveImageWindow();
  if (auto* view = qobject_cast<frmImagingView*>(window)) image = view->get_CurrentImage();
  if (auto* form = qobject_cast<ChildForm*>(window)) image = form->get_CurrentImage();
  if (auto* aux = dynamic_cast<FormImageAux*>(window)) image = aux->get_CurrentImage();
  // Images print as images: the service's configuration mode is off during the call.
  CPrintOptions& printing = *m_printing;
  const bool configure = printing.m_bFromConfigure;
  printing.m_bFromConfigure = false;
  if (preview) {
    printing.ImagePreview(image);
  } else {
    printing.PrintImage(image);
  }
  // Puts back the mode found on entry, so that later configuration printing is not affected by an
  // image.
  printing.m_bFromConfigure = configure;
}

void CImagingModule::Zoom(bool in) {
  QWidget* window = ActiveImageWindow();
  if (auto* view = qobject_cast<frmImagingView*>(window)) {
    in ? view->ImageZoomIn() : view->ImageZoomOut();
  } else if (auto* form = qobject_cast<ChildForm*>(window)) {
    form->UpdateZoomWindow(in ? CChildFormZoom::ZOOMIN : CChildFormZoom::ZOOMOUT);
    // The second percent sign is plain text: a zoom of 150 reads "Zoom 150%". The other two window
    // kinds do not write to this panel here.
    m_window.SetStatusPanelText(4, QStringLiteral("Zoom %1%").arg(form->ZoomPercent()));
  } else if (auto* aux = dynamic_cast<FormImageAux*>(window)) {
    in ? aux->ImageZoomIn() : aux->ImageZoomOut();
  }
}

// Outside imaging the panel stays hidden while the check mark still changes; OnModuleChanged
// applies the mark on the next entry.
void CImagingModule::ToggleImageSettings() {
  QAction* item = m_window.Menus().Item(MENU_VIEW, view_item::IMAGE_SETTINGS);
  // The item checks itself when triggered: its state is the one wanted.
  m_settingsDock->setVisible(item->isChecked() && m_window.CurrentModule() == IMAGING_VIEW);
}

// Looks at the active window directly and not through ActiveImageWindow, so the view is never used
// as a substitute: without an active ChildForm nothing is sent.
void CImagingModule::ShipImage() {
  QMdiSubWindow* active = m_window.DocumentArea()->activeSubWindow();
  if (auto* form = active != nullptr ? qobject_cast<ChildForm*>(active->widget()) : nullptr) {
    form->ShipImageToSerialPort(m_iFrameBuffer);
  }
}

void CImagingModule::SetFrameBuffer(int buffer) {
  // Any value other than 1 becomes 0.
  m_iFrameBuffer = buffer == 1 ? 1 : 0;
  if (QMenu* buffers = m_window.Menus().SubMenu(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES)) {
    for (int i = 0; i < 2; ++i) {
      // A click toggles the item's own mark, so clicking the chosen buffer again would clear it.
      // Setting both marks keeps exactly one checked.
      if (QAction* item = buffers->actions().value(i)) item->setChecked(i == m_iFrameBuffer);
    }
  }
}

// Event 0 starts a transfer, 2 reports progress and 1 ends it. Progress or an end without a bar is
// ignored, and a second start reuses the open bar with a new range and keeps its title.
void CImagingModule::ShipImageProgress(int eventType, int totalTransmitted, int totalToBeSent) {
  if (eventType == 0) {
    if (!m_pShipProgressBar) {
      m_pShipProgressBar = std::make_unique<FormConfigureProgressBar>(0);
      m_pShipProgressBar->SetTitle(CApplicationSettings::GetStringLiteral(QStringLiteral("IMG_SHIP_IMAGE_PROGRESS")) +
                                   CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\Commport"), ""));
    }
    // A negative total becomes 0, so the range never runs backwards.
    m_pShipProgressBar->SetRange(0, std::max(totalToBeSent, 0));
    m_pShipProgressBar->SetPos(totalTransmitted);
    m_pShipProgressBar->CenterOnScreen();
    m_pShipProgressBar->show();
    // repaint draws at once and does not wait for the event loop, so the bar is up to date even
    // while a transfer keeps this thread busy.
    m_pShipProgressBar->repaint();
  } else if (eventType == 2 && m_pShipProgressBar) {
    m_pShipProgressBar->SetPos(totalTransmitted);
    m_pShipProgressBar->repaint();
  } else if (eventType == 1 && m_pShipProgressBar) {
    m_pShipProgressBar->SetPos(totalToBeSent);
    m_pShipProgressBar->close();
    m_pShipProgressBar.reset();
  }
}

// Marks the module as busy: wait cursor on the frame and the processed window, processing flag and
// panel cursor in the view. ChangeMouseCursorToDefault undoes the same set, so each path that
// starts a wait needs a way to reach it.
void CImagingModule::ChangeCursorToWait() {
  if (m_pFrmChildInImg) m_pFrmChildInImg->setCursor(Qt::WaitCursor);
  m_window.Frame().setCursor(Qt::WaitCursor);
  if (m_ImagingView) {
    m_ImagingView->SetImageProcessingOn(true);
    m_ImagingView->SetPanelCursor(true);
  }
}

void CImagingModule::ChangeMouseCursorToDefault() {
  if (m_ImagingView) {
    m_ImagingView->SetImageProcessingOn(false);
    m_ImagingView->SetPanelCursor(false);
  }
  m_window.Frame().unsetCursor();
  if (m_pFrmChildInImg) m_pFrmChildInImg->unsetCursor();
}

// --- image windows
// ----------------------------------------------------------------------------------------------------

ChildForm* CImagingModule::NewImageWindow() {
  auto* form = new ChildForm(this);
  QMdiSubWindow* frame = m_window.DocumentArea()->addSubWindow(form);
  // Closing deletes the frame and the form inside it. The members that refer to such a form are
  // therefore tested before use. The frame is not shown here; callers do that, usually once a
  // picture has been opened in it.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWindowIcon(m_window.Frame().windowIcon());
  return form;
}

ChildForm* CImagingModule::OpenImageWindow(const QString& path, ChildForm::DOCTYPE type, const QString& name) {
  auto* form = new ChildForm(path, type, this);
  // Set before ChildForm_Load, so the form has its name while it loads.
  form->m_strFileName = name;
  QMdiSubWindow* frame = m_window.DocumentArea()->addSubWindow(form);
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setWindowIcon(m_window.Frame().windowIcon());
  if (!form->ChildForm_Load()) {
    // The frame deletes itself on closing and takes the form with it, so form must not be used
    // after this.
    frame->close();
    return nullptr;
  }
  frame->show();
  return form;
}

// Prepares the window for an incoming picture: in imaging the processed-image window, elsewhere
// the scan-image window. The imaging branch also resets the snapshot caption and ends the wait
// begun by a capture. A newly made window stays hidden until a picture has been opened in it.
void CImagingModule::CreateFormOnSameThread() {
  if (m_window.CurrentModule() == IMAGING_VIEW) {
    m_controls.m_pBtnSnapShot->setText(CApplicationSettings::GetStringLiteral("IMG_SNAP"));
    if (m_pFrmChildInImg) {
      m_pFrmChildInImg->setFocus();
      if (QWidget* frame = m_pFrmChildInImg->parentWidget()) frame->show();
      m_pFrmChildInImg->show();
      m_pFrmChildInImg->setWindowTitle(CApplicationSettings::GetStringLiteral("IMG_IMG_PROCESSED"));
    } else {
      m_pFrmChildInImg = NewImageWindow();
      // Beside the view, in the right half of the area.
      const QSize area = m_window.DocumentArea()->viewport()->size();
      // With an area 1200 wide the new window starts at 600.
      if (QWidget* frame = m_pFrmChildInImg->parentWidget()) frame->move(area.width() / 2, 0);
      const char* caption = "IMG_IMG_PROCESSED";
      // Mode 2, and any value not listed, keeps the processed-image caption.
      switch (m_imageMode.load()) {
        case 4:
          caption = "IMG_IMG_SNAP";
          break;
        case 3:
          caption = "IMG_IMG_PREVIEW";
          break;
        case 1:
          caption = "IMG_IMG_BASELINE";
          break;
        default:
          break;
      }
      m_pFrmChildInImg->setWindowTitle(CApplicationSettings::GetStringLiteral(caption));
    }
    ChangeMouseCursorToDefault();
    return;
  }
  if (m_frmChild) {
    m_frmChild->setFocus();
    if (QWidget* frame = m_frmChild->parentWidget()) frame->showNormal();
    // With "Preferences\NewWindow" the next image opens in a window of its own, made when it comes.
    if (CApplicationSettings::ReadSetting(QStringLiteral("Preferences\\NewWindow"), "0") == QLatin1String("1")) {
      // This only lets go of the window, which stays open in the document area.
      // ShowInScanImageWindow then finds no window and makes the new one.
      m_frmChild = nullptr;
    }
  } else {
    m_frmChild = NewImageWindow();
  }
}

// Turns a device message into an image the caller can pass on without knowing its document type.
// Without a document the result is null, and any messages that came with it are dropped.
std::shared_ptr<DecodedDeviceImage> CImagingModule::Decode(const QByteArray& message, const QString& tempName) {
  DecodedDeviceMessage decoded = DecodeDeviceImage(message, tempName, m_previewActive.load());
  if (!decoded.document) return nullptr;
  if (!decoded.messages.empty()) {
    // A picture shown in part: the user is told without holding the worker.
    QMetaObject::invokeMethod(
        this,
        [this, messages = decoded.messages] {
          // This runs later, on the module's own thread. The messages were copied into the call
          // because decoded no longer exists by then.
          for (const ImagingMessage& m : messages) MessageBoxes::Show(&m_window.Frame(), m.text, m.title);
        },
        Qt::QueuedConnection);
  }
  return std::make_shared<DecodedImage>(std::move(decoded.document));
}

bool CImagingModule::ScanImageWindowExists() {
  return !m_frmChild.isNull();
}

void CImagingModule::ShowInScanImageWindow(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) {
  // The window may have been closed, or released for a new one, since it was prepared, so it is
  // made here if needed.
  if (!m_frmChild) m_frmChild = NewImageWindow();
  if (m_frmChild->OpenImageFromDevice(DocumentOf(image), tempName)) {
    if (QWidget* frame = m_frmChild->parentWidget()) frame->show();
  }
  // Done whether or not the picture opened; after a failed open a new window simply stays hidden.
  RemoveTemporaryFile(tempName);
}

// An unsaved picture counts whatever its source, while the blank image at the start does not. The
// processed window's counterpart also requires a picture from the device.
bool CImagingModule::ImagingViewNeedsSavePrompt() {
  return m_ImagingView && !m_ImagingView->IsImageSaved() && !m_ImagingView->IsBlankImageOpen();
}

void CImagingModule::PromptToSaveImagingView() {
  PromptUserToSaveImage(m_ImagingView);
}

void CImagingModule::SetImagingViewCaption(const QString& caption) {
  if (m_ImagingView) m_ImagingView->setWindowTitle(caption);
}

void CImagingModule::ShowBaselineImage(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) {
  if (m_ImagingView) m_ImagingView->ShowBaselineImage(DocumentOf(image), tempName);
  // Every window holds its picture in memory: the bitmap file is not needed again.
  RemoveTemporaryFile(tempName);
}

bool CImagingModule::ProcessedWindowExists() {
  return !m_pFrmChildInImg.isNull();
}

void CImagingModule::SetProcessedWindowCaption(const QString& caption) {
  if (m_pFrmChildInImg) m_pFrmChildInImg->setWindowTitle(caption);
}

bool CImagingModule::ProcessedWindowNeedsSavePrompt() {
  return m_pFrmChildInImg && !m_pFrmChildInImg->m_bIsImageSaved && m_pFrmChildInImg->m_bIsOpenFromDevice;
}

void CImagingModule::PromptToSaveProcessedWindow() {
  PromptUserToSaveImage(m_pFrmChildInImg);
}

void CImagingModule::ShowInProcessedWindow(std::shared_ptr<DecodedDeviceImage> image, const QString& tempName) {
  if (!m_pFrmChildInImg) m_pFrmChildInImg = NewImageWindow();
  // Set before the picture is opened, so the form knows its role during that call.
  m_pFrmChildInImg->m_bIsOpenFromImaging = true;
  if (m_pFrmChildInImg->OpenImageFromDevice(DocumentOf(image), tempName)) {
    if (QWidget* frame = m_pFrmChildInImg->parentWidget()) frame->show();
  }
  RemoveTemporaryFile(tempName);
}

void CImagingModule::RegisterTemporaryFile(const QString& path) {
  if (!path.isEmpty()) m_pTempFileCollection.push_back(path);
}

void CImagingModule::RemoveTemporaryFile(const QString& path) {
  if (path.isEmpty()) return;
  QFile::remove(path);
  // Removes all entries equal to the path, so a file registered twice leaves nothing for the
  // destructor.
  std::erase(m_pTempFileCollection, path);
}

// --- ImageWindowHost
// ----------------------------------------------------------------------------------------------------

void CImagingModule::ShowMessage(QWidget* window, const QString& text, const QString& title) {
  MessageBoxes::Show(window, text, title);
}

void CImagingModule::SetStatusText(int panel, const QString& text) {
  m_window.SetStatusPanelText(panel, text);
}

// Switches the commands that need a picture when an image window gains or loses activation.
void CImagingModule::EnableImageCommands(bool enable) {
  MainMenu& menus = m_window.Menus();
  for (int item :
       {file_item::SAVE, file_item::SAVE_AS, file_item::PRINT_SETUP, file_item::PRINT_PREVIEW, file_item::PRINT}) {
    MainMenu::Enable(menus.Item(MENU_FILE, item), enable);
  }
  for (int button : {TB_SAVE, TB_PRINT, TB_ZOOM_IN, TB_ZOOM_OUT}) MainMenu::Enable(menus.Button(button), enable);
  for (int item : {edit_item::CUT, edit_item::COPY, edit_item::PASTE}) {
    MainMenu::Enable(menus.Item(MENU_EDIT, item), enable);
  }
  // These two entries are visibility opposites of the rest: they disappear while image commands
  // are on and return when they go off.
  menus.Item(MENU_EDIT, edit_item::CUT)->setVisible(!enable);
  menus.Item(MENU_EDIT, edit_item::CLEAR_ALL_DATA)->setVisible(!enable);
  MainMenu::Enable(menus.Item(MENU_VIEW, view_item::ZOOM_IN), enable);
  MainMenu::Enable(menus.Item(MENU_VIEW, view_item::ZOOM_OUT), enable);
  MainMenu::Enable(menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE), enable);
  MainMenu::Enable(menus.Item(MENU_DEVICE, device_item::SHIP_IMAGE_PROPERTIES), enable);
  // Has to come last: in imaging the zoom commands stay on even when the lines above have just
  // turned them off.
  if (m_window.CurrentModule() == IMAGING_VIEW) EnableZoom();
}

void CImagingModule::AddWindowEntry(ChildForm* window, const QString& caption) {
  QMenu* menu = m_window.Menus().Menu(MENU_WINDOW);
  QAction* entry = menu->addAction(caption);
  entry->setCheckable(true);
  MainMenu::SetAvailable(entry, true);
  // The guarded pointer turns null when the window is deleted, so a menu entry that outlives its
  // window does nothing when clicked.
  QPointer<ChildForm> target = window;
  connect(entry, &QAction::triggered, this, [this, target] {
    if (target) {
      if (auto* frame = qobject_cast<QMdiSubWindow*>(target->parentWidget())) {
        m_window.DocumentArea()->setActiveSubWindow(frame);
      }
    }
  });
  // The window pointer is only a key for CheckWindowEntry, which ignores a window that has no
  // entry.
  m_windowEntries[window] = entry;
}

void CImagingModule::CheckWindowEntry(ChildForm* window, bool checked) {
  if (const auto it = m_windowEntries.find(window); it != m_windowEntries.end()) it->second->setChecked(checked);
}

// Searches by caption, starting behind the menu's fixed items: with three of them the search
// begins at index 3. Just the first match is removed.
void CImagingModule::RemoveWindowEntry(const QString& caption) {
  QMenu* menu = m_window.Menus().Menu(MENU_WINDOW);
  const QList<QAction*> actions = menu->actions();
  for (qsizetype i = m_window.Menus().FixedItemCount(MENU_WINDOW); i < actions.size(); ++i) {
    if (actions[i]->text() != caption) continue;
    for (auto it = m_windowEntries.begin(); it != m_windowEntries.end(); ++it) {
      if (it->second == actions[i]) {
        // The map lets go of the action before it is deleted, so CheckWindowEntry cannot reach a
        // dead one. Erasing invalidates the iterator, hence the break.
        m_windowEntries.erase(it);
        break;
      }
    }
    menu->removeAction(actions[i]);
    // Deletion waits for the event loop, so the action is still valid if this was reached from one
    // of its own signals.
    actions[i]->deleteLater();
    return;
  }
}

bool CImagingModule::IsScanModuleActive() const {
  return m_window.CurrentModule() == SCAN_VIEW;
}

bool CImagingModule::IsPreviewModeActive() const {
  return m_previewActive.load();
}

// Searches inside the main window first and then among the top-level windows, where a command
// window with no parent would be found. Hidden ones are passed over, and null means none is
// visible.
QWidget* CImagingModule::VisibleCommandCenter() const {
  for (CommandCenter* center : m_window.Frame().findChildren<CommandCenter*>()) {
    if (center->isVisible()) return center;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* center = qobject_cast<CommandCenter*>(top); center != nullptr && center->isVisible()) return center;
  }
  return nullptr;
}
