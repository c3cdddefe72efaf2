#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "TestSupport.h"
#include "imagetarget/ImageFileHeader.h"
#include "imagetarget/TargetDatabase.h"
#include "imagetarget/detail/HammingIndex.h"

namespace imagetarget {
namespace {

using test::Fixture;

// A mid-grey page with a few small dark squares: enough corners to describe, too few to recognise well.
cv::Mat SparseDots() {
  cv::Mat img(300, 400, CV_8U, cv::Scalar(128));
  for (int i = 0; i < 6; ++i) cv::rectangle(img, cv::Rect(60 + i * 50, 100 + (i % 2) * 60, 9, 9), cv::Scalar(40), cv::FILLED);
  return img;
}

TEST(TargetDatabaseTest, AddsTargetsWithNameSizeAndFeatures) {
  test::QuietLog log;
  TargetDatabase db;
  const auto box = db.AddTarget("box", Fixture("box.png"), 0.2);
  const auto home = db.AddTarget("home", Fixture("home.jpg"), 0.3);
  ASSERT_TRUE(box.ok()) << box.error;
  ASSERT_TRUE(home.ok()) << home.error;
  EXPECT_NE(box.id, home.id);
  EXPECT_EQ(db.Count(), 2u);
  const TargetEntry* entry = db.Find(home.id);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, "home");
  EXPECT_EQ(entry->imageSize, cv::Size(512, 384));
  EXPECT_DOUBLE_EQ(entry->widthMetres, 0.3);
  EXPECT_NEAR(entry->heightMetres, 0.3 * 384 / 512, 1e-12);
  EXPECT_GE(entry->descriptors.rows, 200);
  EXPECT_EQ(size_t(entry->descriptors.rows), entry->keypoints.size());
  EXPECT_GE(entry->quality.rating, 4);
  EXPECT_EQ(db.FindByName("box"), db.Find(box.id));
  EXPECT_EQ(log.Errors() + log.Warnings(), 0u);
}

// The page's own features, those of its tilted views and those of its steep views are indexed apart, so a
// large database can search the frontal ones first and the steep ones last; all lead back to the page's rows.
TEST(TargetDatabaseTest, FrontalAndTiltedFeaturesAreIndexedApart) {
  TargetDatabase db;
  const auto home = db.AddTarget("home", Fixture("home.jpg"), 0.3);
  ASSERT_TRUE(home.ok()) << home.error;
  const TargetEntry* entry = db.Find(home.id);
  ASSERT_GT(entry->frontalFeatures, 200);
  ASSERT_GT(entry->tiltedFeatures, 100);
  const int steep = entry->frontalFeatures + entry->tiltedFeatures;
  ASSERT_GT(entry->descriptors.rows, steep + 100);
  ASSERT_EQ(db.ShardCount(), 1);
  EXPECT_EQ(int(db.Shard(0).Size()), entry->frontalFeatures);
  EXPECT_EQ(int(db.TiltedShard(0).Size()), entry->tiltedFeatures);
  EXPECT_EQ(int(db.SteepShard(0).Size()), entry->descriptors.rows - steep);
  for (const int row : {0, entry->frontalFeatures - 1, entry->frontalFeatures, steep - 1, steep, entry->descriptors.rows - 1}) {
    const bool tilted = row >= entry->frontalFeatures && row < steep, isSteep = row >= steep;
    const auto& index = isSteep ? db.SteepShard(0) : tilted ? db.TiltedShard(0) : db.Shard(0);
    detail::IndexMatch best, second;
    index.Search(entry->descriptors.ptr<uint8_t>(row), best, second);
    ASSERT_NE(best.entry, UINT32_MAX) << row;
    EXPECT_EQ(best.distance, 0) << row;
    EXPECT_EQ(index.Owner(best.entry), home.id);
    const uint32_t first = isSteep ? entry->firstSteepEntry : tilted ? entry->firstTiltedEntry : entry->firstIndexEntry;
    EXPECT_EQ(int(best.entry - first) + (isSteep ? steep : tilted ? entry->frontalFeatures : 0), row);
  }
  // A removed page is gone from every index.
  const cv::Mat tiltedRow = entry->descriptors.row(entry->frontalFeatures).clone();
  const cv::Mat steepRow = entry->descriptors.row(steep).clone();
  EXPECT_TRUE(db.RemoveTarget(home.id));
  detail::IndexMatch best, second;
  db.TiltedShard(0).Search(tiltedRow.ptr<uint8_t>(0), best, second);
  EXPECT_EQ(best.entry, UINT32_MAX);
  db.SteepShard(0).Search(steepRow.ptr<uint8_t>(0), best, second);
  EXPECT_EQ(best.entry, UINT32_MAX);
}

TEST(TargetDatabaseTest, LargePagesAreStoredAtTemplateResolution) {
  TargetDatabase db;
  cv::Mat page = cv::imread(Fixture("building.jpg"), cv::IMREAD_GRAYSCALE);
  cv::resize(page, page, cv::Size(1000, 1400));
  const auto r = db.AddImage("tall", page, 0.21, "memory");
  ASSERT_TRUE(r.ok()) << r.error;
  const TargetEntry* entry = db.Find(r.id);
  EXPECT_EQ(entry->imageSize, cv::Size(1000, 1400));
  EXPECT_EQ(entry->contrast.front().rows, TargetDatabase::kTemplateMaxSide);
  // Keypoints are reported in the original image's pixels.
  float maxY = 0;
  for (const auto& p : entry->keypoints) maxY = std::max(maxY, p.y);
  EXPECT_GT(maxY, 1000.f);
}

struct BadImage {
  const char* label;
  std::string (*make)(const test::TempDir&);
  bool warning;           // refused with a warning (rating 0) rather than an error
  const char* fragment;   // part of the log line
};

std::string WriteImage(const test::TempDir& dir, const std::string& name, const cv::Mat& img) {
  const std::string path = dir.Path(name);
  cv::imwrite(path, img);
  return path;
}

uint32_t Crc32(const unsigned char* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<unsigned char>& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * (width - 1 - i)));
}

