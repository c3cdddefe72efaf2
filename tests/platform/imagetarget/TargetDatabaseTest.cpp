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

// The page's own features and those of its tilted views are indexed apart, so a large database can search
// the frontal ones first; both lead back to the page's rows.
TEST(TargetDatabaseTest, FrontalAndTiltedFeaturesAreIndexedApart) {
  TargetDatabase db;
  const auto home = db.AddTarget("home", Fixture("home.jpg"), 0.3);
  ASSERT_TRUE(home.ok()) << home.error;
  const TargetEntry* entry = db.Find(home.id);
  ASSERT_GT(entry->frontalFeatures, 200);
  ASSERT_GT(entry->descriptors.rows, entry->frontalFeatures + 100);
  ASSERT_EQ(db.ShardCount(), 1);
  EXPECT_EQ(int(db.Shard(0).Size()), entry->frontalFeatures);
  EXPECT_EQ(int(db.TiltedShard(0).Size()), entry->descriptors.rows - entry->frontalFeatures);
  for (const int row : {0, entry->frontalFeatures - 1, entry->frontalFeatures, entry->descriptors.rows - 1}) {
    const bool tilted = row >= entry->frontalFeatures;
    const auto& index = tilted ? db.TiltedShard(0) : db.Shard(0);
    detail::IndexMatch best, second;
    index.Search(entry->descriptors.ptr<uint8_t>(row), best, second);
    ASSERT_NE(best.entry, UINT32_MAX) << row;
    EXPECT_EQ(best.distance, 0) << row;
    EXPECT_EQ(index.Owner(best.entry), home.id);
    const uint32_t first = tilted ? entry->firstTiltedEntry : entry->firstIndexEntry;
    EXPECT_EQ(int(best.entry - first) + (tilted ? entry->frontalFeatures : 0), row);
  }
  // A removed page is gone from both indices.
  const cv::Mat tiltedRow = entry->descriptors.row(entry->frontalFeatures).clone();
  EXPECT_TRUE(db.RemoveTarget(home.id));
  detail::IndexMatch best, second;
  db.TiltedShard(0).Search(tiltedRow.ptr<uint8_t>(0), best, second);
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
  const std::string bmp = WriteImage(dir, "page.bmp", page);
  std::ofstream(dir.Path("cut.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0";
  std::ofstream(dir.Path("text.jpg"), std::ios::binary) << "not a picture";
  const Case cases[] = {{"PNG", png, cv::Size(70, 48)},
                        {"JPEG", jpeg, cv::Size(70, 48)},
                        {"PNG bomb", PngBomb(dir), cv::Size(16000, 16000)},
                        {"JPEG bomb", JpegBomb(dir), cv::Size(16000, 16000)},
                        {"other format: left to the decoder", bmp, std::nullopt},
                        {"cut short", dir.Path("cut.png"), std::nullopt},
                        {"not an image", dir.Path("text.jpg"), std::nullopt},
                        {"missing", dir.Path("none.png"), std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ImageFileHeader::DeclaredSize(c.path), c.size);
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
