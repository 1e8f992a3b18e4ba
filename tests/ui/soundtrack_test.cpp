// The Soundtrack group of the main window with the game's own music folder:
// the buttons after start-up, Play, Stop and ">>", the captions, and the
// volume slider.
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <ostream>

#include "playlist.h"
#include "settings.h"
#include "sound.h"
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

  // Where the slider's thumb is drawn now, in the slider's coordinates.
  QRect Thumb() const {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.subControls = QStyle::SC_All;
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.tickPosition = slider->tickPosition();
    option.upsideDown = !slider->invertedAppearance();  // how a vertical slider reads it
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  }
  // The left button at `pos` of the slider.
  void Mouse(QEvent::Type type, QPoint pos) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, QPointF(pos), QPointF(slider->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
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

TEST_F(SoundtrackTest, EveryReleaseOfTheMouseOnTheSliderSetsAndSavesTheVolume) {
  Settings saved;
  saved.volume = 30;
  const std::string start = ReadBytes(kSettingsFile);
  ASSERT_EQ(start, FormatSettings(saved));
  const auto expectApplied = [&](int volume) {
    EXPECT_EQ(slider->value(), 100 - volume);
    EXPECT_EQ(ini_Volume, volume);
    EXPECT_EQ(window->Text(IDC_VOLUME_TEXT), QStringLiteral("Volume : %1%").arg(volume));
    EXPECT_DOUBLE_EQ(tarnwick::audio::MusicGain(),
                     tarnwick::audio::GainFromAttenuation(tarnwick::audio::AttenuationFromPercent(volume)));
    saved.volume = volume;
    EXPECT_EQ(ReadBytes(kSettingsFile), FormatSettings(saved));
  };

  // A click on the track above the thumb: a page towards the top, the louder
  // end, applied when the button comes up.
  const QRect thumb = Thumb();
  ASSERT_GT(thumb.top(), 10);
  const QPoint above(thumb.center().x(), thumb.top() / 2);
  Mouse(QEvent::MouseButtonPress, above);
  EXPECT_EQ(slider->value(), 70 - slider->pageStep()) << "the thumb moves at the press";
  EXPECT_EQ(ini_Volume, 30) << "nothing is set while the button is down";
  EXPECT_EQ(ReadBytes(kSettingsFile), start);
  Mouse(QEvent::MouseButtonRelease, above);
  expectApplied(30 + slider->pageStep());

  // The thumb dragged down and let go.
  const QPoint grip = Thumb().center();
  Mouse(QEvent::MouseButtonPress, grip);
  Mouse(QEvent::MouseMove, grip + QPoint(0, 12));
  ASSERT_GT(slider->value(), 70 - slider->pageStep()) << "the thumb follows the mouse";
  EXPECT_EQ(ini_Volume, 30 + slider->pageStep()) << "nothing is set before the thumb is let go";
  Mouse(QEvent::MouseButtonRelease, grip + QPoint(0, 12));
  expectApplied(100 - slider->value());
  const int dragged = ini_Volume;

  // The keyboard moves the thumb, the arrow keys in their own direction, but
  // sets nothing until the mouse lets go of the slider again.
  const int before = slider->value();
  QTest::keyClick(slider, Qt::Key_Up);
  EXPECT_EQ(slider->value(), before - slider->singleStep()) << "Up moves the thumb up, to the louder end";
  QTest::keyClick(slider, Qt::Key_PageDown);
  const int keyed = before - slider->singleStep() + slider->pageStep();
  EXPECT_EQ(slider->value(), keyed);
  EXPECT_EQ(ini_Volume, dragged);
  EXPECT_EQ(window->Text(IDC_VOLUME_TEXT), QStringLiteral("Volume : %1%").arg(dragged));
  saved.volume = dragged;
  EXPECT_EQ(ReadBytes(kSettingsFile), FormatSettings(saved));
  // A press and release on the thumb itself, without moving it, sets what
  // the keys left.
  Mouse(QEvent::MouseButtonPress, Thumb().center());
  Mouse(QEvent::MouseButtonRelease, Thumb().center());
  expectApplied(100 - keyed);
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
