/*
 * Shows prefix/suffix entries and format entries, each in a main and an auxiliary variant, and
 * edits the caller's lists in place. Each tab struct ties a list to its widgets, so the same
 * methods serve the main tab (a grid) and the auxiliary one (text lines). An edit finds the
 * current row where it needs one, changes the list directly or from the results of a wizard or
 * dialog, and then refills the view from the list. The switches and formatter states live apart in
 * m_states, and the radio buttons are read into it only on accept.
 */
#include "forms/formatter/form_data_formatter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forms/formatter/format_pages.h"
#include "forms/formatter/formatter_support.h"
#include "forms/formatter/pre_suf_pages.h"
#include "model/formatter/data_formatter_rows.h"

const QString FormDataFormatter::kHideButton = QStringLiteral("HIDE_BUTTON");

namespace {

constexpr int kTabLeft = 16;
constexpr int kTabTop = 16;
constexpr int kTabWidth = 688;
constexpr int kTabHeight = 416;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

// The constructor takes whole points only, so 8.5 is set afterwards. The typewriter hint and fixed
// pitch ask for a monospaced substitute when the font is missing, which the text lines need to
// keep their columns under the heading.
QFont ListFont() {
  QFont font(QStringLiteral("Courier"), 8);
  font.setPointSizeF(8.5);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

QPushButton* NewButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// The grey of the area below the rows of the prefix/suffix grid (the colour named "dark grey", 169, 169, 169).
const QColor kDarkGrey(169, 169, 169);

// Builds an empty read-only grid in which one whole row is selected at a time. Sorting must stay
// off, because the callers use a grid row as an index into the list or into the rows computed from
// it.
QTableWidget* NewGrid(const QStringList& columns, const std::vector<int>& widths, const char* name, QWidget* parent,
                      bool darkGreyBackground) {
  auto* grid = new QTableWidget(0, int(columns.size()), parent);
  grid->setObjectName(QLatin1String(name));
  grid->setHorizontalHeaderLabels(columns);
  for (int i = 0; i < int(widths.size()); ++i) grid->setColumnWidth(i, widths[i]);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSortingEnabled(false);
  grid->setWordWrap(false);
  // The prefix/suffix grid shows dark grey outside its rows; the rows themselves stay white.
  if (darkGreyBackground) {
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, kDarkGrey);
    grid->setPalette(palette);
  }
  return grid;
}

// Fills one existing row; the grid owns the new items and deletes those they replace. Each cell
// sets its own colours because the palette's Base colour would otherwise show in it.
void SetRow(QTableWidget* grid, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setBackground(Qt::white);
    item->setForeground(Qt::black);
    grid->setItem(row, c, item);
  }
}

// After a change the row that was current stays current, or the last row when it is gone.
int KeptRow(int previous, int count) {
  if (count == 0) return -1;
  if (previous < 0) return -1;
  // For example, with row 3 current and the last of four entries deleted, min(3, 2) selects row 2.
  // Deleting from the middle keeps the number, which then belongs to the following entry.
  return std::min(previous, count - 1);
}

}  // namespace

