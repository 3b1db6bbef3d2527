/*
 * Tests the template dialog from both entrances: one test passes a template object and a factory,
 * the other builds template bytes and loads them back. Each fills a template, creates the dialog
 * and looks its controls up by id, checking the widget type with qobject_cast and then the
 * property that a style bit should have set. Expected rectangles come from the same unit
 * conversion and the dialog's own font, so they hold whatever the font's metrics are. Both also
 * grab a picture of the shown dialog.
 */
#include "services/template_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "devicelink/dtempl/dlg_templ.h"
#include "services/window_utilities.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

constexpr std::uint32_t kChild = 0x40000000, kVisible = 0x10000000;

// The factory makes item 2001 and declines item 202, so one dialog covers both the caller's
// control and the fallback to the predefined class.
TEST(CTemplateDialog, TheGaugeDialogWithAControlOfTheCallersOwn) {
  CDlgTempl t;
  // This style holds WS_VISIBLE and both WS_CAPTION bits, but not WS_SYSMENU.
  t.SetDialog(0x90C00080, 0, 0, 0, 187, 31);
  t.SetTitle(u"Building binary image");
  // The braces hold the style, a 0, then x, y, width, height and id. The style's low four bits are
  // 0xB, so without the factory this would become a push button.
  ASSERT_TRUE(t.AddItem({0x5000000B, 0, 27, 8, 132, 16, 2001}, DlgName::Ordinal(DLG_BUTTON), DlgName()));
  // WS_BORDER (0x00800000) in the style is what gives the label its box; its kind is 0, plain
  // text.
  ASSERT_TRUE(t.AddItem({0x50800000, 0, 26, 7, 134, 18, 202}, DlgName::Ordinal(DLG_STATIC), DlgName()));

  QProgressBar* gauge = nullptr;
  const auto factory = [&](const CDlgItemTempl& item, const QRect&, QWidget* parent) -> QWidget* {
    if (item.Header().id != 2001) return nullptr;
    // The dialog owns the bar through its parent; the outer pointer only lets the test compare it
    // and must not be used after the dialog is gone.
    gauge = new QProgressBar(parent);
    gauge->setValue(37);
    return gauge;
  };
  const std::unique_ptr<CTemplateDialog> dialog = CTemplateDialog::Create(t, nullptr, factory);
  const QSize base = DialogBaseUnits(dialog->TemplateFont());
  EXPECT_EQ(dialog->TemplateFont(), QApplication::font());  // no font in the template
  EXPECT_EQ(dialog->windowTitle(), "Building binary image");
  EXPECT_TRUE(dialog->isVisible());  // WS_VISIBLE
  EXPECT_EQ(dialog->size(), MapDialogRect(QRect(0, 0, 187, 31), base).size());
  // An assertion, because the next line dereferences gauge. It would fail if MakeControl had made
  // the control instead.
  ASSERT_EQ(dialog->Control(2001), gauge);
  EXPECT_EQ(gauge->geometry(), MapDialogRect(QRect(27, 8, 132, 16), base));
  auto* frame = qobject_cast<QLabel*>(dialog->Control(202));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->frameShape(), QFrame::Box);
  EXPECT_EQ(frame->geometry(), MapDialogRect(QRect(26, 7, 134, 18), base));
  // The frame was added later and surrounds the gauge, so it is stacked above it; lowering it puts
  // the gauge on top for the picture.
  frame->lower();
  widgettest::GrabToPng(*dialog, QStringLiteral("template_gauge_dialog"));
}

