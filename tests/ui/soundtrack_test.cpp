// The Soundtrack group of the main window with the game's own music folder:
// the buttons after start-up, Play, Stop and ">>", the captions, and the
// volume slider.
#include <QSlider>
#include <QTest>

#include <ostream>

#include "playlist.h"
#include "settings.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Whether Play, Stop and ">>" can be pressed.
struct Buttons {
  bool play, stop, next;
  bool operator==(const Buttons&) const = default;
};

void PrintTo(const Buttons& b, std::ostream* out) {
  *out << "{Play " << b.play << ", Stop " << b.stop << ", >> " << b.next << '}';
}

class SoundtrackTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fs::create_directory_symlink(fs::path(TARNWICK_SOURCE_DIR) / "tk-audio", "tk-audio");
    Settings settings;
    settings.volume = 30;
    WriteBytes(kSettingsFile, FormatSettings(settings));
    window = StartMainWindow();
    slider = window->ControlAs<QSlider>(IDC_VOLUME_SLIDER);
  }
  void TearDown() override {
    g_playlist.Stop();  // the music would play on through the other tests
    window.reset();
    UiTest::TearDown();
  }
  Buttons Enabled() const {
    return {window->Control(IDC_PLAY)->isEnabled(), window->Control(IDC_STOP)->isEnabled(),
            window->Control(IDC_NEXT_TRACK)->isEnabled()};
  }
  // The pointer passes over the window: the watch updates the captions.
  QString Captions() {
    window->OnMouseMove();
    return window->Text(IDC_ARTIST) + QStringLiteral(" / ") + window->Text(IDC_TRACK);
  }

  std::unique_ptr<CTarnwickDlg> window;
  QSlider* slider = nullptr;
};

TEST_F(SoundtrackTest, TheMusicStartsWithTheGameAndOnlyPlayIsGreyed) {
  EXPECT_EQ(Enabled(), (Buttons{false, true, true}));
  ASSERT_EQ(g_playlist.getTrackCount(), 3);
  EXPECT_EQ(g_playlist.getCurrentTrack(), 0);
  ASSERT_NE(g_playlist.getCurrentSound(), nullptr);
  EXPECT_FALSE(g_playlist.getCurrentSound()->IsSilent()) << "the first track plays";
  EXPECT_EQ(Captions(), QStringLiteral("Low Tide Syndicate / Rain On The Cargo Cranes"));

  // The loudest is at the top: position 0 is 100 %.
  EXPECT_EQ(slider->orientation(), Qt::Vertical);
  EXPECT_EQ(slider->minimum(), 0);
  EXPECT_EQ(slider->maximum(), 100);
  EXPECT_TRUE(slider->invertedAppearance());
  EXPECT_EQ(slider->value(), 70);
  EXPECT_EQ(window->Text(IDC_VOLUME_TEXT), QStringLiteral("Volume : 30%"));
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SoundtrackTest, TheButtonsFollowWhatTheMusicDoes) {
  const struct {
    int button;
    Buttons after;
    int track;
    const char* captions;
  } steps[] = {
      {IDC_STOP, {true, false, false}, 0, "Low Tide Syndicate / Rain On The Cargo Cranes"},
      {IDC_PLAY, {false, true, true}, 0, "Low Tide Syndicate / Rain On The Cargo Cranes"},
      {IDC_NEXT_TRACK, {false, true, true}, 1, "Low Tide Syndicate / Midnight Tally At Pier Nine"},
      {IDC_STOP, {true, false, false}, 1, "Low Tide Syndicate / Midnight Tally At Pier Nine"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(window->Text(s.button).toStdString());
    window->Press(s.button);
    EXPECT_EQ(Enabled(), s.after);
    EXPECT_EQ(g_playlist.getCurrentTrack(), s.track);
    EXPECT_EQ(Captions(), QString::fromLatin1(s.captions));
  }
  // Stopped, the pointer moving over the window neither restarts nor moves on.
  const CSound* stopped = g_playlist.getCurrentSound();
  for (int i = 0; i < 3; ++i) window->OnMouseMove();
  EXPECT_EQ(g_playlist.getCurrentSound(), stopped);
  EXPECT_EQ(g_playlist.getCurrentTrack(), 1);
  EXPECT_EQ(Enabled(), (Buttons{true, false, false}));
}

TEST_F(SoundtrackTest, LettingGoOfTheSliderSetsAndSavesTheVolume) {
  // The player drags the thumb to position 63 and lets go.
  slider->setSliderDown(true);
  slider->setValue(63);
  EXPECT_EQ(ini_Volume, 30) << "nothing happens before the thumb is let go";
  slider->setSliderDown(false);
  EXPECT_EQ(ini_Volume, 37);
  EXPECT_EQ(window->Text(IDC_VOLUME_TEXT), QStringLiteral("Volume : 37%"));
  Settings saved;
  saved.volume = 37;
  EXPECT_EQ(ReadBytes(kSettingsFile), FormatSettings(saved));

  // The keyboard moves the thumb, the arrow keys in their own direction, but
  // sets nothing until the mouse lets go.
  QTest::keyClick(slider, Qt::Key_Up);
  EXPECT_EQ(slider->value(), 63 - slider->singleStep()) << "Up moves the thumb up, to the louder end";
  QTest::keyClick(slider, Qt::Key_PageDown);
  EXPECT_EQ(slider->value(), 63 - slider->singleStep() + slider->pageStep());
  EXPECT_EQ(ini_Volume, 37);
  EXPECT_EQ(window->Text(IDC_VOLUME_TEXT), QStringLiteral("Volume : 37%"));
  EXPECT_EQ(ReadBytes(kSettingsFile), FormatSettings(saved));

  // To the top: the loudest.
  slider->setSliderDown(true);
  slider->setValue(0);
  slider->setSliderDown(false);
  EXPECT_EQ(ini_Volume, 100);
  EXPECT_EQ(window->Text(IDC_VOLUME_TEXT), QStringLiteral("Volume : 100%"));
  saved.volume = 100;
  EXPECT_EQ(ReadBytes(kSettingsFile), FormatSettings(saved));
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
