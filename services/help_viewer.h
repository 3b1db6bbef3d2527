// The program's help: HTML pages in the installation's help/ folder, shown in a window of our own so that help
// works without a web browser. Windows name their page through the "helpTopic" property ("page.htm" or
// "page.htm#anchor") on themselves or their controls; F1 and the toolbar's help button open the topic of the
// focused control or of its nearest parent that names one.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;
class QUrl;

namespace help {

// The property a widget names its help topic by.
inline constexpr const char* kTopicProperty = "helpTopic";

// ApplicationHome's help folder.
[[nodiscard]] QString HelpFolder();
// The contents page: the help file's name (HELP_FILE_NAME) with ".htm" in place of its extension.
[[nodiscard]] QString ContentsPage();
// The file of a topic's page, its name matched without regard to case; "" when the page is not there.
[[nodiscard]] QString PageFile(const QString& topic);
// The topic of `widget` or of its nearest parent that names one; "" when none does.
[[nodiscard]] QString TopicOf(const QWidget* widget);
void SetTopic(QWidget* widget, const QString& topic);

// One page of the help: its file name and the text of its <title>.
struct PageEntry {
  QString file;
  QString title;
};
// Every page of the help folder, the contents page first, the others by title.
[[nodiscard]] QList<PageEntry> Pages();
// The pages whose text holds every word of `words`, without regard to case, in the order of Pages().
[[nodiscard]] QList<PageEntry> Search(const QString& words);

}  // namespace help

class HelpViewer : public QMainWindow {
  Q_OBJECT

 public:
  // Shows `topic` (the contents page when empty) in the program's viewer, creating it on first use. The viewer
  // belongs to the top window of `from`, and goes with it; over a modal dialog it belongs to that dialog, so that it
  // can be read and used beside it.
  static HelpViewer* ShowTopic(const QString& topic, const QWidget* from = nullptr);
  // Shows the topic of `widget` (see help::TopicOf), the contents page when it names none.
  static HelpViewer* ShowContextHelp(const QWidget* widget);
  // The viewer while it exists.
  [[nodiscard]] static HelpViewer* Current();

  explicit HelpViewer(QWidget* parent = nullptr);
  ~HelpViewer() override;

  void Open(const QString& topic);
  // The page shown, as "file.htm" or "file.htm#anchor"; "" when a page was missing.
  [[nodiscard]] QString CurrentTopic() const;
  [[nodiscard]] QTextBrowser* Browser() const { return m_browser; }

 private:
  void ShowMissing(const QString& topic);
  void FillList(const QString& words);
  void OnItemActivated(QListWidgetItem* item);
  void OnSourceChanged(const QUrl& url);

  QTextBrowser* m_browser = nullptr;
  QLineEdit* m_search = nullptr;
  QListWidget* m_pages = nullptr;
  QAction* m_back = nullptr;
  QAction* m_forward = nullptr;
  QAction* m_contents = nullptr;
  QString m_searchWords;
};

// F1 anywhere in the program opens the help of the focused control (installed on the application object).
class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
