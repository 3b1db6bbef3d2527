/*
 * Shows a borderless picture with four text lines, either as a modal box closed by its button or
 * as a splash that fades in and out. The constructor picks the INI file, builds the labels, then
 * loads picture, colour and texts from that file. Painting reads the texts again. The splash is
 * reached through one static pointer: ShowSplashScreen creates it, OnTimerTick moves its opacity,
 * and CloseForm reverses the fade and lets go of the pointer.
 */
#include "shell/about_dlg.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "platform/ini_file.h"
#include "shell/application_home.h"

const QColor AboutDlg::kDefaultTextColor(10, 16, 106);
// A QPointer, so it turns null by itself if the splash is deleted while still referenced.
QPointer<AboutDlg> AboutDlg::m_pAboutDlg;

namespace {

constexpr int kMaxValueLength = 254;

QFont Arial(double points, bool bold, bool italic) {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

}  // namespace

AboutDlg::AboutDlg(QWidget* parent) : AboutDlg(false, parent) {}

// The order of the steps counts: the INI path must be set before anything is read, and the labels
// must exist before LoadLook gives them a palette and RefreshTexts fills them.
AboutDlg::AboutDlg(bool splash, QWidget* parent)
    : QDialog(parent, splash ? Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                             : Qt::Dialog | Qt::FramelessWindowHint),
      m_bSplash(splash) {
  m_ApplicationPath =
      ApplicationFile(m_bSplash ? QStringLiteral("config/Splash.ini") : QStringLiteral("config/About.ini"));
  setFixedSize(kWidth, kHeight);
  setModal(!m_bSplash);
  BuildControls();
  LoadLook();
  RefreshTexts();
  timer1.setInterval(TIMER_INTERVAL);
  // Only connected here; the timer is started for the splash alone, so the modal box does not
  // fade.
  connect(&timer1, &QTimer::timeout, this, &AboutDlg::OnTimerTick);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Needs the fixed size set above, since half of it is subtracted to centre the window.
    move(screen->availableGeometry().center() - rect().center());
  }
}

void AboutDlg::BuildControls() {
  QFont boxFont(QStringLiteral("Microsoft Sans Serif"));
  boxFont.setPointSizeF(8.25);
  // Set before the children are made; the two labels without a font of their own and the button
  // inherit it.
  setFont(boxFont);

  m_lRelease = new QLabel(this);
  m_lRelease->setGeometry(8, 224, 217, 16);
  m_lRelease->setFont(Arial(9, true, false));
  m_lRelease->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

  m_lemailid = new QLabel(this);
  m_lemailid->setGeometry(295, 224, 140, 16);
  m_lemailid->setFont(Arial(11.25, false, true));
  m_lemailid->setAlignment(Qt::AlignVCenter | Qt::AlignRight);

  m_ltessaroDcrp_2 = new QLabel(this);
  m_ltessaroDcrp_2->setGeometry(8, 242, 224, 24);
  m_ltessaroDcrp_2->setAlignment(Qt::AlignBottom | Qt::AlignLeft);

  m_lLicence = new QLabel(this);
  m_lLicence->setGeometry(235, 250, 200, 16);
  m_lLicence->setAlignment(Qt::AlignVCenter | Qt::AlignRight);

  for (QLabel* label : {m_lRelease, m_lemailid, m_ltessaroDcrp_2, m_lLicence}) {
    // Lets the picture painted by the dialog show through behind the texts.
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAutoFillBackground(false);
  }

  m_btnOK = new QPushButton(QStringLiteral("OK"), this);
  m_btnOK->setGeometry(360, 200, 75, 23);
  m_btnOK->setDefault(true);
  connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDlg::LoadLook() {
  const QString imagePath = IniReadValue(QStringLiteral("Settings"), QStringLiteral("ProductImage"));
  if (!imagePath.isEmpty()) m_image.load(imagePath);  // a missing image leaves the plain background

  // One bad component makes the whole colour the default: a half-read colour would be a colour nobody chose.
  m_textColor = kDefaultTextColor;
  int rgb[3];
  bool ok = true;
  const char* keys[3] = {"TextColorR", "TextColorG", "TextColorB"};
  // Stops at the first component that is missing, not a number or outside 0 to 255. With 10, 300
  // and 5, the 300 ends the loop and the default stays; `rgb` is read only when all three were
  // filled.
  for (int i = 0; i < 3 && ok; ++i) {
    const QString text = IniReadValue(QStringLiteral("Settings"), QString::fromLatin1(keys[i])).trimmed();
    rgb[i] = text.toInt(&ok, 10);
    ok = ok && rgb[i] >= 0 && rgb[i] <= 255;
  }
  if (ok) m_textColor = QColor(rgb[0], rgb[1], rgb[2]);

  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, m_textColor);
  // Gives the window the same light colour that paintEvent fills in when there is no picture.
  pal.setColor(QPalette::Window, pal.color(QPalette::Light));
  setPalette(pal);
  for (QLabel* label : {m_lRelease, m_lemailid, m_ltessaroDcrp_2, m_lLicence}) label->setPalette(pal);
}