// The four lists are kept by pointer, so they must outlive the dialog, and edits reach the caller
// at once. The states are copied into m_states and changed there. The pages are built before
// anything is filled, because filling and state setting use the widgets that the build methods
// store.
FormDataFormatter::FormDataFormatter(const QString& codeIdText, QList<PreSufEntry>& prefixSuffix,
                                     QList<FormatKeyEntry>& format, QList<PreSufEntry>& auxPrefixSuffix,
                                     QList<FormatKeyEntry>& auxFormat, const QStringList& symbologies,
                                     const QStringList& terminals, const DataFormatterStates& states, bool auxPresent,
                                     const QString& /*caption*/, QWidget* parent)
    : QDialog(parent),
      m_strCodeId(codeIdText),
      m_strarraySymbology(symbologies),
      m_strarrayTerminal(terminals),
      m_states(states),
      m_bAuxPresent(auxPresent) {
  setWindowTitle(QStringLiteral("Prefix/Suffix Data Formatter Control"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  m_preSuf.list = &prefixSuffix;
  m_format.list = &format;
  m_auxPreSuf.list = &auxPrefixSuffix;
  m_auxPreSuf.aux = true;
  m_auxFormat.list = &auxFormat;
  m_auxFormat.aux = true;
  m_wizard = new DataFormatterWizard(this);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("tabs"));
  m_tabs->setGeometry(kTabLeft, kTabTop, kTabWidth, kTabHeight);
  m_tabs->addTab(BuildPreSufPage(m_preSuf), QStringLiteral("Prefix/Suffix"));
  m_tabs->addTab(BuildFormatPage(m_format), QStringLiteral("Data Format"));
  m_tabs->addTab(BuildPreSufPage(m_auxPreSuf), QStringLiteral("Aux Prefix/Suffix"));
  m_tabs->addTab(BuildFormatPage(m_auxFormat), QStringLiteral("Aux Data Format"));

  const int buttonTop = kTabTop + kTabHeight + 14;
  const int right = kTabLeft + kTabWidth;
  auto* ok = NewButton(QStringLiteral("OK"), QStringLiteral("okButton"), this);
  auto* cancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), this);
  auto* apply = NewButton(QStringLiteral("Apply"), QStringLiteral("applyButton"), this);
  auto* help = NewButton(QStringLiteral("Help"), QStringLiteral("helpButton"), this);
  int x = right - 4 * kButtonWidth - 3 * 8;
  for (QPushButton* b : {ok, cancel, apply, help}) {
    b->setGeometry(x, buttonTop, kButtonWidth, kButtonHeight);
    x += kButtonWidth + 8;
  }
  ok->setDefault(true);
  apply->setEnabled(false);
  ConnectFormatterHelp(help);
  connect(ok, &QPushButton::clicked, this, &FormDataFormatter::accept);
  connect(cancel, &QPushButton::clicked, this, &FormDataFormatter::reject);
  setFixedSize(right + kTabLeft, buttonTop + kButtonHeight + 14);

  // Opening: the auxiliary tabs, then the prefix/suffix switches, then the format state.
  if (m_bAuxPresent) {
    FillPreSuf(m_auxPreSuf);
    FillFormat(m_auxFormat);
    SetState(m_auxFormat, m_states.auxFormat);
  } else {
    // The later tab goes first, so the index of the earlier one still holds. removeTab does not
    // delete the page, so the widget pointers in the tab structs stay valid.
    m_tabs->removeTab(AuxDataFormatTab);
    m_tabs->removeTab(AuxPrefixSuffixTab);
  }
  FillPreSuf(m_preSuf);
  // The group disappears only when both switches are hidden; with the prefix hidden and the suffix
  // "1" it stays, showing a checked Suffix On alone.
  m_dataEnable->setVisible(!(m_states.prefix == kHideButton && m_states.suffix == kHideButton));
  m_prefixOn->setChecked(m_states.prefix == QLatin1String("1"));
  m_prefixOn->setVisible(m_states.prefix != kHideButton);
  m_suffixOn->setChecked(m_states.suffix == QLatin1String("1"));
  m_suffixOn->setVisible(m_states.suffix != kHideButton);
  // clicked fires on user clicks, not on setChecked, so a state given as something other than "0"
  // or "1" is kept until the user touches the switch.
  connect(m_prefixOn, &QCheckBox::clicked, this, [this](bool on) { m_states.prefix = on ? "1" : "0"; });
  connect(m_suffixOn, &QCheckBox::clicked, this, [this](bool on) { m_states.suffix = on ? "1" : "0"; });
  SetState(m_format, m_states.format);
  FillFormat(m_format);
  m_tabs->setCurrentIndex(PrefixSuffixTab);
}

