/*
 * Finds, lists and searches the help pages on disk and shows them in one window shared by the
 * whole program. A topic, given or found by climbing from a widget through its parents, becomes a
 * file of the help folder and is loaded into a text browser. The static ShowTopic() keeps that
 * window in a guarded pointer and moves it under the window that should own it. Inside, a change
 * of the browser's source drives the title and the marked row, while the search field refills the
 * page list.
 */
#include "services/help_viewer.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "services/application_settings.h"
#include "services/message_format.h"

namespace {

// Empties itself when the viewer is deleted, by its own closing or along with its owner, so
// ShowTopic() can tell that it must build a new one. Returned by reference because ShowTopic()
// stores the new window through it.
QPointer<HelpViewer>& Instance() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

QByteArray ReadPage(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TitleOf(const QByteArray& html, const QString& fallback) {
  static const QRegularExpression title(
      QStringLiteral("<title>(.*?)</title>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = title.match(QString::fromUtf8(html));
  return match.hasMatch() ? match.captured(1).simplified() : fallback;
}

}  // namespace

namespace help {

QString HelpFolder() {
  const QString home = CApplicationSettings::ReadSetting(QStringLiteral("ApplicationHome"),
                                                         CApplicationSettings::InstallationDataFolder());
  return QDir(home).filePath(QStringLiteral("help"));
}

QString ContentsPage() {
  QString name = CApplicationSettings::GetStringLiteral("HELP_FILE_NAME");
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot in first place is not taken for an extension: "guide.chm" gives "guide.htm", but ".chm"
  // gives ".chm.htm".
  if (dot > 0) name.truncate(dot);
  return name + QStringLiteral(".htm");
}

QString PageFile(const QString& topic) {
  const QString name = topic.section(u'#', 0, 0);
  // Separators are refused so that a topic can't lead out of the help folder; a bare "#anchor" has
  // no name and fails too.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) return {};
  const QDir folder(HelpFolder());
  for (const QString& entry : folder.entryList(QDir::Files)) {
    // The path carries the spelling found on disk, which a case-sensitive file system needs.
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
  }
  return {};
}

QString TopicOf(const QWidget* widget) {
  // The climb does not stop at a window: a dialog without a topic of its own goes on to the window
  // it was opened over, if that is its parent.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QString topic = w->property(kTopicProperty).toString();
    if (!topic.isEmpty()) return topic;
  }
  return {};
}

void SetTopic(QWidget* widget, const QString& topic) {
  widget->setProperty(kTopicProperty, topic);
}

QList<PageEntry> Pages() {
  const QDir folder(HelpFolder());
  const QString contents = ContentsPage();
  QList<PageEntry> pages;
  for (const QString& entry : folder.entryList({QStringLiteral("*.htm")}, QDir::Files)) {
    pages.append({entry, TitleOf(ReadPage(folder.filePath(entry)), entry)});
  }
  std::stable_sort(pages.begin(), pages.end(), [&](const PageEntry& a, const PageEntry& b) {
    const bool aFirst = a.file.compare(contents, Qt::CaseInsensitive) == 0;
    const bool bFirst = b.file.compare(contents, Qt::CaseInsensitive) == 0;
    // Only when exactly one of the two is the contents page does that decide; otherwise titles are
    // compared, and equal titles keep the folder's order because the sort is stable.
    if (aFirst != bFirst) return aFirst;
    return a.title.localeAwareCompare(b.title) < 0;
  });
  return pages;
}

QList<PageEntry> Search(const QString& words) {
  // A page's text is kept while its file stays the same: the list follows every key typed.
  struct Cached {
    QDateTime modified;
    QString text;
  };
  // Pages() still reads each file for its title; the cache spares turning the HTML into text
  // again. It is shared by all calls without a lock, so they must come from one thread.
  static QHash<QString, Cached> texts;
  const QStringList wanted = words.simplified().split(u' ', Qt::SkipEmptyParts);
  QList<PageEntry> found;
  // Without this, all_of over no words would be true and each page would count as a hit.
  if (wanted.isEmpty()) return found;
  const QDir folder(HelpFolder());
  for (const PageEntry& page : Pages()) {
    const QString path = folder.filePath(page.file);
    const QDateTime modified = QFileInfo(path).lastModified();
    Cached& cached = texts[path];
    if (cached.text.isNull() || cached.modified != modified) {
      QTextDocument document;
      document.setHtml(QString::fromUtf8(ReadPage(path)));
      cached = {modified, document.toPlainText()};
    }
    const QString& text = cached.text;
    // Words match as parts of longer ones, in the rendered text without tags: "port" also finds
    // "report".
    if (std::all_of(wanted.begin(), wanted.end(),
                    [&](const QString& word) { return text.contains(word, Qt::CaseInsensitive); })) {
      found.append(page);
    }
  }
  return found;
}

}  // namespace help

HelpViewer* HelpViewer::ShowTopic(const QString& topic, const QWidget* from) {
  // A modal dialog blocks every window but its own; the viewer opened from one is made that dialog's, so that it
  // can be scrolled and searched while the dialog waits. Otherwise it is the program's top window's, so that it
  // neither keeps the program running nor outlives it.
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr && from != nullptr) {
    owner = from->window();
    while (owner->parentWidget() != nullptr) owner = owner->parentWidget()->window();
  }
  // A request from inside a viewer that has no parent climbs to the viewer itself, which can't be
  // its own parent; it keeps the parent it has.
  if (owner != nullptr && owner == Instance().data()) owner = owner->parentWidget();
  QPointer<HelpViewer>& viewer = Instance();
  if (viewer && viewer->parentWidget() != owner) {
    // Changing the parent hides the window and can move it, so its place is put back here and
    // show() follows below. Qt::Window must be passed again, or the viewer would become a plain
    // child inside the owner. Reusing the object keeps its history and search.
    const QRect geometry = viewer->geometry();
    viewer->setParent(owner, Qt::Window);
    viewer->setGeometry(geometry);
  }
  if (!viewer) viewer = new HelpViewer(owner);
  viewer->Open(topic.isEmpty() ? help::ContentsPage() : topic);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  return viewer;
}

HelpViewer* HelpViewer::ShowContextHelp(const QWidget* widget) {
  return ShowTopic(help::TopicOf(widget), widget);
}

HelpViewer* HelpViewer::Current() {
  return Instance();
}

HelpViewer::HelpViewer(QWidget* parent) : QMainWindow(parent, Qt::Window) {
  setObjectName(QStringLiteral("helpViewer"));
  // Closing ends the object, so the next ShowTopic() starts with no history and an empty search.
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(CApplicationSettings::GetStringLiteral("HLP_TITLE"));
  resize(860, 600);

  m_browser = new QTextBrowser(this);
  m_browser->setObjectName(QStringLiteral("helpPage"));
  // Pages never leave the help folder: a link elsewhere is not followed (no web browser is needed or started).
  m_browser->setOpenExternalLinks(false);
  // The browser loads a clicked link itself, without Open(); the viewer learns of it through
  // sourceChanged.
  m_browser->setOpenLinks(true);

  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("helpSearch"));
  m_search->setPlaceholderText(CApplicationSettings::GetStringLiteral("HLP_SEARCH"));
  m_search->setClearButtonEnabled(true);
  m_pages = new QListWidget(this);
  m_pages->setObjectName(QStringLiteral("helpPages"));

