/*
 * Lets the user pick one product from a list and reports the pick as a row number. A small adapter
 * registered with DeviceName fills the dialog, runs it modally and hands back that number.
 * Selection changes and double clicks write m_nIndex, OK refuses to close while it is negative,
 * and every rejection resets it to -1, so the caller needs no separate look at the dialog result.
 */
#include "forms/form_choose_device.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QThread>

#include <algorithm>

#include "model/device_name.h"

namespace {

// The dialog needs the widget application and its thread; elsewhere nobody can be asked.
bool canAskUser() {
  // The cast gives null both without an application object and with a plain QCoreApplication,
  // which cannot show widgets.
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app != nullptr && QThread::currentThread() == app->thread();
}

// Shows the choice dialog and message boxes of the program.
class DialogDeviceChooser final : public DeviceChooser {
 public:
  int Choose(const QStringList& productNames) override {
    if (!canAskUser()) return -1;
    FormChooseDevice dialog(QApplication::activeWindow());
    // Names are appended in order, so the row returned is also the position in productNames.
    for (const QString& name : productNames) dialog.PopulateListBox(name);
    dialog.exec();
    return dialog.SelectedIndex();
  }
  void ShowMessage(const QString& text) override {
    if (canAskUser()) FormChooseDevice::ShowMessage(QString(), text);
  }
};

}  // namespace

void FormChooseDevice::InstallAsDefaultChooser() {
  // A static object, because its address is handed out and has to stay valid after this function
  // returns.
  static DialogDeviceChooser chooser;
  DeviceName::SetDefaultChooser(&chooser);
}

FormChooseDevice::FormChooseDevice(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Choose a Device"));
  setFixedSize(298, 333);

  auto* label = new QLabel(QStringLiteral("Product Name"), this);
  label->setObjectName(QStringLiteral("productLabel"));
  label->move(24, 32);

  m_listBox = new QListWidget(this);
  m_listBox->setObjectName(QStringLiteral("productList"));
  m_listBox->setGeometry(24, 48, 152, 264);
  m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);

  m_okButton = new QPushButton(QStringLiteral("OK"), this);
  m_okButton->setObjectName(QStringLiteral("okButton"));
  m_okButton->setGeometry(200, 32, 80, 24);
  m_okButton->setDefault(true);

  m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
  m_cancelButton->setGeometry(200, 64, 80, 24);
  m_cancelButton->setAutoDefault(false);

  connect(m_listBox, &QListWidget::itemSelectionChanged, this, &FormChooseDevice::onSelectionChanged);
  connect(m_listBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // Takes the row from the clicked item itself, so the result does not depend on a selection
    // signal having come first.
    m_nIndex = m_listBox->row(item);
    accept();
  });
  connect(m_okButton, &QPushButton::clicked, this, &FormChooseDevice::onOk);
  connect(m_cancelButton, &QPushButton::clicked, this, &FormChooseDevice::reject);
}

void FormChooseDevice::PopulateListBox(const QString& productName) {
  m_listBox->addItem(productName);
  FitListToNames();
}

void FormChooseDevice::FitListToNames() {
  // Product names are long ("... HD Area Imager"): the list grows to show the longest whole, beside its scroll bar
  // and the item's margins, and the buttons and the dialog move out with it.
  const QFontMetrics metrics(m_listBox->font());
  int widest = 0;
  for (int row = 0; row < m_listBox->count(); ++row)
    widest = std::max(widest, metrics.horizontalAdvance(m_listBox->item(row)->text()));
  const int scrollBar = m_listBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_listBox);
  // With a widest text of 200, a frame of 1 and a scroll bar of 16, needed is 230 and grow is 78:
  // OK moves from x = 200 to 278 and the dialog widens from 298 to 376.
  const int needed = widest + 2 * m_listBox->frameWidth() + scrollBar + 12;
  const int grow = needed - m_listBox->width();
  // The list never shrinks. Growth is measured from the current width, so repeated calls do not
  // add the same widening twice.
  if (grow <= 0) return;
  m_listBox->resize(needed, m_listBox->height());
  for (QPushButton* button : {m_okButton, m_cancelButton}) button->move(button->x() + grow, button->y());
  setFixedSize(width() + grow, height());
}

void FormChooseDevice::reject() {
  // Selecting a row has already stored its number; without this reset a cancelled dialog would
  // still report the highlighted row.
  m_nIndex = -1;
  QDialog::reject();
}

void FormChooseDevice::ShowMessage(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

void FormChooseDevice::ShowNoSelectionMessage() {
  ShowMessage(QStringLiteral("Calvane"), QStringLiteral("No Device Type Selected, Please select one."));
}

void FormChooseDevice::onOk() {
  if (m_nIndex < 0) {
    ShowNoSelectionMessage();
    return;
  }
  accept();
}

void FormChooseDevice::onSelectionChanged() {
  const QList<QListWidgetItem*> selected = m_listBox->selectedItems();
  m_nIndex = selected.isEmpty() ? -1 : m_listBox->row(selected.first());
}