// Returns a new parentless widget with a heading above a list, and hands the list back through
// `lines`. The heading sits in a clipping parent without a layout, so it can be moved sideways
// freely and is cut off at the edges.
QWidget* FormDataFormatter::ListWithHeading(QListWidget*& lines, const QString& heading, const char* name) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  // The heading scrolls sideways with the list below it.
  auto* clip = new QWidget(box);
  auto* label = new QLabel(heading, clip);
  label->setObjectName(QStringLiteral("heading"));
  label->setFont(ListFont());
  label->adjustSize();
  clip->setFixedHeight(label->height());
  layout->addWidget(clip);
  lines = new QListWidget(box);
  lines->setObjectName(QLatin1String(name));
  lines->setFont(ListFont());
  lines->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(lines, 1);
  const int indent = lines->frameWidth() + 2;
  label->move(indent, 0);
  connect(lines->horizontalScrollBar(), &QScrollBar::valueChanged, label,
          [label, indent](int value) { label->move(indent - value, 0); });
  return box;
}

// Creates the page and stores its widgets in `tab`: `lines` for the auxiliary variant, `grid` for
// the main one, which later methods tell apart by testing tab.grid. The button handlers capture
// `tab` by reference, so it must live as long as the dialog. The Data Enable switches are made on
// the main page only.
QWidget* FormDataFormatter::BuildPreSufPage(PreSufTab& tab) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  if (tab.aux) {
    layout->addWidget(ListWithHeading(tab.lines, AuxPreSufHeading(), "auxPrefixSuffixList"), 1);
  } else {
    tab.grid = NewGrid({"Symbology", "Prefix", "Suffix"}, {209, 160, 160}, "prefixSuffixGrid", page, true);
    layout->addWidget(tab.grid, 1);
  }
  auto* bottom = new QHBoxLayout;
  if (!tab.aux) {
    m_dataEnable = new QGroupBox(QStringLiteral("Data Enable"), page);
    m_dataEnable->setObjectName(QStringLiteral("dataEnable"));
    auto* column = new QVBoxLayout(m_dataEnable);
    m_prefixOn = new QCheckBox(QStringLiteral("Prefix On"), m_dataEnable);
    m_prefixOn->setObjectName(QStringLiteral("prefixOn"));
    m_suffixOn = new QCheckBox(QStringLiteral("Suffix On"), m_dataEnable);
    m_suffixOn->setObjectName(QStringLiteral("suffixOn"));
    column->addWidget(m_prefixOn);
    column->addWidget(m_suffixOn);
    bottom->addWidget(m_dataEnable);
    // The code-ID and AIM-ID switches are kept but never shown; their states come back as they were given.
    auto* transmit = new QGroupBox(QStringLiteral("Transmit"), page);
    transmit->setObjectName(QStringLiteral("transmit"));
    auto* transmitColumn = new QVBoxLayout(transmit);
    transmitColumn->addWidget(new QCheckBox(QStringLiteral("Code ID"), transmit));
    transmitColumn->addWidget(new QCheckBox(QStringLiteral("Aim ID"), transmit));
    transmit->hide();
  }
  bottom->addStretch(1);
  auto* buttons = new QGridLayout;
  const QString prefix = tab.aux ? QStringLiteral("aux") : QString();
  tab.add = NewButton(QStringLiteral("Add"), prefix + QStringLiteral("addButton"), page);
  tab.editPrefix = NewButton(QStringLiteral("Edit Prefix"), prefix + QStringLiteral("editPrefixButton"), page);
  tab.editSuffix = NewButton(QStringLiteral("Edit Suffix"), prefix + QStringLiteral("editSuffixButton"), page);
  tab.remove = NewButton(QStringLiteral("Delete"), prefix + QStringLiteral("deleteButton"), page);
  tab.removeAll = NewButton(QStringLiteral("Delete All"), prefix + QStringLiteral("deleteAllButton"), page);
  buttons->addWidget(tab.add, 0, 0);
  buttons->addWidget(tab.editPrefix, 0, 1);
  buttons->addWidget(tab.editSuffix, 0, 2);
  buttons->addWidget(tab.remove, 1, 1);
  buttons->addWidget(tab.removeAll, 1, 2);
  for (QPushButton* b : {tab.add, tab.editPrefix, tab.editSuffix, tab.remove, tab.removeAll}) {
    b->setMinimumWidth(kButtonWidth);
  }
  bottom->addLayout(buttons);
  layout->addLayout(bottom);

  connect(tab.add, &QPushButton::clicked, this, [this, &tab] { AddPreSuf(tab); });
  connect(tab.editPrefix, &QPushButton::clicked, this, [this, &tab] { EditPreSuf(tab, true); });
  connect(tab.editSuffix, &QPushButton::clicked, this, [this, &tab] { EditPreSuf(tab, false); });
  connect(tab.remove, &QPushButton::clicked, this, [this, &tab] { DeletePreSuf(tab); });
  connect(tab.removeAll, &QPushButton::clicked, this, [this, &tab] {
    tab.list->clear();
    FillPreSuf(tab);
  });
  return page;
}

