/*
 * Builds a Qt dialog from a parsed dialog template or from its bytes. Both Create overloads end in
 * the constructor, which sets the window flags, title and font first, because the font gives the
 * base units that turn every template rectangle into pixels. It then walks the items in order,
 * offering each one to the caller's factory and falling back to MakeControl, which picks a Qt
 * widget by class and style bits. The controls are children of the dialog, which deletes them;
 * m_controls only points to them by id.
 */
#include "services/template_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "devicelink/dtempl/dlg_templ.h"
#include "services/window_utilities.h"

namespace {

QString ToQString(const DlgName& name) {
  const std::u16string text = name.GetText();
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The predefined class an item names by atom or by its class name; 0 for another class.
std::uint16_t ClassAtomOf(const DlgName& cls) {
  // An atom is returned as it is, even one outside the six predefined classes; MakeControl's
  // default case takes those.
  if (cls.IsOrdinal()) return cls.GetOrdinal();
  static const QHash<QString, std::uint16_t> byName = {
      {QStringLiteral("button"), DLG_BUTTON},       {QStringLiteral("edit"), DLG_EDIT},
      {QStringLiteral("static"), DLG_STATIC},       {QStringLiteral("listbox"), DLG_LISTBOX},
      {QStringLiteral("scrollbar"), DLG_SCROLLBAR}, {QStringLiteral("combobox"), DLG_COMBOBOX},
  };
  // The table's keys are lower case, so the name is lowered first: "ComboBox" and "combobox" find
  // the same atom.
  return byName.value(ToQString(cls).toLower(), 0);
}

QWidget* MakeButton(std::uint32_t style, const QString& text, QWidget* parent) {
  // The low four bits hold the button's kind as a number, not as separate flags, so they are
  // compared whole: 0x50000009 gives 9, a radio button.
  switch (style & 0xF) {
    case 2:  // check boxes: plain, automatic
    case 3:
      return new QCheckBox(text, parent);
    case 5:  // three-state, plain and automatic
    case 6: {
      auto* box = new QCheckBox(text, parent);
      box->setTristate(true);
      return box;
    }
    case 4:  // radio buttons: plain, automatic
    case 9:
      return new QRadioButton(text, parent);
    case 7:
      return new QGroupBox(text, parent);
    default: {  // push, default push, user and owner-drawn buttons
      auto* button = new QPushButton(text, parent);
      button->setDefault((style & 0xF) == 1);
      return button;
    }
  }
}

QWidget* MakeEdit(std::uint32_t style, const QString& text, QWidget* parent) {
  constexpr std::uint32_t ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_PASSWORD = 0x20, ES_READONLY = 0x800;
  // Multi-line text needs another widget class, so this branch returns early; the password and
  // alignment bits have no effect on it.
  if (style & ES_MULTILINE) {
    auto* edit = new QPlainTextEdit(text, parent);
    edit->setReadOnly((style & ES_READONLY) != 0);
    return edit;
  }
  auto* edit = new QLineEdit(text, parent);
  edit->setReadOnly((style & ES_READONLY) != 0);
  if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
  // Right wins when both alignment bits are set.
  edit->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
  return edit;
}

QWidget* MakeStatic(std::uint32_t style, const QString& text, QWidget* parent) {
  // The low five bits are one number: 0 to 2 are left, centred and right text, 4 to 6 filled
  // rectangles, 7 to 9 outlines, and 0x10 to 0x12 etched lines and frames.
  const std::uint32_t kind = style & 0x1F;
  auto* label = new QLabel(parent);
  if (kind >= 4 && kind <= 9) {  // rectangles and frames
    label->setFrameStyle((kind <= 6 ? QFrame::Panel : QFrame::Box) | QFrame::Plain);
    if (kind <= 6) label->setAutoFillBackground(true);
  } else if (kind == 0x10) {
    label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  } else if (kind == 0x11) {
    label->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  } else if (kind == 0x12) {
    label->setFrameStyle(QFrame::Box | QFrame::Sunken);
  } else {
    label->setText(text);
    label->setAlignment((kind == 1 ? Qt::AlignHCenter : kind == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    // Kinds above 2 that reach this branch stay on one line.
    label->setWordWrap(kind <= 2);
  }
  // Comes last so that a border replaces whatever frame the kind has set.
  if (style & CTemplateDialog::WS_BORDER) label->setFrameStyle(QFrame::Box | QFrame::Plain);
  return label;
}

QWidget* MakeCombo(std::uint32_t style, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable((style & 0x3) != 3);  // a drop-down list takes no typing; simple and drop-down combos do
  return combo;
}

}  // namespace

std::unique_ptr<CTemplateDialog> CTemplateDialog::Create(const CDlgTempl& templ, QWidget* parent,
                                                         const ControlFactory& factory) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<CTemplateDialog> dialog(new CTemplateDialog(templ, parent, factory));
  // Shown after construction, when all the controls are in place.
  if (templ.Header().style & WS_VISIBLE) dialog->show();
  return dialog;
}

std::unique_ptr<CTemplateDialog> CTemplateDialog::Create(std::span<const std::uint8_t> bytes, QWidget* parent,
                                                         const ControlFactory& factory) {
  CDlgTempl templ;
  if (!templ.Load(bytes)) return nullptr;
  // The template dies on return. The dialog keeps no reference to it, and a factory must not keep
  // the item it was handed either.
  return Create(templ, parent, factory);
}

CTemplateDialog::CTemplateDialog(const CDlgTempl& templ, QWidget* parent, const ControlFactory& factory)
    : QDialog(parent) {
  const std::uint32_t style = templ.Header().style;
  // CustomizeWindowHint turns off the default title bar hints, so the window gets just those added
  // below.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
  // WS_CAPTION is two bits, one of them WS_BORDER; comparing with the whole mask keeps a dialog
  // with a mere border from getting a title bar.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::WindowTitleHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  setWindowFlags(flags);
  setWindowTitle(ToQString(templ.Title()));

  m_font = QApplication::font();
  if (templ.HasFont()) {
    // A size of 0 or less falls back to the application font's, which m_font still holds while the
    // arguments are evaluated.
    m_font = QFont(ToQString(templ.FontFace()), templ.FontPointSize() > 0 ? templ.FontPointSize() : m_font.pointSize());
  }
  // Set before any control is made: children inherit it, and MakeControl asks a combo box for a
  // size hint that depends on it.
  setFont(m_font);
  const QSize base = DialogBaseUnits(m_font);
  const DlgHeader& h = templ.Header();
  setFixedSize(MapDialogRect(QRect(0, 0, h.cx, h.cy), base).size());

  for (int i = 0; i < templ.GetItemCount(); ++i) {
    const CDlgItemTempl& item = *templ.GetItem(i);
    const DlgItemHeader& ih = item.Header();
    const QRect pixels = MapDialogRect(QRect(ih.x, ih.y, ih.cx, ih.cy), base);
    // Calling an empty std::function would throw, so it is tested first.
    QWidget* control = factory ? factory(item, pixels, this) : nullptr;
    if (control != nullptr) {
      control->setGeometry(pixels);
    } else {
      control = MakeControl(item, pixels);
    }
    control->setParent(this);
    control->setObjectName(QStringLiteral("control%1").arg(ih.id));
    control->setProperty("controlId", static_cast<int>(ih.id));
    control->setEnabled((ih.style & WS_DISABLED) == 0);
    // Must follow setParent, which hides a widget when it moves it to a new parent.
    control->setVisible((ih.style & WS_VISIBLE) != 0);
    // When ids repeat, as they may for static texts, Control finds the first item; the later ones
    // are still shown.
    if (!m_controls.contains(ih.id)) m_controls.insert(ih.id, control);
  }
}

QWidget* CTemplateDialog::MakeControl(const CDlgItemTempl& item, const QRect& pixels) {
  const std::uint32_t style = item.Header().style;
  // An ordinal title names a resource instead of holding text, so the control starts empty.
  const QString text = item.Title().IsOrdinal() ? QString() : ToQString(item.Title());
  QWidget* control = nullptr;
  switch (ClassAtomOf(item.Class())) {
    case DLG_BUTTON:
      control = MakeButton(style, text, this);
      break;
    case DLG_EDIT:
      control = MakeEdit(style, text, this);
      break;
    case DLG_STATIC:
      control = MakeStatic(style, text, this);
      break;
    case DLG_LISTBOX:
      control = new QListWidget(this);
      break;
    case DLG_SCROLLBAR:
      control = new QScrollBar((style & 0x1) ? Qt::Vertical : Qt::Horizontal, this);
      break;
    case DLG_COMBOBOX:
      control = MakeCombo(style, this);
      break;
    default:  // a class of the caller's own that the factory did not make: an empty place
      control = new QWidget(this);
      break;
  }
  // Every other class takes the template's rectangle unchanged.
  QRect geometry = pixels;
  // A combo box's height in a template includes its dropped list.
  if (auto* combo = qobject_cast<QComboBox*>(control)) geometry.setHeight(combo->sizeHint().height());
  control->setGeometry(geometry);
  return control;
}
