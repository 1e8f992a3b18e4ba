// The game's pictures: the SVG artwork of res/art, drawn at the pixel size
// a screen needs, once.
//
// A picture is drawn when it is first shown, at its size times the screen's
// device pixel ratio (sharp on a high-density screen, not an enlarged
// bitmap), and kept: in memory for the run, and in the per-user cache folder
// ($XDG_CACHE_HOME/tarnwick/pictures, by default ~/.cache/...), under a name
// made of a hash of the SVG's content and the pixel size. A second start
// finds every picture there and draws nothing; a changed picture or size
// gets a new name, and a cache file that is damaged or not what its name
// says is ignored and drawn again. Cache files are written through the
// game's file layer (no link followed, replaced atomically).
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace artwork {

// The SVG of artwork `bitmap` (res/art/<bitmap>.svg; 0 for location.svg).
QByteArray SvgOf(int bitmap);

// Artwork `bitmap` at `size` logical pixels for a screen of that pixel
// ratio: a pixmap of size × ratio pixels with that device pixel ratio.
QPixmap Picture(int bitmap, QSize size, qreal devicePixelRatio);

// The same for any SVG document (tests hand in their own); `key` names it in
// the memory cache.
QPixmap Picture(const QString& key, const QByteArray& svg, QSize size, qreal devicePixelRatio);

// The per-user cache folder of the pictures (empty when there is no home to
// put it in). Tests point XDG_CACHE_HOME elsewhere.
QString CacheFolder();

// The name of a picture's cache file in CacheFolder().
QString CacheFileName(const QByteArray& svg, QSize pixels);

// What the last Picture() call did, for tests and the start-up measurement.
enum class Origin { Memory, DiskCache, Drawn, Failed };
Origin LastOrigin();

// Forgets the pictures kept in memory (tests: the next call goes to disk).
void ForgetMemory();

}  // namespace artwork

// A picture control: holds which artwork it shows and draws it when it is
// first shown (or shown on a screen of another pixel ratio), not before.
class PictureLabel : public QLabel {
  Q_OBJECT
 public:
  PictureLabel(int bitmap, QSize size, QWidget* parent);
  // Shows another artwork (at once when visible, otherwise when shown).
  void SetArtwork(int bitmap);
  int Artwork() const { return bitmap_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Draw();

  int bitmap_;
  QSize size_;
  int drawnBitmap_ = -1;
  qreal drawnRatio_ = 0;
};