// Works like BuildPreSufPage, with a state group added. The buttons are local variables because
// nothing enables or disables them later; a move past either end is stopped in MoveFormat instead.
QWidget* FormDataFormatter::BuildFormatPage(FormatTab& tab) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  if (tab.aux) {
    layout->addWidget(ListWithHeading(tab.lines, AuxFormatHeading(), "auxFormatList"), 1);
  } else {
    tab.grid = NewGrid({"Pre/Alt", "TermId", "Symbology", "Length", "Command Sequence"}, {50, 180, 134, 55, 150},
                       "formatGrid", page, false);
    layout->addWidget(tab.grid, 1);
  }
  auto* bottom = new QHBoxLayout;
  tab.state = new QGroupBox(QStringLiteral("Formatter State"), page);
  tab.state->setObjectName(tab.aux ? QStringLiteral("auxFormatterState") : QStringLiteral("formatterState"));
  auto* row = new QHBoxLayout(tab.state);
  const char* const texts[] = {"Off", "On", "Required"};
  // The loop index doubles as the state's value: button 1, "On", stands for state "1" in SetState
  // and StateOf, so the order of the texts must not change.
  for (int i = 0; i < 3; ++i) {
    tab.stateButtons[i] = new QRadioButton(QLatin1String(texts[i]), tab.state);
    tab.stateButtons[i]->setObjectName(QStringLiteral("state%1").arg(i));
    row->addWidget(tab.stateButtons[i]);
  }
  bottom->addWidget(tab.state);
  bottom->addStretch(1);
  auto* buttons = new QGridLayout;
  const QString prefix = tab.aux ? QStringLiteral("aux") : QString();
  auto* add = NewButton(QStringLiteral("Add"), prefix + QStringLiteral("addFormatButton"), page);
  auto* edit = NewButton(QStringLiteral("Edit"), prefix + QStringLiteral("editFormatButton"), page);
  auto* remove = NewButton(QStringLiteral("Delete "), prefix + QStringLiteral("deleteFormatButton"), page);
  auto* removeAll = NewButton(QStringLiteral("Delete All"), prefix + QStringLiteral("deleteAllFormatButton"), page);
  auto* up = NewButton(QStringLiteral("Move Up"), prefix + QStringLiteral("moveUpButton"), page);
  auto* down = NewButton(QStringLiteral("Move Down"), prefix + QStringLiteral("moveDownButton"), page);
  buttons->addWidget(add, 0, 0);
  buttons->addWidget(edit, 0, 1);
  buttons->addWidget(up, 0, 2);
  buttons->addWidget(remove, 1, 0);
  buttons->addWidget(removeAll, 1, 1);
  buttons->addWidget(down, 1, 2);
  for (QPushButton* b : {add, edit, remove, removeAll, up, down}) b->setMinimumWidth(kButtonWidth);
  bottom->addLayout(buttons);
  layout->addLayout(bottom);

  connect(add, &QPushButton::clicked, this, [this, &tab] { AddFormat(tab); });
  connect(edit, &QPushButton::clicked, this, [this, &tab] { EditFormat(tab); });
  connect(remove, &QPushButton::clicked, this, [this, &tab] { DeleteFormat(tab); });
  connect(removeAll, &QPushButton::clicked, this, [this, &tab] {
    tab.list->clear();
    FillFormat(tab);
  });
  connect(up, &QPushButton::clicked, this, [this, &tab] { MoveFormat(tab, -1); });
  connect(down, &QPushButton::clicked, this, [this, &tab] { MoveFormat(tab, +1); });
  return page;
}