// Loads the file anew on every call and keeps nothing, which is what lets RefreshTexts pick up an
// edited file.
QString AboutDlg::IniReadValue(const QString& section, const QString& key) const {
  platform::IniFile file;
  if (file.Load(QFile::encodeName(m_ApplicationPath).toStdString()) != platform::IniFile::LoadResult::Loaded) {
    return {};
  }
  const auto value = file.Value(section.toStdString(), key.toStdString());
  if (!value) return {};
  // The file is 8-bit text.
  QString text = QString::fromLatin1(value->data(), static_cast<qsizetype>(value->size())).left(kMaxValueLength);
  // Replaced after the cut to 254 characters, so a value with a long home path can end up longer
  // than that.
  text.replace(QStringLiteral("$HOME"), ApplicationHome());
  return text;
}

void AboutDlg::RefreshTexts() {
  const QString section = QStringLiteral("Settings");
  auto set = [](QLabel* label, const QString& text) {
    // A changed text asks for a repaint, and paintEvent calls RefreshTexts again; setting only
    // what differs brings that cycle to rest.
    if (label->text() != text) label->setText(text);
  };
  set(m_lemailid, IniReadValue(section, QStringLiteral("CompanyURL")));
  set(m_lLicence, IniReadValue(section, QStringLiteral("LicensedToText")));
  set(m_ltessaroDcrp_2, IniReadValue(section, QStringLiteral("CopyRightInformation")));
  set(m_lRelease, IniReadValue(section, QStringLiteral("VersionText")) + QStringLiteral("  ") +
                      IniReadValue(section, QStringLiteral("BuildText")));
}

QString AboutDlg::ReleaseText() const {
  return m_lRelease->text();
}
QString AboutDlg::CompanyUrlText() const {
  return m_lemailid->text();
}
QString AboutDlg::LicenceText() const {
  return m_lLicence->text();
}
QString AboutDlg::RightsText() const {
  return m_ltessaroDcrp_2->text();
}

void AboutDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Light));
  if (!m_image.isNull()) painter.drawPixmap(rect(), m_image);
  painter.setPen(palette().color(QPalette::Active, QPalette::Text));
  // A drawn outline reaches one pixel past its rectangle's width and height, so the rectangle is
  // shrunk to keep the right and bottom lines visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // Ends painting on the dialog before the labels may change.
  painter.end();
  // The texts are read again on every paint, so an edited file shows at once.
  RefreshTexts();
}

void AboutDlg::SetOpacity(double opacity) {
  m_opacity = opacity < 0.0 ? 0.0 : (opacity > 1.0 ? 1.0 : opacity);
  setWindowOpacity(m_opacity);
}

void AboutDlg::OnTimerTick() {
  if (m_dblOpacityIncrement > 0) {
    if (m_opacity < 1.0) SetOpacity(m_opacity + m_dblOpacityIncrement);
    // The timer keeps running at full opacity, so CloseForm only has to change the sign of the
    // step.
    return;
  }
  if (m_opacity > 0.0) SetOpacity(m_opacity + m_dblOpacityIncrement);
  if (m_opacity <= 0.0) {
    timer1.stop();
    close();
  }
}

AboutDlg* AboutDlg::GetSplashScreenInstance() {
  if (!m_pAboutDlg) {
    m_pAboutDlg = new AboutDlg(true);
    // Makes the close at the end of the fade delete the object, as nobody else owns it.
    m_pAboutDlg->setAttribute(Qt::WA_DeleteOnClose);
    m_pAboutDlg->SetOpacity(0.0);
    m_pAboutDlg->timer1.start();
    m_pAboutDlg->m_btnOK->hide();
  }
  return m_pAboutDlg;
}

void AboutDlg::ShowSplashScreen() {
  // A splash that is fading out no longer counts, because CloseForm has cleared the pointer; a new
  // one can then be shown beside it.
  if (m_pAboutDlg) return;
  GetSplashScreenInstance()->show();
}

void AboutDlg::CloseForm() {
  if (!m_pAboutDlg) return;
  // The fading box keeps running on its timer and deletes itself once transparent; only our reference goes.
  m_pAboutDlg->m_dblOpacityIncrement = -m_dblOpacityDecrement;
  m_pAboutDlg = nullptr;
}