  auto* side = new QWidget(this);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(4, 4, 0, 4);
  sideLayout->addWidget(m_search);
  sideLayout->addWidget(m_pages, 1);

  auto* splitter = new QSplitter(this);
  splitter->addWidget(side);
  splitter->addWidget(m_browser);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({230, 630});
  setCentralWidget(splitter);

  QToolBar* bar = addToolBar(CApplicationSettings::GetStringLiteral("HLP_TITLE"));
  bar->setObjectName(QStringLiteral("helpToolbar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                          CApplicationSettings::GetStringLiteral("HLP_BACK"), m_browser, &QTextBrowser::backward);
  m_back->setObjectName(QStringLiteral("helpBack"));
  m_back->setShortcut(QKeySequence::Back);
  m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward),
                             CApplicationSettings::GetStringLiteral("HLP_FORWARD"), m_browser, &QTextBrowser::forward);
  m_forward->setObjectName(QStringLiteral("helpForward"));
  m_forward->setShortcut(QKeySequence::Forward);
  m_contents = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon),
                              CApplicationSettings::GetStringLiteral("HLP_CONTENTS"), this,
                              [this] { Open(help::ContentsPage()); });
  m_contents->setObjectName(QStringLiteral("helpContents"));
  m_back->setEnabled(false);
  m_forward->setEnabled(false);
  connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
  connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpViewer::OnSourceChanged);
  connect(m_search, &QLineEdit::textChanged, this, &HelpViewer::FillList);
  connect(m_pages, &QListWidget::itemActivated, this, &HelpViewer::OnItemActivated);
  connect(m_pages, &QListWidget::itemClicked, this, &HelpViewer::OnItemActivated);

  m_browser->setSearchPaths({help::HelpFolder()});
  FillList(QString());
}