// Rebuilds the view from the list. The rows from PreSufRows hold list indices for prefix and
// suffix; a negative index means there is none and shows as an empty cell. It must run after each
// change to the list, since it also decides whether Add is enabled.
void FormDataFormatter::FillPreSuf(PreSufTab& tab) {
  const QList<PreSufEntry>& list = *tab.list;
  const std::vector<PreSufRow> rows = PreSufRows(list);
  const auto data = [&](int index) { return index < 0 ? QString() : list[index].GetData(); };
  if (tab.grid) {
    const int previous = tab.grid->currentRow();
    tab.grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
      SetRow(tab.grid, r, {rows[r].symbology, data(rows[r].prefix), data(rows[r].suffix)});
    }
    const int keep = KeptRow(previous, int(rows.size()));
    if (keep >= 0) tab.grid->selectRow(keep);
  } else {
    const int previous = tab.lines->currentRow();
    tab.lines->clear();
    for (const PreSufRow& row : rows) {
      tab.lines->addItem(AuxPreSufLine(row.symbology, data(row.prefix), data(row.suffix)));
    }
    const int keep = KeptRow(previous, int(rows.size()));
    if (keep >= 0) tab.lines->setCurrentRow(keep);
  }
  // The auxiliary tab offers Add only while its list is empty; the main one, while
  // SymbologiesWithoutEntry still returns something to choose.
  tab.add->setEnabled(tab.aux ? list.isEmpty() : !SymbologiesWithoutEntry(m_strarraySymbology, list).isEmpty());
}

// Here each list entry is one row, so a row number is a list index that edit, delete and move can
// use directly.
void FormDataFormatter::FillFormat(FormatTab& tab) {
  const QList<FormatKeyEntry>& list = *tab.list;
  if (tab.grid) {
    const int previous = tab.grid->currentRow();
    tab.grid->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
      const FormatKeyEntry& e = list[r];
      SetRow(tab.grid, r, {e.GetPrimaryText(), e.GetTermID(), e.GetSymbology(), e.GetCodeLength(), e.GetData()});
    }
    const int keep = KeptRow(previous, int(list.size()));
    if (keep >= 0) tab.grid->selectRow(keep);
  } else {
    const int previous = tab.lines->currentRow();
    tab.lines->clear();
    for (const FormatKeyEntry& e : list) tab.lines->addItem(AuxFormatLine(e));
    const int keep = KeptRow(previous, int(list.size()));
    if (keep >= 0) tab.lines->setCurrentRow(keep);
  }
}

// Returns a row number in PreSufRows order, not a list index, or -1. A filled grid with no current
// row counts as row 0, since max(-1, 0) is 0. The auxiliary list needs an item that is both
// current and selected, as an item can be current without being highlighted.
int FormDataFormatter::CurrentPreSufRow(const PreSufTab& tab) const {
  if (tab.grid) {
    if (tab.grid->rowCount() == 0) return -1;
    return std::max(tab.grid->currentRow(), 0);
  }
  QListWidgetItem* item = tab.lines->currentItem();
  return item && item->isSelected() ? tab.lines->row(item) : -1;
}

// Unlike in CurrentPreSufRow, a grid without a current row gives -1, so the callers show the
// select message rather than act on the first entry.
int FormDataFormatter::CurrentFormatRow(const FormatTab& tab) const {
  if (tab.grid) {
    const int row = tab.grid->currentRow();
    return row >= 0 && row < tab.grid->rowCount() ? row : -1;
  }
  QListWidgetItem* item = tab.lines->currentItem();
  return item && item->isSelected() ? tab.lines->row(item) : -1;
}

void FormDataFormatter::SelectMessage() {
  ShowFormatterMessageKey(this, "CONF_FORMAT_COMMAND_SELECT_COM_ABOVE_LIST");
}

