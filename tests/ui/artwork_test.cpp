// The pictures: drawn at the screen's pixel ratio, kept in the per-user
// cache under the picture's content and pixel size, drawn again when either
// changes or the cached file is damaged, and drawn only when shown.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "artwork.h"
#include "resource.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// kRed and kBlue have the same drawn size and the same byte length and differ just in their two
// colours, so a cache name that ignored the content could not tell them apart.
const QByteArray kRed = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
<rect width="20" height="10" fill="#c00000"/><circle cx="10" cy="5" r="4" fill="#ffffff"/></svg>)";
const QByteArray kBlue = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10" viewBox="0 0 20 10">
<rect width="20" height="10" fill="#0000c0"/><circle cx="10" cy="5" r="4" fill="#ffff00"/></svg>)";

class ArtworkTest : public testing_support::GameFolderTest {
 protected:
  // The base class goes first because cacheHome_ is built from the folder that is current once it
  // has finished. Memory is emptied here and again in TearDown, so a picture held by one test
  // cannot answer a request in the next.
  void SetUp() override {
    GameFolderTest::SetUp();
    artwork::ForgetMemory();
    cacheHome_ = fs::current_path() / "cache-home";
    // Kept so that TearDown can put it back. If the variable was unset this is empty, and the XDG
    // rules treat an empty value like an unset one.
    previous_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cacheHome_.string()));
  }
  void TearDown() override {
    qputenv("XDG_CACHE_HOME", previous_);
    artwork::ForgetMemory();
    GameFolderTest::TearDown();
  }
  // A picture as a fresh start of the game gets it: nothing in memory.
  QPixmap Fresh(const QByteArray& svg, QSize size, qreal ratio = 1.0) {
    // Without this a repeated request would be answered from memory, and the cache file on disk
    // would never be read.
    artwork::ForgetMemory();
    return artwork::Picture(QStringLiteral("test"), svg, size, ratio);
  }
  // The size here is in device pixels, not in the logical units Fresh takes: a 40x20 picture at
  // ratio 2.0 is looked up as 80x40.
  fs::path CacheFile(const QByteArray& svg, QSize pixels) const {
    return fs::path(artwork::CacheFolder().toStdString()) / artwork::CacheFileName(svg, pixels).toStdString();
  }

  fs::path cacheHome_;
  QByteArray previous_;
};

TEST_F(ArtworkTest, APictureIsDrawnOnceAndThenComesFromTheCache) {
  EXPECT_EQ(artwork::CacheFolder().toStdString(), (cacheHome_ / "tarnwick" / "pictures").string());
  const QImage drawn = Fresh(kRed, QSize(40, 20)).toImage();
  EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::Drawn);
  EXPECT_TRUE(fs::is_regular_file(CacheFile(kRed, QSize(40, 20))));
  // At 40x20 the drawing is doubled, so the circle has its centre at (20, 10) and a radius of 8.
  // Pixel (1, 1) lies well outside it and shows the plain background, away from any smoothed edge.
  EXPECT_EQ(drawn.pixelColor(1, 1), QColor(0xc0, 0, 0));
  EXPECT_EQ(drawn.pixelColor(20, 10), QColor(Qt::white));

  // In memory for the rest of the run, from the disk at the next start:
  // the same pixels either way.
  EXPECT_EQ(artwork::Picture(QStringLiteral("test"), kRed, QSize(40, 20), 1.0).toImage(), drawn);
  EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::Memory);
  EXPECT_EQ(Fresh(kRed, QSize(40, 20)).toImage(), drawn);
  EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::DiskCache);
}

// Each case departs from the first picture in one respect, so a cache name lacking that part would
// give Origin::DiskCache instead of Origin::Drawn.
TEST_F(ArtworkTest, AChangedPictureOrSizeIsDrawnAgain) {
  Fresh(kRed, QSize(40, 20));
  const struct {
    const char* what;
    QByteArray svg;
    QSize size;
    qreal ratio;
    QColor corner;
  } cases[] = {
      {"another size", kRed, QSize(60, 30), 1.0, QColor(0xc0, 0, 0)},
      {"another pixel ratio", kRed, QSize(40, 20), 2.0, QColor(0xc0, 0, 0)},
      {"the picture changed", kBlue, QSize(40, 20), 1.0, QColor(0, 0, 0xc0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QPixmap picture = Fresh(c.svg, c.size, c.ratio);
    EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::Drawn);
    EXPECT_EQ(picture.toImage().pixelColor(1, 1), c.corner);
    // The ratio counts through the pixels it yields: 40x20 at 2.0 must leave a file named for
    // 80x40.
    EXPECT_TRUE(fs::is_regular_file(CacheFile(c.svg, c.size * c.ratio)));
  }
  // The first picture's file is still good for it.
  Fresh(kRed, QSize(40, 20));
  EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::DiskCache);
}