// A real PNG written by OpenCV whose header is rewritten to declare 16000 x 16000 px: a few hundred
// bytes that a decoder would take as a 256 MB image. Its data covers only the true size, so decoding
// it fails: a refusal for its size shows the header was read first.
std::string PngBomb(const test::TempDir& d) {
  std::vector<unsigned char> bytes;
  cv::imencode(".png", cv::Mat(100, 100, CV_8U, cv::Scalar(0)), bytes);
  PutBigEndian(bytes, 16, 16000, 4);
  PutBigEndian(bytes, 20, 16000, 4);
  PutBigEndian(bytes, 29, Crc32(&bytes[12], 17), 4);  // over "IHDR" and its 13 data bytes
  const std::string path = d.Path("bomb.png");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// Start of image, a comment, a baseline frame header declaring 16000 x 16000 px in three components, end.
std::string JpegBomb(const test::TempDir& d) {
  const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i', 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x3E, 0x80,
                                 0x3E, 0x80, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0xFF, 0xD9};
  const std::string path = d.Path("bomb.jpg");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return path;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void PutNumber(std::vector<unsigned char>& bytes, uint64_t value, int width, bool little) {
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (little ? i : width - 1 - i);
    bytes.push_back(static_cast<unsigned char>(value >> shift));
  }
}

// An uncompressed 8-bit grey TIFF in either byte order, width and height as LONG entries. With
// fullData the strip holds every pixel (a file the decoder reads); without, 64 bytes (a small file
// declaring what its data does not hold).
std::vector<unsigned char> Tiff(uint32_t width, uint32_t height, bool little, bool fullData) {
  std::vector<unsigned char> b;
  b.push_back(little ? 'I' : 'M');
  b.push_back(little ? 'I' : 'M');
  PutNumber(b, 42, 2, little);
  PutNumber(b, 8, 4, little);
  const struct { uint16_t tag, type; uint32_t value; } entries[] = {
      {256, 4, width}, {257, 4, height}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
      {273, 4, 0}, {277, 3, 1}, {278, 4, height}, {279, 4, 0}};
  const uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
  const uint32_t dataSize = fullData ? width * height : 64;
  PutNumber(b, 9, 2, little);
  for (const auto& e : entries) {
    PutNumber(b, e.tag, 2, little);
    PutNumber(b, e.type, 2, little);
    PutNumber(b, 1, 4, little);
    const uint32_t value = e.tag == 273 ? dataAt : e.tag == 279 ? dataSize : e.value;
    if (e.type == 3) {  // a SHORT stands left-justified in its 4-byte field
      PutNumber(b, value, 2, little);
      PutNumber(b, 0, 2, little);
    } else {
      PutNumber(b, value, 4, little);
    }
  }
  PutNumber(b, 0, 4, little);  // no next directory
  for (uint32_t i = 0; i < dataSize; ++i) b.push_back(static_cast<unsigned char>(i * 7));
  return b;
}

std::string TiffBomb(const test::TempDir& d) {
  const std::string path = d.Path("bomb.tiff");
  WriteBytes(path, Tiff(16000, 16000, true, false));
  return path;
}

// A real lossless WebP written by OpenCV whose VP8L header is rewritten to declare 16000 x 16000 px.
std::vector<unsigned char> EncodedWebp(bool lossless) {
  std::vector<unsigned char> bytes;
  cv::Mat page(48, 70, CV_8UC3);
  cv::randu(page, 0, 255);
  cv::imencode(".webp", page, bytes, {cv::IMWRITE_WEBP_QUALITY, lossless ? 101 : 80});
  return bytes;
}

