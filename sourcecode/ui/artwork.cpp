#include "artwork.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fileio.h"

namespace fileio = tarnwick::fileio;

// The artwork is compiled into this static library; register it once.
static void InitArtwork() {
  static const bool done = [] {
    Q_INIT_RESOURCE(resources);
    return true;
  }();
  (void)done;
}

namespace artwork {

namespace {

// A cache file: this header, then width × height pixels of 4 bytes
// (premultiplied ARGB, in this machine's byte order, row after row).
struct Header {
  char magic[8];
  std::uint32_t width;
  std::uint32_t height;
  std::uint64_t hash;  // of the pixels
};
constexpr char kMagic[8] = {'T', 'W', 'K', 'P', 'I', 'C', '0', '1'};
constexpr std::size_t kMaxPixels = 4096u * 4096u;

Origin g_lastOrigin = Origin::Memory;

struct Kept {
  struct Known {
    QByteArray svg, hash;
  };
  QHash<QString, Known> keys;        // artwork key -> its SVG and content hash
  QHash<QString, QPixmap> pictures;  // cache file name and pixel ratio -> picture
};
Kept& Memory() {
  static Kept kept;
  return kept;
}

// FNV-1a over 64-bit words: enough to tell a damaged file, cheap to check.
std::uint64_t HashPixels(const unsigned char* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    h = (h ^ word) * 1099511628211ull;
  }
  for (; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

QSize PixelSize(QSize size, qreal ratio) {
  return QSize(qMax(1, qRound(size.width() * ratio)), qMax(1, qRound(size.height() * ratio)));
}

QImage ReadCached(const QString& path, QSize pixels) {
  std::string bytes;
  const std::size_t expected = sizeof(Header) + static_cast<std::size_t>(pixels.width()) * pixels.height() * 4;
  if (fileio::ReadFile(path.toStdString(), bytes, expected) != fileio::ReadStatus::Ok) return {};
  if (bytes.size() != expected) return {};
  Header header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 ||
      header.width != static_cast<std::uint32_t>(pixels.width()) ||
      header.height != static_cast<std::uint32_t>(pixels.height()))
    return {};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + sizeof header;
  if (HashPixels(data, expected - sizeof header) != header.hash) return {};
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pixels.height(); ++y)
    std::memcpy(image.scanLine(y), data + static_cast<std::size_t>(y) * pixels.width() * 4,
                static_cast<std::size_t>(pixels.width()) * 4);
  return image;
}

// Best effort: a cache that cannot be written is drawn again next time.
void WriteCached(const QString& folder, const QString& name, const QImage& image) {
  if (folder.isEmpty()) return;
  // Each folder on the way from the cache home, made if missing; a link or
  // a file in the way is refused by the file layer and nothing is written.
  const QString home = folder.section(QLatin1Char('/'), 0, -3);
  for (const QString& dir : {home, folder.section(QLatin1Char('/'), 0, -2), folder})
    if (!fileio::MakeDir(dir.toStdString())) return;
  const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
  std::string bytes(sizeof(Header) + rowBytes * image.height(), '\0');
  auto* data = reinterpret_cast<unsigned char*>(bytes.data()) + sizeof(Header);
  for (int y = 0; y < image.height(); ++y) std::memcpy(data + y * rowBytes, image.constScanLine(y), rowBytes);
  Header header;
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.width = static_cast<std::uint32_t>(image.width());
  header.height = static_cast<std::uint32_t>(image.height());
  header.hash = HashPixels(data, bytes.size() - sizeof header);
  std::memcpy(bytes.data(), &header, sizeof header);
  fileio::WriteFileAtomic((folder + QLatin1Char('/') + name).toStdString(), bytes);
}

QImage Draw(const QByteArray& svg, QSize pixels) {
  // Through the image plugin of Qt Svg: the SVG library is loaded only
  // when a picture has to be drawn, never on a start with a full cache.
  QByteArray copy = svg;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "svg");
  reader.setScaledSize(pixels);
  QImage image = reader.read();
  if (image.isNull() || image.size() != pixels) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QByteArray SvgOf(int bitmap) {
  InitArtwork();
  QFile file(bitmap == 0 ? QStringLiteral(":/art/location.svg") : QStringLiteral(":/art/%1.svg").arg(bitmap));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QString CacheFolder() {
  QString home = qEnvironmentVariable("XDG_CACHE_HOME");
  if (!home.startsWith(QLatin1Char('/'))) {
    const QString user = qEnvironmentVariable("HOME");
    if (!user.startsWith(QLatin1Char('/'))) return {};
    home = user + QStringLiteral("/.cache");
  }
  while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
  return home + QStringLiteral("/tarnwick/pictures");
}

namespace {
QString FileName(const QByteArray& hash, QSize pixels) {
  return QStringLiteral("%1-%2x%3.pic").arg(QString::fromLatin1(hash)).arg(pixels.width()).arg(pixels.height());
}
QByteArray ContentHash(const QByteArray& svg) {
  return QCryptographicHash::hash(svg, QCryptographicHash::Sha256).toHex().left(32);
}
}  // namespace

QString CacheFileName(const QByteArray& svg, QSize pixels) { return FileName(ContentHash(svg), pixels); }

QPixmap Picture(const QString& key, const QByteArray& svg, QSize size, qreal devicePixelRatio) {
  const QSize pixels = PixelSize(size, devicePixelRatio);
  Kept& kept = Memory();
  Kept::Known& known = kept.keys[key];
  if (known.hash.isEmpty() || known.svg != svg) {
    known.svg = svg;
    known.hash = ContentHash(svg);
  }
  const QString name = FileName(known.hash, pixels);
  const QString memoryKey = name + QLatin1Char('@') + QString::number(devicePixelRatio);
  if (auto it = kept.pictures.constFind(memoryKey); it != kept.pictures.constEnd()) {
    g_lastOrigin = Origin::Memory;
    return *it;
  }
  const QString folder = CacheFolder();
  QImage image;
  if (!folder.isEmpty() && static_cast<std::size_t>(pixels.width()) * pixels.height() <= kMaxPixels)
    image = ReadCached(folder + QLatin1Char('/') + name, pixels);
  if (!image.isNull()) {
    g_lastOrigin = Origin::DiskCache;
  } else {
    image = Draw(svg, pixels);
    if (image.isNull()) {
      // Nothing to show: an empty (transparent) picture of the right size.
      g_lastOrigin = Origin::Failed;
      QPixmap empty(pixels);
      empty.fill(Qt::transparent);
      empty.setDevicePixelRatio(devicePixelRatio);
      return empty;
    }
    g_lastOrigin = Origin::Drawn;
    WriteCached(folder, name, image);
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  kept.pictures.insert(memoryKey, pixmap);
  return pixmap;
}

QPixmap Picture(int bitmap, QSize size, qreal devicePixelRatio) {
  const QString key = QString::number(bitmap);
  Kept& kept = Memory();
  // The SVG is read once per run.
  auto it = kept.keys.constFind(key);
  return Picture(key, it != kept.keys.constEnd() ? it->svg : SvgOf(bitmap), size, devicePixelRatio);
}

Origin LastOrigin() { return g_lastOrigin; }

void ForgetMemory() {
  Memory().keys.clear();
  Memory().pictures.clear();
}

}  // namespace artwork

// ---------------------------------------------------------------------------

PictureLabel::PictureLabel(int bitmap, QSize size, QWidget* parent) : QLabel(parent), bitmap_(bitmap), size_(size) {}

void PictureLabel::SetArtwork(int bitmap) {
  bitmap_ = bitmap;
  if (isVisible()) Draw();
}

void PictureLabel::Draw() {
  const qreal ratio = devicePixelRatioF();
  if (drawnBitmap_ == bitmap_ && drawnRatio_ == ratio) return;
  drawnBitmap_ = bitmap_;
  drawnRatio_ = ratio;
  setPixmap(artwork::Picture(bitmap_, size_, ratio));
}

void PictureLabel::showEvent(QShowEvent* event) {
  Draw();
  QLabel::showEvent(event);
}

bool PictureLabel::event(QEvent* event) {
  // Moved to a screen of another pixel ratio: drawn again for it.
  if (event->type() == QEvent::ScreenChangeInternal && isVisible()) Draw();
  return QLabel::event(event);
}
