// The window's own events as the plain records callers see: SDL window events pushed into the queue of a
// real (offscreen) window.

#include "RenderTestSupport.h"

#include <SDL.h>

#include <optional>

namespace render::test {
namespace {

TEST_F(OffscreenTest, WindowEventsBecomeQuitResizeAndOutOfSightRecords) {
  GraphicsWindow* window = RenderSystem::Instance().window();
  ASSERT_NE(window, nullptr);
  const Uint32 id = SDL_GetWindowID(static_cast<SDL_Window*>(window->sdlWindow()));
  RenderSystem::Instance().PollEvents();  // whatever opening the window queued
  struct Case {
    const char* name;
    SDL_WindowEventID sdl;
    std::optional<WindowEventKind> kind;
  };
  const Case cases[] = {
      {"close", SDL_WINDOWEVENT_CLOSE, WindowEventKind::Quit},
      {"size changed", SDL_WINDOWEVENT_SIZE_CHANGED, WindowEventKind::Resized},
      {"minimised", SDL_WINDOWEVENT_MINIMIZED, WindowEventKind::Minimized},
      {"hidden (unmapped without a window manager)", SDL_WINDOWEVENT_HIDDEN, WindowEventKind::Minimized},
      {"restored", SDL_WINDOWEVENT_RESTORED, WindowEventKind::Restored},
      {"shown", SDL_WINDOWEVENT_SHOWN, WindowEventKind::Restored},
      // Another window taking the keyboard leaves the app running, as a phone's notification shade does.
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, std::nullopt},
      {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = static_cast<Uint8>(c.sdl);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    const std::vector<WindowEvent> got = RenderSystem::Instance().PollEvents();
    if (!c.kind) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, *c.kind);
  }
}

}  // namespace
}  // namespace render::test