HelpViewer::~HelpViewer() = default;

void HelpViewer::Open(const QString& topic) {
  const QString file = help::PageFile(topic);
  if (file.isEmpty()) {
    ShowMissing(topic);
    return;
  }
  QUrl url = QUrl::fromLocalFile(file);
  // The anchor is set apart as the fragment, since fromLocalFile() would take a "#" as part of the
  // file name.
  const QString anchor = topic.section(u'#', 1);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  m_browser->setSource(url);
  // The same page again does not move the view by itself.
  if (!anchor.isEmpty()) m_browser->scrollToAnchor(anchor);
}

QString HelpViewer::CurrentTopic() const {
  const QUrl url = m_browser->source();
  if (url.isEmpty()) return {};
  const QString name = QFileInfo(url.toLocalFile()).fileName();
  return url.hasFragment() ? name + u'#' + url.fragment() : name;
}

void HelpViewer::ShowMissing(const QString& topic) {
  // The empty source makes CurrentTopic() return ""; the message has to come after it, as the last
  // thing put in the browser.
  m_browser->setSource(QUrl());
  m_browser->setPlainText(FormatMessageText(CApplicationSettings::GetStringLiteral("HLP_NOT_INSTALLED"),
                                            {topic.section(u'#', 0, 0), QDir::toNativeSeparators(help::HelpFolder())}));
}

void HelpViewer::FillList(const QString& words) {
  // Kept for OnItemActivated(), which looks up the first word; blanks alone become empty and bring
  // the full list.
  m_searchWords = words.simplified();
  m_pages->clear();
  const QList<help::PageEntry> pages = m_searchWords.isEmpty() ? help::Pages() : help::Search(m_searchWords);
  for (const help::PageEntry& page : pages) {
    auto* item = new QListWidgetItem(page.title, m_pages);
    // The file name is what ties a row to its page, for opening it and for marking it in
    // OnSourceChanged().
    item->setData(Qt::UserRole, page.file);
  }
  if (pages.isEmpty() && !m_searchWords.isEmpty()) {
    auto* item = new QListWidgetItem(
        FormatMessageText(CApplicationSettings::GetStringLiteral("HLP_NO_MATCH"), {m_searchWords}), m_pages);
    // This row is a notice: it can't be selected, and it carries no file name, at which
    // OnItemActivated() turns back.
    item->setFlags(Qt::NoItemFlags);
  }
}

void HelpViewer::OnItemActivated(QListWidgetItem* item) {
  const QString file = item != nullptr ? item->data(Qt::UserRole).toString() : QString();
  if (file.isEmpty()) return;
  // A click and the activation that may follow it open the page once.
  if (file.compare(CurrentTopic(), Qt::CaseInsensitive) != 0) Open(file);
  // A page found by a search opens at the first place that holds the first word.
  if (!m_searchWords.isEmpty()) {
    // Starting from the top makes a second call find the same place again instead of the next one.
    m_browser->moveCursor(QTextCursor::Start);
    m_browser->find(m_searchWords.section(u' ', 0, 0));
  }
}

void HelpViewer::OnSourceChanged(const QUrl& url) {
  const QString name = QFileInfo(url.toLocalFile()).fileName();
  // With a filtered list the page may have no row; the current row then stays as it was.
  for (int row = 0; row < m_pages->count(); ++row) {
    QListWidgetItem* item = m_pages->item(row);
    if (item->data(Qt::UserRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
      const QSignalBlocker block(m_pages);
      m_pages->setCurrentItem(item);
      break;
    }
  }
  const QString title = m_browser->documentTitle();
  setWindowTitle(title.isEmpty() ? CApplicationSettings::GetStringLiteral("HLP_TITLE")
                                 : CApplicationSettings::GetStringLiteral("HLP_TITLE") + QStringLiteral(" - ") + title);
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only a bare F1 counts; Shift+F1 and the like go on to their control.
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
      // A filter on the application object can see the key on a native window object before a
      // widget gets it, so the focused control is asked for first and `watched` is only the
      // fallback.
      QWidget* focus = QApplication::focusWidget();
      if (focus == nullptr) focus = qobject_cast<QWidget*>(watched);
      // The viewer's own F1 leaves it where it is.
      if (focus != nullptr && focus->window() == HelpViewer::Current()) return true;
      HelpViewer::ShowContextHelp(focus);
      // Returning true ends the key's delivery, so parents of the control don't open the help
      // again.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