// Runs the pages that describe a new entry; nothing is stored until Finish. The auxiliary tab
// skips the symbology page and stores kAllSymbologies. The captured page pointers are still valid
// in the callback because the wizard discards the pages only after calling it.
void FormDataFormatter::AddPreSuf(PreSufTab& tab) {
  std::vector<DataFormatterPropertySheet*> pages;
  PreSufSymbologyDlg* symbology = nullptr;
  if (!tab.aux) {
    symbology = new PreSufSymbologyDlg(SymbologiesWithoutEntry(m_strarraySymbology, *tab.list), this);
    pages.push_back(symbology);
  }
  auto* select = new PreSufSelectDlg(this);
  auto* data = new PreSufSelectDataDlg(m_strCodeId, QString(), this);
  pages.push_back(select);
  pages.push_back(data);
  m_wizard->Run(pages, [this, &tab, symbology, select, data] {
    PreSufEntry entry;
    entry.SetIsAPrefix(select->m_nSelectionType == 0);
    entry.SetSymbology(symbology ? symbology->m_pStrSymbology : QString::fromLatin1(FormatKeyEntry::kAllSymbologies));
    entry.SetData(data->m_pStrData, data->m_pStrLeftData, data->m_pStrRightData);
    tab.list->append(entry);
    FillPreSuf(tab);
  });
}

