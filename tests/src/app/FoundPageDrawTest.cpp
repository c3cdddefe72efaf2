// The AR view drawn offscreen while a found page's buttons pop up: the whole app on the manual clock with
// the sample content server, a synthetic camera holding the biscuit-box page still, and every frame of the
// pop-up read back. Whatever the popping buttons draw must stay inside their discs: each frame is drawn a
// second time with the buttons' images switched off, and outside the discs the two must be the same
// picture (the camera image of the page).

#include "AppTestHost.h"

#include "ar/WorldButtonView.h"
#include "catalive-server/ContentServer.h"
#include "engine/Camera.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "net/WebClient.h"
#include "render/ImageData.h"
#include "render/RenderSystem.h"
#include "ui/UIWidgets.h"

#include <chrono>

namespace {

namespace fs = std::filesystem;

struct Disc {
  glm::vec2 centre{0.0f};  // screen pixels, y down as the frame's rows
  float radius = 0.0f;
};

class FoundPageDrawTest : public AppTestHost {
 protected:
  static constexpr int kWidth = 540, kHeight = 960;

  void TearDown() override {
    DesktopRun::Stop();
    engine::WebClient::Shutdown();
    server_.reset();
    AppTestHost::TearDown();
  }

  void BootDrawing(const std::string& camera) {
    contentserver::ContentServerOptions c;
    c.root = fs::path(CATALIVE_SOURCE_DIR) / "samples/server";
    server_ = std::make_unique<contentserver::ContentServer>(c);
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
    DesktopOptions o;
    o.platform = "android";
    o.locale = "de_DE";
    o.screenWidth = kWidth;
    o.screenHeight = kHeight;
    o.dataDir = dataDir_.string();
    o.assetsDir = std::string(CATALIVE_SOURCE_DIR) + "/assets";
    o.terminalKeys = false;
    o.autoAcceptDialogs = true;
    o.contentUrl = server_->BaseUrl() + "/";
    o.camera = "synthetic:" + std::string(CATALIVE_SOURCE_DIR) + "/samples/camera/" + camera;
    o.render = true;
    o.headless = true;
    clock_ = std::make_shared<engine::ManualClock>();
    ASSERT_TRUE(DesktopRun::Start(o, clock_));
  }

  // Frames of 1/30 s until the page is found, each after the loopback transfers the last one started
  // have ended (as the desktop run's manual clock does), for at most a minute of app time.
  bool RunUntilFound() {
    for (int frame = 0; !log_.ContainsFragment("OnTargetFoundHandler"); ++frame) {
      if (frame > 60 * 30) return false;
      EXPECT_TRUE(engine::WebClient::WaitUntilSettled(std::chrono::seconds(60)));
      Frames(1);
    }
    return true;
  }

  static render::ImageData Read() {
    render::ImageData frame;
    EXPECT_TRUE(render::RenderSystem::Instance().ReadFrame(frame));
    return frame;
  }

  // The page buttons shown now, with the disc each covers on the screen at its present (popping) size.
  static std::vector<WorldButtonView*> Buttons() {
    std::vector<WorldButtonView*> out;
    for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
      for (engine::SceneObject* root : scene->GetRootGameObjects()) {
        for (WorldButtonView* b : root->GetComponentsInChildren<WorldButtonView>()) out.push_back(b);
      }
    }
    return out;
  }
  static Disc DiscOf(const WorldButtonView& button) {
    const engine::Camera* camera = engine::Camera::main();
    const auto corners = button.gameObject().rectTransform()->GetWorldCorners();
    Disc d;
    glm::vec2 screen[4];
    for (int i = 0; i < 4; ++i) {
      const glm::vec3 p = camera->WorldToScreenPoint(corners[static_cast<size_t>(i)]);
      screen[i] = {p.x, static_cast<float>(kHeight) - p.y};
      d.centre += screen[i] * 0.25f;
    }
    // The disc and its ring fill the circle inside the button's square; a little more for smoothing.
    for (const glm::vec2& s : screen) d.radius = std::max(d.radius, glm::distance(s, d.centre) * 0.75f + 2.0f);
    return d;
  }
  static void SetImagesEnabled(const std::vector<WorldButtonView*>& buttons, bool enabled) {
    for (WorldButtonView* b : buttons) {
      for (engine::Image* image : b->gameObject().GetComponentsInChildren<engine::Image>()) image->SetEnabled(enabled);
    }
  }

  std::unique_ptr<contentserver::ContentServer> server_;
};

TEST_F(FoundPageDrawTest, PoppingButtonsDrawNothingOutsideTheirDiscsInAnyFrame) {
  BootDrawing("box-still.json");
  ASSERT_TRUE(RunUntilFound());
  size_t framesWithButtons = 0;
  // The buttons' random show delays (up to 0.5 s) and their quarter-second pop-up: 1.2 s covers them all.
  for (int frame = 0; frame < 36; ++frame) {
    Frames(1);
    const std::vector<WorldButtonView*> buttons = Buttons();
    const render::ImageData drawn = Read();
    SetImagesEnabled(buttons, false);
    render::RenderSystem::Instance().RenderFrame();  // the same camera frame and poses, without the buttons
    const render::ImageData page = Read();
    SetImagesEnabled(buttons, true);
    std::vector<Disc> discs;
    for (WorldButtonView* b : buttons) {
      if (b->gameObject().activeInHierarchy()) discs.push_back(DiscOf(*b));
    }
    if (!discs.empty()) ++framesWithButtons;
    int stray = 0;
    glm::ivec2 first{-1};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* a = drawn.At(x, y);
        const uint8_t* b = page.At(x, y);
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;  // most of the picture; the disc test is dearer
        const glm::vec2 p(x + 0.5f, y + 0.5f);
        if (std::any_of(discs.begin(), discs.end(), [&](const Disc& d) { return glm::distance(p, d.centre) < d.radius; })) continue;
        const int diff = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
        if (diff > 12) {
          if (stray++ == 0) first = {x, y};
        }
      }
    }
    EXPECT_EQ(stray, 0) << "frame " << frame << ": " << stray << " pixels changed outside the buttons' discs, first at ("
                        << first.x << ", " << first.y << ")";
  }
  EXPECT_GT(framesWithButtons, 20u);

  // Popped up: each of the page's three buttons shows its red disc at its centre.
  render::RenderSystem::Instance().RenderFrame();  // with the buttons again
  const render::ImageData last = Read();
  const std::vector<WorldButtonView*> buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  for (WorldButtonView* b : buttons) {
    const Disc d = DiscOf(*b);
    ASSERT_GT(d.radius, 20.0f);
    // Beside the centre, off any symbol: the disc's colour (0.89, 0.16, 0.25) over the page.
    const uint8_t* px = last.At(static_cast<int>(d.centre.x - d.radius * 0.55f), static_cast<int>(d.centre.y));
    EXPECT_GT(px[0], 170) << b->gameObject().name();
    EXPECT_LT(px[1], 90) << b->gameObject().name();
    EXPECT_LT(px[2], 110) << b->gameObject().name();
  }
}

}  // namespace
