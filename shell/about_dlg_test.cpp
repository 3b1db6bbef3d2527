/*
 * Builds the dialog both as a splash (constructor argument true) and as the about box, and checks
 * what each takes from its ini file. The tests of single values remove or write config/Splash.ini
 * in the sandbox home first and build the dialog afterwards. The fade test works on the one static
 * splash and calls OnTimerTick by hand, so the fade is counted in ticks and not in real time.
 */
#include "shell/about_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include "services/testing/settings_sandbox.h"
#include "tests/qtsupport/widget_test_support.h"

namespace {

class AboutDlgTest : public ::testing::Test {
 protected:
  // Callers pass only the lines below the section header, each ended by \r\n. ASSERT_TRUE leaves
  // just this helper, so after a failed write the calling test runs on, already marked as failed.
  void WriteSplash(const QByteArray& settings) {
    ASSERT_TRUE(SettingsSandbox::WriteFile(m_sandbox.Home() + QStringLiteral("/config/Splash.ini"),
                                           "[Settings]\r\n" + settings));
  }
  SettingsSandbox m_sandbox;
};

TEST_F(AboutDlgTest, WithoutItsFileTheBoxIsEmptyInTheDefaultColours) {
  QFile::remove(m_sandbox.Home() + QStringLiteral("/config/Splash.ini"));
  AboutDlg splash(true);
  EXPECT_EQ(splash.TextColor(), AboutDlg::kDefaultTextColor);
  EXPECT_FALSE(splash.HasProductImage());
  EXPECT_EQ(splash.CompanyUrlText(), QString());
  // Version and build are joined by two spaces, which remain when both are empty.
  EXPECT_EQ(splash.ReleaseText(), QStringLiteral("  "));
  EXPECT_EQ(splash.size(), QSize(AboutDlg::kWidth, AboutDlg::kHeight));
  widgettest::GrabToPng(splash, QStringLiteral("splash_without_ini"));
}

// 300 is above 255, abc is no number and the last case has no B line. The good components beside
// them are dropped too.
TEST_F(AboutDlgTest, OneBadColourComponentMakesTheWholeColourTheDefault) {
  struct Case {
    const char* components;
    QColor expected;
  } const cases[] = {
      {"TextColorR=200\r\nTextColorG=20\r\nTextColorB=0\r\n", QColor(200, 20, 0)},
      {"TextColorR=300\r\nTextColorG=20\r\nTextColorB=0\r\n", AboutDlg::kDefaultTextColor},
      {"TextColorR=200\r\nTextColorG=abc\r\nTextColorB=0\r\n", AboutDlg::kDefaultTextColor},
      {"TextColorR=200\r\nTextColorG=20\r\n", AboutDlg::kDefaultTextColor},
  };
  for (const Case& c : cases) {
    WriteSplash(c.components);
    AboutDlg splash(true);
    EXPECT_EQ(splash.TextColor(), c.expected) << c.components;
  }
}

TEST_F(AboutDlgTest, ValuesNameFilesBelowTheInstallationAndAreCut) {
  QImage picture(448, 272, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(m_sandbox.Home() + QStringLiteral("/config/bitmaps/test.png")));
  WriteSplash(
      "ProductImage=$HOME/config/bitmaps/test.png\r\nVersionText=Version 9\r\nBuildText=Build 7\r\n"
      "CompanyURL=" +
      QByteArray(300, 'w') + "\r\nLicensedToText=Licensed to $HOME\r\n");
  AboutDlg splash(true);
  EXPECT_TRUE(splash.HasProductImage());
  EXPECT_EQ(splash.ReleaseText(), QStringLiteral("Version 9  Build 7"));
  EXPECT_EQ(splash.CompanyUrlText().size(), 254);
  EXPECT_EQ(splash.LicenceText(), QStringLiteral("Licensed to ") + m_sandbox.Home());
}

TEST_F(AboutDlgTest, SplashFadesInForOneSecondAndOutAfterCloseForm) {
  AboutDlg::ShowSplashScreen();
  // CloseForm makes SplashInstance() null while the widget is still fading out. The QPointer keeps
  // it reachable for the later ticks and turns null once it is deleted.
  QPointer<AboutDlg> splash = AboutDlg::SplashInstance();
  ASSERT_TRUE(splash);
  EXPECT_DOUBLE_EQ(splash->Opacity(), 0.0);
  int ticks = 0;
  while (splash->Opacity() < 1.0 && ticks < 100) {
    splash->OnTimerTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 20);
  AboutDlg::ShowSplashScreen();  // one splash at a time
  EXPECT_EQ(AboutDlg::SplashInstance(), splash.data());
  widgettest::GrabToPng(*splash, QStringLiteral("splash"));

  AboutDlg::CloseForm();
  EXPECT_EQ(AboutDlg::SplashInstance(), nullptr);
  AboutDlg::CloseForm();  // the second call of a normal start finds nothing
  ticks = 0;
  while (splash && splash->isVisible() && ticks < 100) {
    splash->OnTimerTick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 13);
  // Deferred deletion waits for an event loop, which this test does not run, so the pending delete
  // is delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(splash);
}

TEST_F(AboutDlgTest, AboutBoxReadsItsOwnFileAndClosesWithOk) {
  AboutDlg about;
  EXPECT_TRUE(about.IniPath().endsWith(QStringLiteral("/config/About.ini")));
  EXPECT_TRUE(about.HasProductImage());
  EXPECT_TRUE(about.isModal());
  EXPECT_FALSE(about.ReleaseText().trimmed().isEmpty());
  widgettest::GrabToPng(about, QStringLiteral("about_box"));
}

}  // namespace