// Each damaged variant is written over the same file and must lead to a new drawing, the right
// pixels and a file equal to the first one byte for byte. That last check also needs drawing and
// storing to give the same bytes each time.
TEST_F(ArtworkTest, ADamagedCacheFileIsIgnoredAndReplaced) {
  const QImage good = Fresh(kRed, QSize(40, 20)).toImage();
  const fs::path file = CacheFile(kRed, QSize(40, 20));
  const std::string whole = testing_support::ReadBytes(file);
  // The edits below index into the middle and byte 8 and cut off 7 bytes, so a short file has to
  // stop the test here.
  ASSERT_GT(whole.size(), 100u);
  std::string flipped = whole;
  // An exclusive or with a nonzero value is bound to change the byte, whatever it was.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  std::string otherSize = whole;
  otherSize[8] = static_cast<char>(otherSize[8] + 1);  // the width in the header
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a pixel changed", flipped},
      {"cut short", whole.substr(0, whole.size() - 7)},
      {"one byte more", whole + "x"},
      {"empty", ""},
      {"another size in its header", otherSize},
      {"not a picture", std::string(whole.size(), 'A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::WriteBytes(file, c.bytes);
    EXPECT_EQ(Fresh(kRed, QSize(40, 20)).toImage(), good);
    EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::Drawn);
    EXPECT_EQ(testing_support::ReadBytes(file), whole) << "the damaged file was not replaced";
  }
}

TEST_F(ArtworkTest, ALinkInTheCacheIsNeitherFollowedNorReplaced) {
  const fs::path file = CacheFile(kRed, QSize(40, 20));
  // No picture has been drawn yet in this test, so the folder for the link may not exist.
  fs::create_directories(file.parent_path());
  testing_support::WriteBytes("elsewhere.txt", "not the game's");
  // The target is absolute because a relative one would be resolved from the link's own folder,
  // not from the current one.
  fs::create_symlink(fs::absolute("elsewhere.txt"), file);
  EXPECT_EQ(Fresh(kRed, QSize(40, 20)).toImage().pixelColor(1, 1), QColor(0xc0, 0, 0));
  EXPECT_EQ(artwork::LastOrigin(), artwork::Origin::Drawn);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(testing_support::ReadBytes("elsewhere.txt"), "not the game's");
}

TEST_F(ArtworkTest, PicturesAreDrawnAtThePixelRatioAndOnlyWhenShown) {
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    const QPixmap picture = artwork::Picture(IDB_BANNER, QSize(200, 33), ratio);
    // Rounding matters at 1.5: 33 * 1.5 is 49.5, which must become 50 pixels, while the width is
    // exactly 300.
    EXPECT_EQ(picture.size(), QSize(qRound(200 * ratio), qRound(33 * ratio)));
    EXPECT_EQ(picture.devicePixelRatio(), ratio);
  }
  QWidget window;
  auto* label = new PictureLabel(IDB_BANNER, QSize(200, 33), &window);
  label->setGeometry(0, 0, 200, 33);
  EXPECT_TRUE(label->pixmap().isNull()) << "drawn before it was shown";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(label->pixmap().deviceIndependentSize(), QSizeF(200, 33));
  EXPECT_EQ(label->pixmap().devicePixelRatio(), label->devicePixelRatioF());
  // Another artwork while shown: drawn at once.
  const qint64 before = label->pixmap().cacheKey();
  // A pixmap's cacheKey changes with its content, so a new key right after the call, with no event
  // processing between, shows that the picture was replaced at once.
  label->SetArtwork(IDB_LOCATION1);
  EXPECT_NE(label->pixmap().cacheKey(), before);
}

}  // namespace
