/*
 * Drives the device choice dialog through its child widgets, which are found by object name, and
 * checks its layout, its growth with long names and the index it reports. A subclass counts the
 * no-choice message, so pressing OK too early does not block the run in a modal box. The last test
 * goes through DeviceName and the installed chooser, where a timer plays the user while the dialog
 * is running.
 */
#include "forms/form_choose_device.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "model/device_name.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

// Records the no-choice message instead of showing a modal box.
class TestForm : public FormChooseDevice {
 public:
  int noChoiceMessages = 0;

 protected:
  void ShowNoSelectionMessage() override { ++noChoiceMessages; }
};

struct Parts {
  QListWidget* list;
  QPushButton* ok;
  QPushButton* cancel;
};

// Renaming an object in the dialog makes the matching pointer null here, so tests assert the
// pointers before using them or would crash.
Parts partsOf(FormChooseDevice& form) {
  return {form.findChild<QListWidget*>(QStringLiteral("productList")),
          form.findChild<QPushButton*>(QStringLiteral("okButton")),
          form.findChild<QPushButton*>(QStringLiteral("cancelButton"))};
}

TEST(FormChooseDevice, LaysOutTheProductList) {
  TestForm form;
  for (const char* name : {"Scanner One", "Imager Two", "Base Three"}) form.PopulateListBox(QString::fromLatin1(name));
  const Parts parts = partsOf(form);
  ASSERT_TRUE(parts.list && parts.ok && parts.cancel);
  EXPECT_EQ(form.windowTitle(), "Choose a Device");
  // These short names are expected to fit the designed list width of 152, so nothing has grown
  // yet.
  EXPECT_EQ(form.size(), QSize(298, 333));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(parts.list->geometry(), QRect(24, 48, 152, 264));
  EXPECT_EQ(parts.ok->geometry(), QRect(200, 32, 80, 24));
  EXPECT_EQ(parts.cancel->geometry(), QRect(200, 64, 80, 24));
  EXPECT_TRUE(parts.ok->isDefault());
  auto* label = form.findChild<QLabel*>(QStringLiteral("productLabel"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), "Product Name");
  EXPECT_EQ(label->pos(), QPoint(24, 32));
  ASSERT_EQ(parts.list->count(), 3);
  EXPECT_EQ(parts.list->item(1)->text(), "Imager Two");
  EXPECT_EQ(form.SelectedIndex(), -1);
}

TEST(FormChooseDevice, TheListIsWideEnoughForTheLongestProductName) {
  TestForm form;
  // Three long names come first and fifteen single letters after them, so the test also shows that
  // later short names do not take back the width gained.
  const QStringList names = {"Veltrix LS-2410 Linear Scanner",
                             "Veltrix Vantor VX-5610 HD Area Imager",
                             "Veltrix Vantor VB-7200 Cordless Base",
                             "A",
                             "B",
                             "C",
                             "D",
                             "E",
                             "F",
                             "G",
                             "H",
                             "I",
                             "J",
                             "K",
                             "L",
                             "M",
                             "N",
                             "O"};
  for (const QString& name : names) form.PopulateListBox(name);
  form.show();
  const Parts parts = partsOf(form);
  ASSERT_TRUE(parts.list && parts.ok && parts.cancel);
  // Lets the pending layout and show events run, so that the viewport and item rectangles measured
  // below are up to date.
  QApplication::processEvents();
  // Every name fits the rows beside a vertical scroll bar; the buttons stay right of the list, inside the dialog.
  for (int row = 0; row < parts.list->count(); ++row) {
    const QRect item = parts.list->visualItemRect(parts.list->item(row));
    const int text = parts.list->fontMetrics().horizontalAdvance(parts.list->item(row)->text());
    EXPECT_LE(text + 4, parts.list->viewport()->width()) << parts.list->item(row)->text().toStdString();
    EXPECT_LE(item.left() + text, parts.list->viewport()->width());
  }
  // QRect::right() is x + width - 1. In the designed layout the list ends at 175 and OK starts at
  // 200, a gap that stays the same when both move by the same amount.
  EXPECT_GE(parts.ok->x(), parts.list->geometry().right() + 16);
  EXPECT_LE(parts.ok->geometry().right() + 16, form.width());
  EXPECT_EQ(parts.cancel->x(), parts.ok->x());
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.height(), 333);
  widgettest::GrabToPng(form, QStringLiteral("choose_a_device"));
}

TEST(FormChooseDevice, OkNeedsAChoiceAndReturnsIt) {
  TestForm form;
  form.PopulateListBox(QStringLiteral("A"));
  form.PopulateListBox(QStringLiteral("B"));
  const Parts parts = partsOf(form);
  form.show();

  // No row has been selected yet, so the index is still -1 and OK must leave the dialog open.
  parts.ok->click();
  EXPECT_EQ(form.noChoiceMessages, 1);
  EXPECT_TRUE(form.isVisible());

  parts.list->setCurrentRow(1);
  parts.ok->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.SelectedIndex(), 1);
}

TEST(FormChooseDevice, DoubleClickChoosesAndCancelClearsTheChoice) {
  TestForm form;
  form.PopulateListBox(QStringLiteral("A"));
  form.PopulateListBox(QStringLiteral("B"));
  const Parts parts = partsOf(form);

  form.show();
  // The signal is emitted directly and no row is selected first, so the index can only come from
  // the double-click handler.
  emit parts.list->itemDoubleClicked(parts.list->item(0));
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.SelectedIndex(), 0);

  // The same dialog is shown again and still holds index 0; selecting row 1 and then cancelling
  // must clear it, not bring back the earlier choice.
  form.show();
  parts.list->setCurrentRow(1);
  EXPECT_EQ(form.SelectedIndex(), 1);
  parts.cancel->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.SelectedIndex(), -1);
  EXPECT_EQ(form.noChoiceMessages, 0);
}

// The program's own chooser: the identity shows the dialog modally and takes the row picked in it.
TEST(FormChooseDevice, DeviceNameChoosesThroughTheDialog) {
  VantorDeviceDataFile list(QString(), VantorDeviceDataFile::DeviceListTitles(), QStringLiteral(","));
  ASSERT_EQ(list.LoadData("1,Hidden,KD11111111,Device,N,N,N,A\n"
                          "2,Shown,KD22222222,VantorDevice,N,N,Y,B\n"),
            0);
  DeviceName::SetDeviceFile(std::move(list));
  FormChooseDevice::InstallAsDefaultChooser();

  QStringList seen;
  // Has to be queued before DeviceName is constructed: the constructor blocks in the modal dialog,
  // whose own event loop then fires this timer.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* form = qobject_cast<FormChooseDevice*>(modal);
    if (!form) {
      ADD_FAILURE() << "no choice dialog";
      // Closes an unexpected modal window, since otherwise the test would hang in it.
      if (modal) modal->close();
      return;
    }
    const Parts parts = partsOf(*form);
    for (int i = 0; i < parts.list->count(); ++i) seen << parts.list->item(i)->text();
    parts.list->setCurrentRow(0);
    parts.ok->click();
  });
  DeviceName name(QStringLiteral("KD99999999-001"));
  EXPECT_EQ(name.GetDeviceRuntimeClass(), DeviceRuntimeClass::VantorDevice);
  EXPECT_EQ(seen, QStringList({"Shown"}));
  // Row 0 of the dialog corresponds to index 1, because the dialog leaves out the first record:
  // positions in the dialog and in the device list differ.
  EXPECT_EQ(name.GetDeviceIndex(), 1);
}

}  // namespace
