// A dialog made from an in-memory dialog template: the template's size, title and font, and one control for each of
// its items, placed by converting dialog units as dialogs do.
#pragma once

#include <QDialog>
#include <QFont>
#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class CDlgItemTempl;
class CDlgTempl;

class CTemplateDialog : public QDialog {
  Q_OBJECT

 public:
  // Window styles of templates that the dialog honours.
  static constexpr std::uint32_t WS_VISIBLE = 0x10000000;
  static constexpr std::uint32_t WS_DISABLED = 0x08000000;
  static constexpr std::uint32_t WS_CAPTION = 0x00C00000;
  static constexpr std::uint32_t WS_BORDER = 0x00800000;
  static constexpr std::uint32_t WS_SYSMENU = 0x00080000;

  // Makes the control of an item in place of the predefined class's (an owner-drawn gauge, say); nullptr leaves
  // the item to its class. `pixels` is where the item goes.
  using ControlFactory = std::function<QWidget*(const CDlgItemTempl& item, const QRect& pixels, QWidget* parent)>;

  // The dialog of a template; shown at once when the template's style holds WS_VISIBLE.
  static std::unique_ptr<CTemplateDialog> Create(const CDlgTempl& templ, QWidget* parent = nullptr,
                                                 const ControlFactory& factory = {});
  // The same from template bytes; nullptr when they are no template.
  static std::unique_ptr<CTemplateDialog> Create(std::span<const std::uint8_t> bytes, QWidget* parent = nullptr,
                                                 const ControlFactory& factory = {});

  // The control with that id, or nullptr.
  [[nodiscard]] QWidget* Control(int id) const { return m_controls.value(id, nullptr); }
  // The font the template names, or the application's; its dialog units place the controls.
  [[nodiscard]] const QFont& TemplateFont() const { return m_font; }

 private:
  CTemplateDialog(const CDlgTempl& templ, QWidget* parent, const ControlFactory& factory);
  QWidget* MakeControl(const CDlgItemTempl& item, const QRect& pixels);

  QFont m_font;
  QHash<int, QWidget*> m_controls;
};