std::string WebpBomb(const test::TempDir& d) {
  std::vector<unsigned char> bytes = EncodedWebp(true);
  const uint32_t bits = (16000u - 1) | ((16000u - 1) << 14) | (uint32_t(bytes[24] >> 4) << 28);
  for (int i = 0; i < 4; ++i) bytes[21 + size_t(i)] = static_cast<unsigned char>(bits >> (8 * i));
  const std::string path = d.Path("bomb.webp");
  WriteBytes(path, bytes);
  return path;
}

const BadImage kBadImages[] = {
    {"missing", [](const test::TempDir& d) { return d.Path("nothing.png"); }, false, "does not exist"},
    {"corrupt",
     [](const test::TempDir& d) {
       std::ofstream(d.Path("corrupt.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n this is not an image";
       return d.Path("corrupt.png");
     },
     false, "cannot be decoded"},
    {"tiny", [](const test::TempDir& d) { return WriteImage(d, "tiny.png", cv::Mat(40, 50, CV_8U, cv::Scalar(7))); }, false,
     "too small (50x40 px"},
    {"huge",
     [](const test::TempDir& d) {
       cv::Mat img(64, 8100, CV_8U);
       cv::randu(img, 0, 255);
       return WriteImage(d, "huge.png", img);
     },
     false, "too large (8100x64 px"},
    {"PNG declaring 16000 px", PngBomb, false, "too large (16000x16000 px"},
    {"JPEG declaring 16000 px", JpegBomb, false, "too large (16000x16000 px"},
    {"TIFF declaring 16000 px", TiffBomb, false, "too large (16000x16000 px"},
    {"WebP declaring 16000 px", WebpBomb, false, "too large (16000x16000 px"},
    {"featureless", [](const test::TempDir& d) { return WriteImage(d, "flat.png", cv::Mat(300, 400, CV_8U, cv::Scalar(128))); },
     false, "too few features"},
    {"rated zero", [](const test::TempDir& d) { return WriteImage(d, "dots.png", SparseDots()); }, true, "rated 0"},
};

TEST(TargetDatabaseTest, BadImagesAreRefusedWithOneLineNamingTheFile) {
  test::TempDir dir;
  for (const auto& bad : kBadImages) {
    SCOPED_TRACE(bad.label);
    test::QuietLog log;
    TargetDatabase db;
    const std::string path = bad.make(dir);
    const auto r = db.AddTarget("page", path, 0.21);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(db.Count(), 0u);
    EXPECT_EQ(db.FindByName("page"), nullptr);
    const auto lines = log.capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, bad.warning ? engine::LogLevel::Warning : engine::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("TargetDatabase::AddTarget(): "), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(path), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(bad.fragment), std::string::npos) << lines[0].text;
    EXPECT_NE(r.error.find(bad.fragment), std::string::npos);
  }
}

TEST(TargetDatabaseTest, DeclaredSizesAreReadFromTheHeaderAlone) {
  test::TempDir dir;
  cv::Mat page(48, 70, CV_8UC3, cv::Scalar(10, 20, 30));
  struct Case {
    const char* label;
    std::string path;
    std::optional<cv::Size> size;
  };
  const std::string png = WriteImage(dir, "page.png", page), jpeg = WriteImage(dir, "page.jpg", page);
  const std::string bmp = WriteImage(dir, "page.bmp", page), ppm = WriteImage(dir, "page.ppm", page);
  const std::string raster = WriteImage(dir, "page.ras", page);
  // A BMP with the old 12-byte core header, a top-down one, and text headers with comments.
  WriteBytes(dir.Path("core.bmp"), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 70, 0, 48, 0, 1, 0, 24, 0});
  WriteBytes(dir.Path("topdown.bmp"), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                       70, 0, 0, 0, 0xD0, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0});
  WriteBytes(dir.Path("bomb.bmp"), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                    0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0, 1, 0, 24, 0});
  std::ofstream(dir.Path("comment.pgm"), std::ios::binary) << "P5\n# made by hand\n70 # wide\n48\n255\n";
  std::ofstream(dir.Path("bomb.pgm"), std::ios::binary) << "P5 16000 16000 255\n";
  std::ofstream(dir.Path("cut.pgm"), std::ios::binary) << "P5\n70";
  std::ofstream(dir.Path("cut.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0";
  std::ofstream(dir.Path("text.jpg"), std::ios::binary) << "not a picture";
  const std::string tiff = WriteImage(dir, "page.tiff", page);
  WriteBytes(dir.Path("little.tif"), Tiff(70, 48, true, true));
  WriteBytes(dir.Path("big.tif"), Tiff(70, 48, false, true));
  WriteBytes(dir.Path("lossy.webp"), EncodedWebp(false));
  WriteBytes(dir.Path("lossless.webp"), EncodedWebp(true));
  // The lossy picture again, behind an extended header (flags, then the canvas size less one).
  std::vector<unsigned char> extended = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P',
                                         'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0, 69, 0, 0, 47, 0, 0};
  const std::vector<unsigned char> lossy = EncodedWebp(false);
  extended.insert(extended.end(), lossy.begin() + 12, lossy.end());
  const uint32_t riffSize = uint32_t(extended.size() - 8);
  for (int i = 0; i < 4; ++i) extended[4 + size_t(i)] = static_cast<unsigned char>(riffSize >> (8 * i));
  WriteBytes(dir.Path("extended.webp"), extended);
  std::vector<unsigned char> cutTiff = Tiff(70, 48, true, true);
  cutTiff.resize(20);
  WriteBytes(dir.Path("cut.tif"), cutTiff);
  const Case cases[] = {{"PNG", png, cv::Size(70, 48)},
                        {"JPEG", jpeg, cv::Size(70, 48)},
                        {"TIFF written by the library", tiff, cv::Size(70, 48)},
                        {"TIFF, little-endian", dir.Path("little.tif"), cv::Size(70, 48)},
                        {"TIFF, big-endian", dir.Path("big.tif"), cv::Size(70, 48)},
                        {"WebP, lossy", dir.Path("lossy.webp"), cv::Size(70, 48)},
                        {"WebP, lossless", dir.Path("lossless.webp"), cv::Size(70, 48)},
                        {"WebP, extended", dir.Path("extended.webp"), cv::Size(70, 48)},
                        {"PNG bomb", PngBomb(dir), cv::Size(16000, 16000)},
                        {"JPEG bomb", JpegBomb(dir), cv::Size(16000, 16000)},
                        {"TIFF bomb", TiffBomb(dir), cv::Size(16000, 16000)},
                        {"WebP bomb", WebpBomb(dir), cv::Size(16000, 16000)},
                        {"TIFF cut in its directory", dir.Path("cut.tif"), std::nullopt},
                        {"BMP written by the library", bmp, cv::Size(70, 48)},
                        {"BMP, core header", dir.Path("core.bmp"), cv::Size(70, 48)},
                        {"BMP, rows top-down", dir.Path("topdown.bmp"), cv::Size(70, 48)},
                        {"BMP bomb", dir.Path("bomb.bmp"), cv::Size(16000, 16000)},
                        {"PPM written by the library", ppm, cv::Size(70, 48)},
                        {"PGM with comments", dir.Path("comment.pgm"), cv::Size(70, 48)},
                        {"PGM bomb", dir.Path("bomb.pgm"), cv::Size(16000, 16000)},
                        {"PGM cut short", dir.Path("cut.pgm"), std::nullopt},
                        {"other format: left to the decoder", raster, std::nullopt},
                        {"cut short", dir.Path("cut.png"), std::nullopt},
                        {"not an image", dir.Path("text.jpg"), std::nullopt},
                        {"missing", dir.Path("none.png"), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ImageFileHeader::DeclaredSize(c.path), c.size);
  }
  // The hand-made files are real images: the library decodes them to the size their headers declare.
  for (const char* name : {"little.tif", "big.tif", "extended.webp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cv::imread(dir.Path(name), cv::IMREAD_GRAYSCALE).size(), cv::Size(70, 48));
  }
}

TEST(TargetDatabaseTest, RefusesNonPositiveWidth) {
  test::QuietLog log;
  TargetDatabase db;
  EXPECT_FALSE(db.AddTarget("box", Fixture("box.png"), 0.0).ok());
  EXPECT_EQ(log.Errors(), 1u);
}

TEST(TargetDatabaseTest, RemoveAndClearForgetTargetsWithoutReusingIds) {
  TargetDatabase db;
  const auto a = db.AddTarget("box", Fixture("box.png"), 0.2);
  const auto b = db.AddTarget("home", Fixture("home.jpg"), 0.2);
  const uint64_t generation = db.Generation();
  EXPECT_TRUE(db.RemoveTarget(a.id));
  EXPECT_FALSE(db.RemoveTarget(a.id));
  EXPECT_EQ(db.Find(a.id), nullptr);
  EXPECT_EQ(db.Count(), 1u);
  EXPECT_NE(db.Generation(), generation);
  db.Clear();
  EXPECT_EQ(db.Count(), 0u);
  EXPECT_EQ(db.Find(b.id), nullptr);
  const auto c = db.AddTarget("box", Fixture("box.png"), 0.2);
  EXPECT_GT(c.id, b.id);
}

}  // namespace
}  // namespace imagetarget