TEST(CTemplateDialog, ControlsOfTheSixClasses) {
  CDlgTempl t;
  // Has the caption and system menu bits but not WS_VISIBLE, so Create must leave the dialog
  // hidden.
  t.SetDialog(0x80C80080, 0, 0, 0, 240, 150);
  t.SetTitle(u"Template");
  t.SetFont(9, u"Arial");
  struct Item {
    std::uint32_t style;
    std::int16_t x, y, cx, cy;
    std::uint16_t id;
    DlgName cls;
    const char16_t* title;
  };
  // The low style bits choose the variant within a class, as in 0x3 for a check box and 0x9 for a
  // radio button. Items 2, 13 and 16 name their class by text, in mixed case, to go through the
  // name lookup; the last name is not in that table.
  const Item items[] = {
      {kChild | kVisible | 0x1, 180, 8, 50, 14, 1, DlgName::Ordinal(DLG_BUTTON), u"OK"},
      {kChild | kVisible | 0x0, 180, 26, 50, 14, 2, DlgName::Text(u"Button"), u"&Cancel"},
      {kChild | kVisible | 0x3, 8, 8, 80, 10, 3, DlgName::Ordinal(DLG_BUTTON), u"Beeper on"},
      {kChild | kVisible | 0x9, 8, 20, 80, 10, 4, DlgName::Ordinal(DLG_BUTTON), u"Table 1"},
      {kChild | kVisible | 0x7, 4, 0, 170, 34, 5, DlgName::Ordinal(DLG_BUTTON), u"Options"},
      {kChild | kVisible | 0x2, 100, 8, 70, 12, 6, DlgName::Ordinal(DLG_EDIT), u"PREBK2"},
      {kChild | kVisible | 0x4 | 0x800, 8, 40, 80, 30, 7, DlgName::Ordinal(DLG_EDIT), u"read only\nlines"},
      {kChild | kVisible | 0x20, 100, 22, 70, 12, 8, DlgName::Ordinal(DLG_EDIT), u"secret"},
      {kChild | kVisible | 0x1, 8, 76, 160, 10, 9, DlgName::Ordinal(DLG_STATIC), u"Centred text"},
      {kChild | kVisible, 96, 40, 72, 32, 10, DlgName::Ordinal(DLG_LISTBOX), u""},
      {kChild | kVisible | 0x1, 228, 48, 8, 90, 11, DlgName::Ordinal(DLG_SCROLLBAR), u""},
      {kChild | kVisible | 0x3, 8, 92, 100, 60, 12, DlgName::Ordinal(DLG_COMBOBOX), u""},
      {kChild | kVisible | 0x2, 120, 92, 100, 60, 13, DlgName::Text(u"ComboBox"), u""},
      {kChild | kVisible | 0x08000000, 180, 44, 40, 14, 14, DlgName::Ordinal(DLG_BUTTON), u"Disabled"},
      {kChild, 180, 62, 40, 14, 15, DlgName::Ordinal(DLG_BUTTON), u"Hidden"},
      {kChild | kVisible, 8, 112, 60, 14, 16, DlgName::Text(u"VendorGauge"), u""},
  };
  for (const Item& i : items) {
    ASSERT_TRUE(t.AddItem({i.style, 0, i.x, i.y, i.cx, i.cy, i.id}, i.cls, DlgName::Text(i.title)));
  }
  const std::uint8_t* bytes = t.Build();
  ASSERT_NE(bytes, nullptr);
  // No factory is passed, so every item goes through MakeControl.
  const std::unique_ptr<CTemplateDialog> dialog = CTemplateDialog::Create(std::span(bytes, t.BuiltSize()));
  ASSERT_NE(dialog, nullptr);
  // QFont reports the family that was asked for, so this holds even where Arial is not installed.
  EXPECT_EQ(dialog->TemplateFont().family(), "Arial");
  EXPECT_EQ(dialog->TemplateFont().pointSize(), 9);
  EXPECT_FALSE(dialog->isVisible());  // no WS_VISIBLE on the dialog

  auto* ok = qobject_cast<QPushButton*>(dialog->Control(1));
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(ok->geometry(), MapDialogRect(QRect(180, 8, 50, 14), DialogBaseUnits(dialog->TemplateFont())));
  ASSERT_NE(qobject_cast<QPushButton*>(dialog->Control(2)), nullptr);  // the class by name
  EXPECT_NE(qobject_cast<QCheckBox*>(dialog->Control(3)), nullptr);
  EXPECT_NE(qobject_cast<QRadioButton*>(dialog->Control(4)), nullptr);
  EXPECT_NE(qobject_cast<QGroupBox*>(dialog->Control(5)), nullptr);
  auto* right = qobject_cast<QLineEdit*>(dialog->Control(6));
  ASSERT_NE(right, nullptr);
  // The mask drops any vertical flags, leaving just the side that style bit 0x2 chose.
  EXPECT_EQ(right->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  auto* lines = qobject_cast<QPlainTextEdit*>(dialog->Control(7));
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(lines->isReadOnly());
  EXPECT_EQ(qobject_cast<QLineEdit*>(dialog->Control(8))->echoMode(), QLineEdit::Password);
  EXPECT_EQ(qobject_cast<QLabel*>(dialog->Control(9))->text(), "Centred text");
  EXPECT_NE(qobject_cast<QListWidget*>(dialog->Control(10)), nullptr);
  EXPECT_EQ(qobject_cast<QScrollBar*>(dialog->Control(11))->orientation(), Qt::Vertical);
  // Items 12 and 13 differ in their low two bits: 3 is a list without typing, 2 can be edited.
  EXPECT_FALSE(qobject_cast<QComboBox*>(dialog->Control(12))->isEditable());  // a drop-down list
  EXPECT_TRUE(qobject_cast<QComboBox*>(dialog->Control(13))->isEditable());
  EXPECT_FALSE(dialog->Control(14)->isEnabled());
  // The dialog is not shown yet, so isVisible would be false for every control; isHidden tells the
  // one hidden on purpose from the rest.
  EXPECT_TRUE(dialog->Control(15)->isHidden());
  ASSERT_NE(dialog->Control(16), nullptr);  // a class nobody made: an empty place
  // No item has id 99, so the lookup gives its default.
  EXPECT_EQ(dialog->Control(99), nullptr);

  // Shown by hand for the picture, since the template did not ask for it.
  dialog->show();
  widgettest::GrabToPng(*dialog, QStringLiteral("template_six_classes"));

  // Three bytes that Load refuses; Create must answer with nullptr rather than an empty dialog.
  const std::uint8_t garbage[] = {1, 2, 3};
  EXPECT_EQ(CTemplateDialog::Create(std::span(garbage, sizeof garbage)), nullptr);
}

}  // namespace
