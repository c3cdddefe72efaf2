/*
 * Draws a Dear ImGui window over the rendered frame, with frame times, log lines and the app's own
 * figures and buttons. Start needs a running render system with a window; it routes window events
 * to ImGui, collects log lines in a short buffer and registers Draw as the overlay, and Stop takes
 * these apart again. The log buffer is shared with logging threads under a mutex, while the other
 * state has no lock.
 */
#include "render/DevOverlay.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "render/RenderSystem.h"

#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <numeric>

namespace render {
namespace {

constexpr size_t kLogLines = 12;
constexpr size_t kFrames = 120;
// Entry i here and in kShadowNames describe the same choice; the loop in Start and the Combo call
// both count on 4 entries.
const int kShadowSizes[] = {0, 1024, 2048, 4096};
const char* kShadowNames[] = {"Off", "Low (1024)", "Medium (2048)", "High (4096)"};

}  // namespace

DevOverlay& DevOverlay::Instance() {
  static DevOverlay instance;
  return instance;
}

bool DevOverlay::Start(Actions actions, std::string& error) {
  RenderSystem& rs = RenderSystem::Instance();
  if (started_) return true;
  if (!rs.started() || !rs.window()) {
    error = "DevOverlay::Start(): needs a window or offscreen context";
    return false;
  }
  actions_ = std::move(actions);
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini next to the program
  ImGui::StyleColorsDark();
  auto* window = static_cast<SDL_Window*>(rs.window()->sdlWindow());
  ImGui_ImplSDL2_InitForOpenGL(window, rs.window()->glContext());
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // ImGui gets events even while hidden. The visibility test is needed because WantCaptureMouse is
  // refreshed by NewFrame, which Draw skips when hidden, so an old value could linger.
  rs.window()->SetEventHook([this](const void* e) {
    ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(e));
    return visible_ && ImGui::GetIO().WantCaptureMouse;
  });
  logSink_ = engine::Log::AddSink([this](const engine::LogLine& line) {
    std::lock_guard lock(logMutex_);
    logLines_.push_back(line.text);
    while (logLines_.size() > kLogLines) logLines_.pop_front();
  });
  // Sized once here, since Draw writes by index and never grows it.
  frameMs_.assign(kFrames, 0.0f);
  for (int i = 0; i < 4; ++i) {
    if (kShadowSizes[i] == rs.scene().shadowMapSize()) shadowChoice_ = i;
  }
  rs.SetOverlay([this] { Draw(); });
  started_ = true;
  return true;
}

void DevOverlay::Stop() {
  if (!started_) return;
  RenderSystem& rs = RenderSystem::Instance();
  if (rs.started()) {
    rs.SetOverlay(nullptr);
    if (rs.window()) rs.window()->SetEventHook(nullptr);
  }
  // The sink goes before the buffer is cleared, so later log lines do not refill it.
  engine::Log::RemoveSink(logSink_);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  std::lock_guard lock(logMutex_);
  logLines_.clear();
  actions_ = {};
  started_ = false;
}

void DevOverlay::Draw() {
  // Recorded before the visibility test, so the graph already has its history when the window
  // opens.
  frameMs_[frameCursor_] = engine::Time::unscaledDeltaTime() * 1000.0f;
  frameCursor_ = (frameCursor_ + 1) % kFrames;
  if (!visible_) return;
  RenderSystem& rs = RenderSystem::Instance();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(420, 0), ImGuiCond_FirstUseEver);
  ImGui::Begin("Developer");
  // The cursor now points at the oldest sample: at 5, entries 5 to 119 come first, then 0 to 4.
  std::vector<float> ordered(frameMs_.begin() + static_cast<long>(frameCursor_), frameMs_.end());
  ordered.insert(ordered.end(), frameMs_.begin(), frameMs_.begin() + static_cast<long>(frameCursor_));
  const float mean = std::accumulate(ordered.begin(), ordered.end(), 0.0f) / static_cast<float>(ordered.size());
  ImGui::Text("Frame %.2f ms  (%.1f fps)", mean, mean > 0 ? 1000.0f / mean : 0.0f);
  ImGui::Text("Prepare %.2f ms, submit %.2f ms", rs.timings().prepareMs, rs.timings().submitMs);
  ImGui::PlotLines("##frames", ordered.data(), static_cast<int>(ordered.size()), 0, nullptr, 0.0f, 50.0f, ImVec2(0, 60));
  if (actions_.figures) {
    // Passed as arguments, so a percent sign in the text is not read as a format.
    for (const auto& [name, value] : actions_.figures()) ImGui::Text("%s: %s", name.c_str(), value.c_str());
  }
  if (ImGui::Combo("Shadows", &shadowChoice_, kShadowNames, 4)) rs.scene().SetShadowMapSize(kShadowSizes[shadowChoice_]);
  if (actions_.resetTracker && ImGui::Button("Reset tracker")) actions_.resetTracker();
  ImGui::SameLine();
  if (actions_.restartScene && ImGui::Button("Restart scene")) actions_.restartScene();
  ImGui::SameLine();
  if (actions_.screenshot && ImGui::Button("Screenshot")) actions_.screenshot();
  ImGui::Separator();
  {
    // Locked only after the callbacks above have run: if one of them logs, the sink takes this
    // same non-recursive mutex.
    std::lock_guard lock(logMutex_);
    for (const std::string& line : logLines_) ImGui::TextWrapped("%s", line.c_str());
  }
  ImGui::End();
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace render
