// The splash screen and the About box: a borderless picture with four lines of text, read from Splash.ini or
// About.ini in the installation's config folder.
#pragma once

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QPushButton;

class AboutDlg : public QDialog {
 public:
  static constexpr int TIMER_INTERVAL = 50;
  static constexpr double kOpacityIncrement = 0.05;
  static constexpr double m_dblOpacityDecrement = 0.08;
  static constexpr int kWidth = 448;
  static constexpr int kHeight = 272;
  static const QColor kDefaultTextColor;  // red 10, green 16, blue 106

  // The About box (About.ini), modal, with an OK button.
  explicit AboutDlg(QWidget* parent = nullptr);
  // The splash screen (Splash.ini) when `splash` is true, else the About box.
  explicit AboutDlg(bool splash, QWidget* parent = nullptr);

  // Shows the splash screen fading in, unless one is up already. The splash runs on the user-interface thread's
  // timer: Qt windows cannot live on a thread of their own.
  static void ShowSplashScreen();
  // The splash instance, created when needed: opacity 0, fade timer running, OK button hidden.
  static AboutDlg* GetSplashScreenInstance();
  // Asks the splash to fade out (it closes itself when transparent) and forgets it; nothing when there is none.
  static void CloseForm();
  // The splash that is up, if any (tests).
  static AboutDlg* SplashInstance() { return m_pAboutDlg; }

  // One value of the box's INI file: "" when the file or key is missing, at most 254 characters, every "$HOME"
  // replaced by ApplicationHome.
  [[nodiscard]] QString IniReadValue(const QString& section, const QString& key) const;

  [[nodiscard]] const QString& IniPath() const { return m_ApplicationPath; }
  [[nodiscard]] QColor TextColor() const { return m_textColor; }
  [[nodiscard]] double Opacity() const { return m_opacity; }
  [[nodiscard]] bool HasProductImage() const { return !m_image.isNull(); }
  [[nodiscard]] QString ReleaseText() const;
  [[nodiscard]] QString CompanyUrlText() const;
  [[nodiscard]] QString LicenceText() const;
  [[nodiscard]] QString RightsText() const;
  // One tick of the fade (tests drive it without waiting for the timer).
  void OnTimerTick();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void LoadLook();
  void RefreshTexts();
  void SetOpacity(double opacity);

  static QPointer<AboutDlg> m_pAboutDlg;

  double m_dblOpacityIncrement = kOpacityIncrement;  // positive while fading in; negative once asked to fade out

  bool m_bSplash = false;
  QString m_ApplicationPath;
  QTimer timer1;
  QPushButton* m_btnOK = nullptr;
  QLabel* m_lemailid = nullptr;
  QLabel* m_lLicence = nullptr;
  QLabel* m_ltessaroDcrp_2 = nullptr;
  QLabel* m_lRelease = nullptr;
  QPixmap m_image;
  QColor m_textColor;
  double m_opacity = 1.0;
};
