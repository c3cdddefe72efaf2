/*
 * Opens each kind of camera source from its text form and reads it to check frame order,
 * timestamps, truth data and log output. Inputs are either fixtures or small files written to a
 * temporary folder. A source that can't open gives null and one error line, while one that runs
 * out makes Read return false and logs its end once, however often it is read again.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "TestSupport.h"
#include "imagetarget/CameraSource.h"

namespace imagetarget {
namespace {

using test::Fixture;

TEST(CameraSourceTest, SourcesThatCannotOpenLogOneErrorLine) {
  test::TempDir dir;
  // The unnamed stream closes at the end of its statement, so the text is on disk before a source
  // opens the file.
  std::ofstream(dir.Path("bad.json")) << "{ not json";
  std::ofstream(dir.Path("broken.avi"), std::ios::binary) << "RIFF garbage";
  std::filesystem::create_directories(dir.Path("empty"));
  struct Case {
    std::string sourceText;
    const char* fragment;
  };
  // The rows cover an unknown prefix, a bad argument, a missing path and unreadable content.
  // "image:" without a path counts as an unknown source, not a missing file. bad.json is used
  // twice, since the same bytes fail as a picture and as a script with different messages.
  const Case cases[] = {
      {"", "unknown camera source"},
      {"camera:1", "unknown camera source"},
      {"image:", "unknown camera source"},
      {"webcam:first", "not a device number"},
      {"webcam:97", "cannot open webcam 97"},
      {"file:" + dir.Path("missing.mp4"), "does not exist"},
      {"file:" + dir.Path("broken.avi"), "cannot be decoded"},
      {"image:" + dir.Path("missing.png"), "does not exist"},
      {"image:" + dir.Path("bad.json"), "cannot be decoded"},
      {"dir:" + dir.Path("missing"), "does not exist"},
      {"dir:" + dir.Path("empty"), "holds no image files"},
      {"synthetic:" + dir.Path("missing.json"), "cannot be opened"},
      {"synthetic:" + dir.Path("bad.json"), "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceText);
    // Made anew for each case, so the count of one line can't include lines from the case before.
    test::QuietLog log;
    EXPECT_EQ(CameraSource::Open(c.sourceText), nullptr);
    const auto lines = log.capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("CameraSource::Open(): "), std::string::npos);
    EXPECT_NE(lines[0].text.find(c.fragment), std::string::npos) << lines[0].text;
  }
}

TEST(CameraSourceTest, StillImageRepeatsWithAdvancingTime) {
  auto source = CameraSource::Open("image:" + Fixture("box_in_scene.png"));
  ASSERT_TRUE(source);
  CameraFrame a, b;
  ASSERT_TRUE(source->Read(a));
  ASSERT_TRUE(source->Read(b));
  EXPECT_EQ(a.image.size(), cv::Size(512, 384));
  // The infinity norm is the largest difference in any pixel, so 0 means the two frames are
  // identical.
  EXPECT_EQ(cv::norm(a.image, b.image, cv::NORM_INF), 0.0);
  EXPECT_EQ(b.index, 1);
  EXPECT_GT(b.timestamp, a.timestamp);
  EXPECT_FALSE(a.hasTruth);
}

TEST(CameraSourceTest, FolderIsReadInNameOrderSkippingBadFilesAndEndsWithOneLine) {
  test::TempDir dir;
  // b is written before a, so reading in creation order would fail. PNG is lossless, so the pixel
  // values 1 and 2 come back exactly and tell which file was read.
  cv::imwrite(dir.Path("b.png"), cv::Mat(70, 80, CV_8UC3, cv::Scalar(2, 2, 2)));
  cv::imwrite(dir.Path("a.png"), cv::Mat(70, 80, CV_8UC3, cv::Scalar(1, 1, 1)));
  // The extension makes this a candidate that then fails to decode, which costs one warning.
  // notes.txt is passed over without one, so the warning count stays at 1.
  std::ofstream(dir.Path("c.jpg")) << "not a jpeg";
  std::ofstream(dir.Path("notes.txt")) << "ignored";
  test::QuietLog log;
  auto source = CameraSource::Open("dir:" + dir.Root().string());
  ASSERT_TRUE(source);
  CameraFrame f;
  ASSERT_TRUE(source->Read(f));
  EXPECT_EQ(f.image.at<cv::Vec3b>(0, 0)[0], 1);
  ASSERT_TRUE(source->Read(f));
  EXPECT_EQ(f.image.at<cv::Vec3b>(0, 0)[0], 2);
  EXPECT_FALSE(source->Read(f));
  // Reading past the end again must stay false and must not log a second error.
  EXPECT_FALSE(source->Read(f));
  EXPECT_EQ(log.Warnings(), 1u);  // c.jpg
  EXPECT_EQ(log.Errors(), 1u);    // the end, once
  EXPECT_TRUE(log.capture.ContainsFragment("ended after 2 frames"));
}

TEST(CameraSourceTest, VideoFileIsReadToItsEnd) {
  test::TempDir dir;
  const std::string path = dir.Path("clip.avi");
  {
    // The inner scope destroys the writer, which finishes the AVI file, before the source opens
    // it.
    cv::VideoWriter writer(path, cv::CAP_OPENCV_MJPEG, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, cv::Size(160, 120));
    ASSERT_TRUE(writer.isOpened());
    for (int i = 0; i < 5; ++i) writer.write(cv::Mat(120, 160, CV_8UC3, cv::Scalar(i * 40, 80, 160)));
  }
  test::QuietLog log;
  auto source = CameraSource::Open("file:" + path);
  ASSERT_TRUE(source);
  CameraFrame f;
  int frames = 0;
  // Below zero so that a first timestamp of 0 still passes the rising-time check.
  double last = -1;
  while (source->Read(f)) {
    EXPECT_EQ(f.image.size(), cv::Size(160, 120));
    EXPECT_GT(f.timestamp, last);
    last = f.timestamp;
    ++frames;
  }
  EXPECT_EQ(frames, 5);
  EXPECT_FALSE(source->Read(f));
  EXPECT_EQ(log.Errors(), 1u);
}

TEST(CameraSourceTest, SyntheticSourceGivesFramesWithTruthAndEnds) {
  test::QuietLog log;
  auto source = CameraSource::Open("synthetic:" + Fixture("two-pages.json"));
  ASSERT_TRUE(source);
  ASSERT_EQ(source->Pages().size(), 2u);
  EXPECT_EQ(source->Pages()[1].name, "home");
  EXPECT_DOUBLE_EQ(source->Pages()[1].widthMetres, 0.21);
  CameraFrame f;
  int frames = 0;
  while (source->Read(f)) {
    EXPECT_TRUE(f.hasTruth);
    // Truth holds one entry for each page of the script; the assert also guards truth[0] below.
    ASSERT_EQ(f.truth.size(), 2u);
    EXPECT_TRUE(f.truth[0].visible);
    EXPECT_EQ(f.image.size(), cv::Size(640, 480));
    ++frames;
  }
  EXPECT_EQ(frames, 12);
  // Running out of scripted frames is logged as one error, just as for a folder or a video.
  EXPECT_EQ(log.Errors(), 1u);
}

}  // namespace
}  // namespace imagetarget