// Opens a dialog for the prefix or suffix of the current row. A missing one is no error: its index
// is negative, the dialog starts empty and accepting appends an entry, so Edit Suffix on a row
// with only a prefix adds the suffix.
void FormDataFormatter::EditPreSuf(PreSufTab& tab, bool prefix) {
  const std::vector<PreSufRow> rows = PreSufRows(*tab.list);
  const int row = CurrentPreSufRow(tab);
  if (row < 0 || row >= int(rows.size())) {
    SelectMessage();
    return;
  }
  const QString symbology = rows[row].symbology;
  const int index = prefix ? rows[row].prefix : rows[row].suffix;
  auto* dialog = new PreSufDataSheetDlg(m_strCodeId, index >= 0 ? (*tab.list)[index].GetData() : QString(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, so the handler works on copies of the symbology and index, not on
  // `rows`, which is gone by then. The index is checked again before use.
  connect(dialog, &QDialog::accepted, this, [this, &tab, dialog, symbology, index, prefix] {
    if (index >= 0 && index < tab.list->size()) {
      (*tab.list)[index].SetData(dialog->Data(), dialog->Left(), dialog->Right());
    } else {
      PreSufEntry entry;
      entry.SetIsAPrefix(prefix);
      entry.SetSymbology(symbology);
      entry.SetData(dialog->Data(), dialog->Left(), dialog->Right());
      tab.list->append(entry);
    }
    FillPreSuf(tab);
  });
  dialog->open();
}

// A row can stand for two entries, so deletion goes by symbology: every entry with the row's
// symbology is removed, prefix and suffix alike.
void FormDataFormatter::DeletePreSuf(PreSufTab& tab) {
  const std::vector<PreSufRow> rows = PreSufRows(*tab.list);
  const int row = CurrentPreSufRow(tab);
  if (row < 0 || row >= int(rows.size())) {
    SelectMessage();
    return;
  }
  const QString symbology = rows[row].symbology;
  tab.list->removeIf([&](const PreSufEntry& e) { return e.GetSymbology() == symbology; });
  FillPreSuf(tab);
}

void FormDataFormatter::AddFormat(FormatTab& tab) {
  m_bPreSufAdded = true;
  RunFormatWizard(tab, -1);
}

void FormDataFormatter::EditFormat(FormatTab& tab) {
  const int row = CurrentFormatRow(tab);
  if (row < 0) {
    SelectMessage();
    return;
  }
  m_bPreSufAdded = false;
  RunFormatWizard(tab, row);
}

// Serves adding and editing. It copies the entry at `index`, or takes a default one for -1, and
// fills the pages from it; the list changes only on Finish. A non-negative `index` must be valid,
// as only its sign is checked here.
void FormDataFormatter::RunFormatWizard(FormatTab& tab, int index) {
  const FormatKeyEntry entry = index >= 0 ? (*tab.list)[index] : FormatKeyEntry();
  std::vector<DataFormatterPropertySheet*> pages;
  auto* terminal = new TermIdSelectionDlg(m_strarrayTerminal, entry.GetTermID(), this);
  pages.push_back(terminal);
  FormatSymbologySelectionDlg* symbology = nullptr;
  if (!tab.aux) {
    symbology = new FormatSymbologySelectionDlg(m_strarraySymbology, entry.GetSymbology(), this);
    pages.push_back(symbology);
  }
  auto* length = new CodeLengthSelectionDlg(entry.GetCodeLength(), this);
  auto* slot = new PrimAltSelectionDlg(entry.GetPrimaryText(), this);
  auto* data = new DataSelectionDlg(entry.GetData(), this);
  pages.push_back(length);
  pages.push_back(slot);
  pages.push_back(data);
  // Taken by value now, because the member may change before the callback runs.
  const bool adding = m_bPreSufAdded;
  m_wizard->Run(pages, [this, &tab, entry, index, adding, terminal, symbology, length, slot, data] {
    // Starting from the old entry keeps what no page asks for; on the auxiliary tab that includes
    // the symbology, which has no page there.
    FormatKeyEntry result = entry;
    result.SetTermID(terminal->m_pStrTermID);
    if (symbology) result.SetSymbology(symbology->m_pStrSymbology);
    result.SetCodeLength(length->m_pStrCodeLength);
    result.SetPrimary(slot->m_nAlternateSelection);
    result.SetData(data->m_pStrData, QStringLiteral("["), QStringLiteral("]"));
    if (adding || index < 0 || index >= tab.list->size()) {
      tab.list->append(result);
    } else {
      (*tab.list)[index] = result;
    }
    FillFormat(tab);
  });
}

void FormDataFormatter::DeleteFormat(FormatTab& tab) {
  const int row = CurrentFormatRow(tab);
  if (row < 0) {
    SelectMessage();
    return;
  }
  tab.list->removeAt(row);
  FillFormat(tab);
}

// `step` is -1 for up and +1 for down; the entry swaps places with its neighbour. Moving the first
// up or the last down does nothing and shows no message: with three entries, row 2 moved down
// gives to = 3, past the end.
void FormDataFormatter::MoveFormat(FormatTab& tab, int step) {
  const int row = CurrentFormatRow(tab);
  if (row < 0) {
    SelectMessage();
    return;
  }
  const int to = row + step;
  if (to < 0 || to >= tab.list->size()) return;
  tab.list->swapItemsAt(row, to);
  // FillFormat keeps the row number, which now belongs to the neighbour, so the selection has to
  // be moved afterwards.
  FillFormat(tab);
  // The moved entry stays the current one.
  if (tab.grid) {
    tab.grid->selectRow(to);
  } else {
    tab.lines->setCurrentRow(to);
  }
}

// kHideButton hides the whole group. A value other than "0", "1" or "2" checks no button; StateOf
// then returns the value it was given, so an unknown state passes through unless the user picks
// one.
void FormDataFormatter::SetState(FormatTab& tab, const QString& state) {
  if (state == kHideButton) {
    tab.state->hide();
    return;
  }
  const int index = state == QLatin1String("0")   ? 0
                    : state == QLatin1String("1") ? 1
                    : state == QLatin1String("2") ? 2
                                                  : -1;
  if (index >= 0) tab.stateButtons[index]->setChecked(true);
}

QString FormDataFormatter::StateOf(const FormatTab& tab, const QString& unchanged) {
  for (int i = 0; i < 3; ++i) {
    if (tab.stateButtons[i]->isChecked()) return QString::number(i);
  }
  return unchanged;
}

// A hidden group is skipped so that kHideButton itself stays in m_states. The prefix and suffix
// switches need no step here, as their click handlers have already written them.
void FormDataFormatter::accept() {
  if (m_states.format != kHideButton) m_states.format = StateOf(m_format, m_states.format);
  if (m_bAuxPresent && m_states.auxFormat != kHideButton) m_states.auxFormat = StateOf(m_auxFormat, m_states.auxFormat);
  QDialog::accept();
}

// The wizard is cancelled first, so a run still open drops its callback and can add nothing to the
// lists afterwards.
void FormDataFormatter::reject() {
  // Entries were changed in the model's lists as they were made and stay so; only the switches are not taken.
  m_wizard->Cancel();
  QDialog::reject();
}
