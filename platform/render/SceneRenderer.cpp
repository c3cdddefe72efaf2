/*
 * Turns the loaded scenes into a DrawList: lights, one pass per enabled camera in depth order,
 * then one pass for the screen canvases on top. Prepare runs it all; CollectCamera gathers what
 * one camera sees, and DrawCanvas walks UI trees through DrawUiObject. Everything flat ends in
 * AddQuad, which appends to vertex and index arrays shared by all passes, so a pass must be filled
 * completely before the next one starts. Textures for the camera image, pictures and soft dots
 * belong to this class and are freed by Release, or earlier for a picture no longer shown.
 */
#include "render/SceneRenderer.h"

#include "engine/Assets.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/CameraBackground.h"
#include "render/CameraPictures.h"
#include "render/Light.h"
#include "render/LensFlare.h"
#include "render/LineRenderer.h"
#include "render/Lines.h"
#include "render/ModelRenderer.h"
#include "render/SpriteRenderer.h"
#include "render/detail/UiGeometry.h"
#include "ui/EventSystem.h"
#include "ui/UIWidgets.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace render {

// Each UI object works on its own copy of its parent's context, so alpha and clipping reach its
// descendants and leave its siblings alone.
struct SceneRenderer::UiContext {
  float alpha = 1.0f;
  float pixelScale = 1.0f;  // frame pixels per canvas unit, for text rasterising and sliced borders
  bool screen = true;       // matrices map to frame pixels, so clipping can use the scissor
  bool hasScissor = false;
  glm::ivec4 scissor{0};
  int width = 0, height = 0;
};

namespace {

template <class F>
void ForEachActive(engine::SceneObject& object, F&& f) {
  // Stopping here skips the whole subtree, so activeSelf is enough: an object under a switched-off
  // parent is not reached. Parents are visited before their children.
  if (!object.activeSelf() || object.pendingDestroy()) return;
  f(object);
  for (const auto& child : object.children()) ForEachActive(*child, f);
}

template <class F>
void ForEachActiveObject(F&& f) {
  for (engine::Scene* scene : engine::SceneManager::LoadedScenes()) {
    for (engine::SceneObject* root : scene->GetRootGameObjects()) ForEachActive(*root, f);
  }
}

// The mask has one bit per layer: mask 5 holds bits 0 and 2, so layer 2 passes (5 & 4 is not 0)
// and layer 1 does not. A layer outside 0 to 31 has no bit and is seen by every camera.
bool Sees(int cullingMask, int layer) { return layer < 0 || layer > 31 || (cullingMask & (1 << layer)) != 0; }

bool IsEnabled(const engine::Component& c) { return c.enabled(); }

// Finds the nearest canvas above an object, enabled or not. Callers use it to pick out root
// canvases; a nested canvas is reached by DrawUiObject under its root, and collecting it too would
// draw it twice.
const engine::Canvas* ParentCanvas(const engine::SceneObject& o) {
  for (const engine::SceneObject* p = o.parent(); p; p = p->parent()) {
    if (auto* c = p->GetComponent<engine::Canvas>()) return c;
  }
  return nullptr;
}

std::string AssetPath(const engine::Asset& a) { return engine::AssetDatabase::Resolve(a.path(), ""); }

}  // namespace

SceneRenderer::SceneRenderer(ResourceCache& cache) : cache_(cache) {}

SceneRenderer::~SceneRenderer() = default;

// Frees the textures made here, which the cache does not track. It needs the cache and its device
// alive, so it has to run before either is torn down; the destructor does not do it.
void SceneRenderer::Release() {
  if (cameraTexture_) cache_.device().DestroyTexture(cameraTexture_);
  cameraTexture_ = {};
  if (particleTexture_) cache_.device().DestroyTexture(particleTexture_);
  particleTexture_ = {};
  cameraFrameId_ = 0;
  for (auto& [key, p] : pictureTextures_) {
    if (p.texture) cache_.device().DestroyTexture(p.texture);
  }
  pictureTextures_.clear();
}

// Brings the newest camera image onto the device. When the source gives nothing, the last texture
// and its size stay in use, so the background holds its last picture.
void SceneRenderer::UploadCameraImage() {
  if (!cameraSource_) return;
  CameraImage image;
  if (!cameraSource_(image) || !image.pixels || image.width <= 0 || image.height <= 0) return;
  if (cameraTexture_ && image.frameId == cameraFrameId_ && cache_.device().IsValid(cameraTexture_)) return;
  RenderDevice& d = cache_.device();
  const void* pixels = image.pixels;
  const PixelFormat format = image.format;
  if (cameraTexture_ && d.IsValid(cameraTexture_)) {
    d.UpdateTexture(cameraTexture_, image.width, image.height, format, pixels);
  } else {
    cameraTexture_ = d.CreateTexture(image.width, image.height, format, pixels);
  }
  cameraFrameId_ = image.frameId;
  cameraImageSize_ = {image.width, image.height};
}

void SceneRenderer::Prepare(DrawList& out, int width, int height) {
  out.Clear();
  out.ambient = glm::vec3(RenderSettings::ambientLight);
  out.shadowMapSize = shadowMapSize_;
  UploadCameraImage();
  // The glyph atlas needs its handle before text is laid out; new glyphs are uploaded at the end.
  if (Font* f = cache_.DefaultFont()) f->Upload(cache_.device());

  // Screen canvases cover the screen in pixels, as the event system hits them.
  engine::EventSystem::FitScreenCanvases();
  std::vector<engine::Camera*> cameras;
  std::vector<engine::SceneObject*> screenCanvases;
  ForEachActiveObject([&](engine::SceneObject& o) {
    for (engine::Camera* c : o.GetComponents<engine::Camera>()) {
      if (IsEnabled(*c)) cameras.push_back(c);
    }
    if (auto* canvas = o.GetComponent<engine::Canvas>(); canvas && IsEnabled(*canvas) && !ParentCanvas(o) &&
                                                         canvas->renderMode != engine::RenderMode::WorldSpace) {
      screenCanvases.push_back(&o);
    }
    for (Light* l : o.GetComponents<Light>()) {
      if (!IsEnabled(*l)) continue;
      LightData d;
      d.kind = static_cast<LightKind>(l->type);
      d.color = glm::vec3(l->color);
      d.intensity = l->intensity;
      d.position = o.transform().position();
      d.direction = o.transform().forward();
      d.range = l->range;
      d.spotAngle = l->spotAngle;
      d.shadows = l->shadows != LightShadows::None && l->type == LightType::Directional;
      out.lights.push_back(d);
    }
  });
  // Lights with shadows first, so the shadow light is found whatever the scene order.
  std::stable_sort(out.lights.begin(), out.lights.end(), [](const LightData& a, const LightData& b) { return a.shadows > b.shadows; });
  // Lower depth goes first, so a camera with a higher depth comes later in the list; equal depths
  // keep scene order.
  std::stable_sort(cameras.begin(), cameras.end(), [](engine::Camera* a, engine::Camera* b) { return a->depth < b->depth; });
  for (engine::Camera* c : cameras) CollectCamera(out, *c, width, height);

  // The screen canvases, over every camera.
  Pass overlay;
  overlay.clear = ClearMode::Nothing;
  overlay.depthTest = false;
  // One unit is one frame pixel, with the origin at the bottom left. The wide depth range keeps
  // elements moved along z from being cut off.
  overlay.projection = glm::orthoLH(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -10000.0f, 10000.0f);
  overlay.viewport = {0, 0, width, height};
  std::stable_sort(screenCanvases.begin(), screenCanvases.end(), [](engine::SceneObject* a, engine::SceneObject* b) {
    return a->GetComponent<engine::Canvas>()->sortingOrder < b->GetComponent<engine::Canvas>()->sortingOrder;
  });
  for (engine::SceneObject* o : screenCanvases) DrawCanvas(out, overlay, *o, glm::mat4(1.0f), 1.0f, true, width, height);
  if (Font* f = cache_.DefaultFont()) f->Upload(cache_.device());
  out.passes.push_back(std::move(overlay));
  // Each camera copies the pending lines into its own pass, so they are cleared only after the
  // last camera.
  Lines::Clear();
  // Textures of pictures no longer shown are freed.
  for (auto it = pictureTextures_.begin(); it != pictureTextures_.end();) {
    // CollectCamera stamps lastFrame when it uses a picture, so an older stamp means no camera
    // showed it in this frame.
    if (it->second.lastFrame != engine::Time::frameCount()) {
      if (it->second.texture) cache_.device().DestroyTexture(it->second.texture);
      it = pictureTextures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Builds one camera's pass and appends it to the list. The order of the calls is the order of the
// batches: sprites, then world canvases, then bands and flares, then particles.
void SceneRenderer::CollectCamera(DrawList& out, engine::Camera& camera, int width, int height) {
  Pass pass;
  engine::SceneObject& co = camera.gameObject();
  int tw = width, th = height;
  if (!camera.targetTexture.empty()) {
    // Sized as the camera asks; GL limits and memory keep each side at most 8192.
    auto side = [](float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(std::round(v), 1.0f, 8192.0f)) : 1024; };
    tw = side(camera.targetTextureSize.x);
    th = side(camera.targetTextureSize.y);
    pass.target = cache_.Target(camera.targetTexture, tw, th);
  }
  const glm::vec4 r = glm::clamp(camera.rect, glm::vec4(0.0f), glm::vec4(1.0f));
  // The rect is in fractions of the target: (0.5, 0, 0.5, 1) on 1280 by 720 gives x 640, y 0, 640
  // wide and 720 high. At least one pixel each way keeps the aspect below from dividing by zero.
  pass.viewport = {static_cast<int>(r.x * tw), static_cast<int>(r.y * th), std::max(1, static_cast<int>(r.z * tw)),
                   std::max(1, static_cast<int>(r.w * th))};
  pass.clear = static_cast<ClearMode>(camera.clearFlags);
  pass.clearColor = camera.backgroundColor;
  pass.view = camera.worldToCameraMatrix();
  // The camera's own matrix serves a custom projection or a view that fills the frame; a partial
  // view or a render target gets a perspective built for this aspect instead.
  const float aspect = static_cast<float>(pass.viewport.z) / static_cast<float>(pass.viewport.w);
  // The AR camera's own projection (from the camera's intrinsics) keeps pages on the image.
  pass.projection = camera.hasCustomProjection() || (pass.viewport.z == width && pass.viewport.w == height && !pass.target)
                        ? camera.projectionMatrix()
                        : detail::PerspectiveProjection(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);

  // The camera image: from a background plane below this camera.
  for (engine::CameraBackground* bg : co.GetComponentsInChildren<engine::CameraBackground>()) {
    if (!IsEnabled(*bg) || !cameraTexture_) continue;
    pass.background = cameraTexture_;
    if (auto* renderer = bg->gameObject().GetComponent<engine::Renderer>()) pass.backgroundTint = renderer->material()->color;
    pass.backgroundUvScale = detail::CoverUvScale(cameraImageSize_, {pass.viewport.z, pass.viewport.w});
    break;
  }

  // A picture shown in this camera's view (a video), fitted inside it.
  if (const CameraPicture* picture = CameraPictures::Find(camera.Handle()); picture && picture->width > 0 && picture->height > 0) {
    const engine::ObjectHandle h = camera.Handle();
    // Slot and generation together form the key, so a new camera that reuses a destroyed one's
    // slot gets its own entry instead of the old texture.
    PictureTexture& p = pictureTextures_[(static_cast<uint64_t>(h.slot) << 32) | h.generation];
    RenderDevice& d = cache_.device();
    if (!p.texture || !d.IsValid(p.texture)) {
      p.texture = d.CreateTexture(picture->width, picture->height, PixelFormat::RGBA8, picture->pixels->data());
      p.id = picture->id;
    } else if (p.id != picture->id) {
      d.UpdateTexture(p.texture, picture->width, picture->height, PixelFormat::RGBA8, picture->pixels->data());
      p.id = picture->id;
    }
    p.lastFrame = engine::Time::frameCount();
    pass.background = p.texture;
    pass.backgroundTint = glm::vec4(1.0f);
    pass.backgroundUvScale = glm::vec2(1.0f);
    pass.backgroundQuadScale = detail::ContainScale({picture->width, picture->height}, {pass.viewport.z, pass.viewport.w});
  }

  const glm::mat4 viewProj = pass.projection * pass.view;
  std::vector<std::pair<int, engine::SceneObject*>> sprites;
  std::vector<engine::SceneObject*> worldCanvases;
  ForEachActiveObject([&](engine::SceneObject& o) {
    if (!Sees(camera.cullingMask, o.layer)) return;
    const glm::mat4 world = o.transform().localToWorldMatrix();
    // A Renderer beside a model carries the object's own material: its colour tints the model, and
    // switching the Renderer off or making it invisible hides the model.
    engine::Renderer* materialRenderer = o.GetComponent<engine::Renderer>();
    const bool hidden = materialRenderer && (!materialRenderer->enabled() || !materialRenderer->visible);
    const engine::Material* objectMaterial = materialRenderer ? materialRenderer->material() : nullptr;
    const glm::vec4 tint = objectMaterial ? objectMaterial->color : glm::vec4(1.0f);
    for (ModelRenderer* mr : o.GetComponents<ModelRenderer>()) {
      if (!IsEnabled(*mr) || mr->model.empty() || hidden) continue;
      const UploadedModel* model = cache_.Model(engine::AssetDatabase::Resolve(mr->model, ""), mr->keptModel());
      if (!model) continue;
      const auto& nodes = mr->nodeObjects();
      for (const ModelPart& part : model->data.parts) {
        MeshDraw d;
        d.mesh = model->meshes[static_cast<size_t>(part.mesh)];
        d.model = world * part.matrix;
        // A part follows its node's object; one switched off or destroyed is not drawn.
        if (part.nodeIndex >= 0 && static_cast<size_t>(part.nodeIndex) < nodes.size()) {
          engine::SceneObject* node = nodes[static_cast<size_t>(part.nodeIndex)].Get();
          if (!node || !node->activeInHierarchy()) continue;
          // The node's own world matrix replaces the one built from the file, so a node moved at
          // run time takes its part along.
          d.model = node->transform().localToWorldMatrix();
        }
        if (part.material >= 0) {
          const ModelMaterial& mm = model->data.materials[static_cast<size_t>(part.material)];
          d.material.baseColor = mm.baseColor;
          d.material.emission = mm.emission;
          if (mm.image >= 0) d.material.texture = model->images[static_cast<size_t>(mm.image)];
          d.material.alphaMode = mm.alphaMode;
          d.material.alphaCutoff = mm.alphaCutoff;
          d.material.unlit = mm.unlit;
        }
        d.material.baseColor *= mr->color * tint;
        d.material.emission += glm::vec3(mr->emission);
        if (objectMaterial) {
          d.material.emission += objectMaterial->emission;
          d.material.uvOffset = objectMaterial->textureOffset;
        }
        // A part the file calls opaque has to blend once the renderer's colour or the tint makes
        // it see-through; other alpha modes stay as they are.
        if (mr->color.a * tint.a < 1.0f && d.material.alphaMode == AlphaMode::Opaque) d.material.alphaMode = AlphaMode::Blend;
        d.castShadows = mr->castShadows;
        const glm::vec3 lo = model->data.boundsMin, hi = model->data.boundsMax;
        // The bounds are the whole model's, not the part's, so every part of one model gets the
        // same centre and radius.
        d.boundsCentre = glm::vec3(world * glm::vec4((lo + hi) * 0.5f, 1.0f));
        const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2])));
        // Half the box diagonal after the object's scale, which is read from the lengths of the
        // matrix columns: a 2 by 4 by 4 box at scale 1 has half sides 1, 2, 2 and radius 3.
        d.boundsRadius = glm::length((hi - lo) * 0.5f * scale);
        pass.meshes.push_back(d);
      }
    }
    for (SpriteRenderer* sr : o.GetComponents<SpriteRenderer>()) {
      if (IsEnabled(*sr) && sr->sprite) sprites.push_back({sr->sortingOrder, &o});
    }
    if (auto* canvas = o.GetComponent<engine::Canvas>();
        canvas && IsEnabled(*canvas) && canvas->renderMode == engine::RenderMode::WorldSpace && !ParentCanvas(o)) {
      worldCanvases.push_back(&o);
    }
  });
  // Transparent meshes back to front.
  const glm::vec3 eye = co.transform().position();
  // Opaque meshes are sorted along with the rest. Parts of one model are equally far away, and the
  // stable sort leaves them in the model's own order.
  std::stable_sort(pass.meshes.begin(), pass.meshes.end(), [&](const MeshDraw& a, const MeshDraw& b) {
    return glm::distance(a.boundsCentre, eye) > glm::distance(b.boundsCentre, eye);
  });

  std::stable_sort(sprites.begin(), sprites.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  UiContext plain;
  plain.screen = false;
  for (auto& [order, o] : sprites) {
    for (SpriteRenderer* sr : o->GetComponents<SpriteRenderer>()) {
      if (!IsEnabled(*sr) || !sr->sprite) continue;
      const TextureInfo tex = cache_.Texture(AssetPath(*sr->sprite));
      if (!tex.handle) continue;
      // A 200 by 100 sprite at 100 pixels per unit becomes 2 by 1 units around the object's
      // origin, so half is (1, 0.5). The lower limit avoids a division by zero.
      const glm::vec2 half = glm::vec2(tex.width, tex.height) / std::max(sr->pixelsPerUnit, 1e-3f) * 0.5f;
      AddQuad(out, pass, o->transform().localToWorldMatrix(), -half, half, {0, 1}, {1, 0}, sr->color, tex.handle, &plain);
    }
  }
  for (engine::SceneObject* o : worldCanvases) {
    // Text is rasterised at about the size the canvas shows on screen.
    const float ppu = detail::ProjectedPixelsPerUnit(viewProj, o->transform().localToWorldMatrix(), pass.viewport.z, pass.viewport.w);
    DrawCanvas(out, pass, *o, glm::mat4(1.0f), ppu, false, tw, th);
  }
  DrawBands(out, pass, co.transform().position(), camera.cullingMask);
  DrawParticles(out, pass, pass.view, camera.cullingMask);

  // Each camera gets its own copy of the lines and remembers where it starts: with 3 segments
  // pending, the first camera owns vertices 0 to 5 and the second 6 to 11.
  pass.firstLineVertex = static_cast<uint32_t>(out.lines.size());
  for (const Lines::Segment& s : Lines::Pending()) {
    out.lines.push_back({s.from, s.color});
    out.lines.push_back({s.to, s.color});
  }
  pass.lineVertexCount = static_cast<uint32_t>(out.lines.size()) - pass.firstLineVertex;
  out.passes.push_back(std::move(pass));
}

void SceneRenderer::DrawCanvas(DrawList& out, Pass& pass, engine::SceneObject& canvasObject, const glm::mat4& offset,
                               float pixelScale, bool screen, int width, int height) {
  UiContext ctx;
  ctx.pixelScale = pixelScale;
  ctx.screen = screen;
  ctx.width = width;
  ctx.height = height;
  // Every element is drawn at its own world matrix (the offset moves scrolled content).
  DrawUiObject(out, pass, canvasObject, offset, glm::vec2(0.0f), ctx);
}

// Draws one object and then its children, so children lie over their parent and later siblings
// over earlier ones. A switched-off object, or one faded to nothing, ends the walk for its whole
// subtree.
void SceneRenderer::DrawUiObject(DrawList& out, Pass& pass, engine::SceneObject& o, const glm::mat4& offset, glm::vec2,
                                 UiContext& parentCtx) {
  if (!o.activeSelf() || o.pendingDestroy()) return;
  UiContext ctx = parentCtx;
  for (engine::CanvasGroup* g : o.GetComponents<engine::CanvasGroup>()) {
    // Groups multiply down the tree: alpha 0.5 inside a group of 0.5 gives 0.25.
    if (IsEnabled(*g)) ctx.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
  }
  if (ctx.alpha <= 0.001f) return;
  const engine::RectTransform* rt = o.rectTransform();
  // The object's world matrix already contains its parents, so offset carries only the scroll
  // shift, applied in world space.
  const glm::mat4 placed = offset * o.transform().localToWorldMatrix();
  const engine::Rect r = rt ? rt->rect() : engine::Rect{glm::vec2(0.0f), glm::vec2(0.0f)};
  const glm::vec2 lo = r.min, hi = r.min + r.size, size = r.size;
  // The length of the matrix's x axis is the number of pixels per canvas unit, so text under a
  // canvas scaled by 1.5 is rasterised 1.5 times as large.
  if (ctx.screen) ctx.pixelScale = glm::length(glm::vec3(placed[0]));  // screen canvases are in pixels

  auto* image = o.GetComponent<engine::Image>();
  auto* button = o.GetComponent<engine::Button>();
  auto* toggle = o.GetComponent<engine::Toggle>();
  if (image && IsEnabled(*image)) {
    glm::vec4 color = image->color;
    if (button) color *= button->tint();
    if (toggle && !toggle->interactable) color *= glm::vec4(0.78f, 0.78f, 0.78f, 0.5f);
    color.a *= ctx.alpha;
    TextureInfo tex;
    if (image->sprite) tex = cache_.Texture(AssetPath(*image->sprite));
    if (image->type == engine::Image::Type::Sliced && tex.handle && image->border != glm::vec4(0.0f)) {
      AddSliced(out, pass, placed, lo, hi, image->border, {tex.width, tex.height}, 1.0f, color, tex.handle, ctx);
    } else {
      AddQuad(out, pass, placed, lo, hi, {0, 1}, {1, 0}, color, tex.handle, &ctx);
    }
  }
  if (toggle && IsEnabled(*toggle) && toggle->isOn()) {
    // The check mark: a filled square inside the toggle's rect.
    const glm::vec2 c = (lo + hi) * 0.5f, h = glm::vec2(glm::min(size.x, size.y)) * 0.3f;
    AddQuad(out, pass, placed, c - h, c + h, {0, 1}, {1, 0}, glm::vec4(0.1f, 0.55f, 0.25f, ctx.alpha), {}, &ctx);
  }
  if (auto* text = o.GetComponent<engine::Text>(); text && IsEnabled(*text) && !text->text.empty()) {
    glm::vec4 color = text->color;
    color.a *= ctx.alpha;
    AddText(out, pass, placed, lo, hi, text->text, text->fontSize, color, text->alignment, text->wrap,
            text->resizeTextForBestFit, text->resizeTextMinSize, text->resizeTextMaxSize, ctx);
  }

  // A scroll view clips its content to its rect and moves the content by its position.
  const engine::ScrollRect* scroll = o.GetComponent<engine::ScrollRect>();
  glm::mat4 contentOffset = offset;
  if (scroll && IsEnabled(*scroll)) {
    // The scissor works on frame pixels, so a world canvas moves its scrolled content without
    // clipping it.
    if (ctx.screen) {
      const glm::ivec4 box = detail::ScreenBox(placed, lo, hi);
      if (ctx.hasScissor) {
        // A scroll view inside another keeps only the overlap: {0, 0, 100, 100} with {50, 50, 100,
        // 100} leaves {50, 50, 50, 50}. Boxes that do not meet end with a width or height of 0, so
        // nothing inside shows.
        const glm::ivec2 a = glm::max(glm::ivec2(box.x, box.y), glm::ivec2(ctx.scissor.x, ctx.scissor.y));
        const glm::ivec2 b = glm::min(glm::ivec2(box.x + box.z, box.y + box.w),
                                      glm::ivec2(ctx.scissor.x + ctx.scissor.z, ctx.scissor.y + ctx.scissor.w));
        ctx.scissor = {a.x, a.y, std::max(0, b.x - a.x), std::max(0, b.y - a.y)};
      } else {
        ctx.scissor = box;
      }
      // Set after this object's own image and text were added, so its clip reaches only its
      // children.
      ctx.hasScissor = true;
    }
    if (!o.children().empty()) {
      if (const engine::RectTransform* crt = o.children()[0]->rectTransform()) {
        const float contentH = crt->rectSize().y, viewH = size.y;
        if (contentH > viewH) {
          // At 1 the content's top meets the view's top, at 0 its bottom meets the view's bottom.
          const float pos = std::clamp(scroll->verticalNormalizedPosition, 0.0f, 1.0f);
          // The height at which the content's centre should lie. With a view from -50 to 50 and
          // content 300 high, position 1 gives -100 (content from -250 to 50) and position 0 gives
          // 100 (from -50 to 250).
          const float want = (lo.y + hi.y) * 0.5f + viewH * 0.5f - contentH * 0.5f + (contentH - viewH) * (1.0f - pos);
          // The centre as laid out now: the pivot sits at the local translation, so with a pivot
          // of 1 the centre is half the height below it.
          const float now = crt->localTranslation().y + (0.5f - crt->pivot.y) * contentH;
          // w is 0 because this is a distance: the matrix scales and turns it but adds no
          // position.
          const glm::vec3 shift = glm::vec3(placed * glm::vec4(0.0f, want - now, 0.0f, 0.0f));
          contentOffset = glm::translate(glm::mat4(1.0f), shift) * offset;
        }
      }
    }
  }
  for (size_t i = 0; i < o.children().size(); ++i) {
    // Only the first child is the scrolled content; the others stay in place, though the same box
    // clips them.
    DrawUiObject(out, pass, *o.children()[i], scroll && i == 0 ? contentOffset : offset, size, ctx);
  }
}

// Adds four vertices and two triangles, and starts a new batch only when texture or clipping
// differ from the last one. Merging with the last batch alone keeps the drawing order: a quad is
// not moved ahead of one added earlier that it may overlap.
void SceneRenderer::AddQuad(DrawList& out, Pass& pass, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo,
                            glm::vec2 uvHi, const glm::vec4& color, TextureHandle texture, const UiContext* ctx) {
  if (color.a <= 0.0f) return;
  const bool scissor = ctx && ctx->hasScissor;
  if (pass.batches.empty() || pass.batches.back().texture != texture || pass.batches.back().hasScissor != scissor ||
      (scissor && pass.batches.back().scissor != ctx->scissor)) {
    SpriteBatch b;
    b.texture = texture;
    b.firstIndex = static_cast<uint32_t>(out.indices.size());
    b.hasScissor = scissor;
    if (scissor) b.scissor = ctx->scissor;
    pass.batches.push_back(b);
  }
  const auto base = static_cast<uint32_t>(out.vertices.size());
  auto p = [&](float x, float y) { return glm::vec3(m * glm::vec4(x, y, 0.0f, 1.0f)); };
  out.vertices.push_back({p(lo.x, lo.y), {uvLo.x, uvLo.y}, color});
  out.vertices.push_back({p(hi.x, lo.y), {uvHi.x, uvLo.y}, color});
  out.vertices.push_back({p(hi.x, hi.y), {uvHi.x, uvHi.y}, color});
  out.vertices.push_back({p(lo.x, hi.y), {uvLo.x, uvHi.y}, color});
  // With base 8 this adds 8, 9, 10 and 8, 10, 11, the two halves of the quad.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
  pass.batches.back().indexCount += 6;
}

void SceneRenderer::AddSliced(DrawList& out, Pass& pass, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, glm::vec4 border,
                              glm::vec2 texSize, float unitsPerSpritePixel, const glm::vec4& color, TextureHandle texture,
                              const UiContext& ctx) {
  // Columns and rows: the border edges in rect units and in uv (v from the top of the image).
  const glm::vec2 size = hi - lo;
  float l = border.x * unitsPerSpritePixel, b = border.y * unitsPerSpritePixel, r = border.z * unitsPerSpritePixel,
        t = border.w * unitsPerSpritePixel;
  // Borders wider than the rect shrink together.
  const float sx = (l + r) > size.x ? size.x / (l + r) : 1.0f, sy = (b + t) > size.y ? size.y / (b + t) : 1.0f;
  // Left and right borders of 30 in a rect 40 wide give sx = 40 / 60, so each becomes 20 and the
  // middle column has no width left. The uvs below keep the full borders, so corners are squeezed,
  // not cut.
  l *= sx; r *= sx; b *= sy; t *= sy;
  const float xs[4] = {lo.x, lo.x + l, hi.x - r, hi.x};
  const float ys[4] = {lo.y, lo.y + b, hi.y - t, hi.y};
  // A border of 8 on a 32 pixel sprite puts the uv lines at 0, 0.25, 0.75 and 1. vs runs from 1 to
  // 0, because rows go up from the bottom while v is counted from the top.
  const float us[4] = {0, border.x / texSize.x, 1 - border.z / texSize.x, 1};
  const float vs[4] = {1, 1 - border.y / texSize.y, border.w / texSize.y, 0};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (xs[col + 1] - xs[col] <= 0 || ys[row + 1] - ys[row] <= 0) continue;
      AddQuad(out, pass, m, {xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], vs[row]}, {us[col + 1], vs[row + 1]}, color,
              texture, &ctx);
    }
  }
}

void SceneRenderer::AddText(DrawList& out, Pass& pass, const glm::mat4& m, glm::vec2 lo, glm::vec2 hi, const std::string& text,
                            float fontSize, const glm::vec4& color, int alignment, bool wrap, bool bestFit, int minSize,
                            int maxSize, const UiContext& ctx) {
  Font* font = cache_.DefaultFont();
  if (!font || color.a <= 0.0f) return;
  // Laid out in frame pixels so glyphs are rasterised at the size they show, then mapped back.
  const float s = std::clamp(ctx.pixelScale, 0.05f, 8.0f);
  TextStyle style;
  // Text of size 20 at scale 1.5 is laid out at 30 pixels; a glyph edge at 45 pixels then lands at
  // 45 / 1.5 = 30 canvas units.
  style.size = fontSize * s;
  style.align = static_cast<TextAlign>(std::clamp(alignment, 0, 8));
  style.wrap = wrap;
  style.bestFit = bestFit;
  style.minSize = static_cast<float>(minSize) * s;
  style.maxSize = static_cast<float>(maxSize) * s;
  const TextLayoutResult layout = font->Layout(text, (hi - lo) * s, style);
  for (const GlyphQuad& q : layout.quads) {
    AddQuad(out, pass, m, lo + q.min / s, lo + q.max / s, {q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, color, font->texture(),
            &ctx);
  }
}

TextureHandle SceneRenderer::MakeDotTexture(RenderDevice& device) {
  constexpr int kSize = 32;
  std::vector<uint8_t> pixels(kSize * kSize * 4, 255);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // r is 0 at the centre and 1 at the rim, measured at pixel centres. Alpha falls off evenly
      // with it: pixel (16, 16) has r of about 0.04 and alpha 243, while the corner (0, 0) has r
      // of about 1.37 and is clamped to 0. The colour stays white, so the quad's own colour
      // decides how the dot looks.
      const float r = glm::length(glm::vec2(x + 0.5f, y + 0.5f) / (kSize * 0.5f) - 1.0f);
      pixels[static_cast<size_t>((y * kSize + x) * 4 + 3)] = static_cast<uint8_t>(255.0f * glm::clamp(1.0f - r, 0.0f, 1.0f));
    }
  }
  return device.CreateTexture(kSize, kSize, PixelFormat::RGBA8, pixels.data());
}

void SceneRenderer::DrawBands(DrawList& out, Pass& pass, const glm::vec3& eye, int cullingMask) {
  UiContext plain;
  plain.screen = false;
  // The rows of the view matrix's rotation part are the camera's right and up axes in world space;
  // glm indexes columns first, so a row is read across three columns.
  const glm::vec3 right(pass.view[0][0], pass.view[1][0], pass.view[2][0]), up(pass.view[0][1], pass.view[1][1], pass.view[2][1]);
  ForEachActiveObject([&](engine::SceneObject& o) {
    if (!Sees(cullingMask, o.layer)) return;
    for (LineRenderer* line : o.GetComponents<LineRenderer>()) {
      if (!IsEnabled(*line) || line->positions.size() < 2 || line->width <= 0.0f) continue;
      const glm::mat4 world = o.transform().localToWorldMatrix();
      for (size_t i = 0; i + 1 < line->positions.size(); ++i) {
        glm::vec3 a = line->positions[i], b = line->positions[i + 1];
        if (!line->useWorldSpace) {
          a = glm::vec3(world * glm::vec4(a, 1.0f));
          b = glm::vec3(world * glm::vec4(b, 1.0f));
        }
        const glm::vec3 along = b - a;
        // The band's width lies across the segment, square to the view towards its middle.
        glm::vec3 side = glm::cross(along, eye - (a + b) * 0.5f);
        // The cross product vanishes when both ends coincide or the eye looks straight along the
        // segment; normalising it would divide by zero.
        if (glm::length(side) < 1e-9f) continue;
        side = glm::normalize(side) * (0.5f * line->width);
        glm::mat4 m(1.0f);
        // Maps the quad onto the band: x from 0 to 1 runs from a to b, and y from -1 to 1 runs
        // across it. With width 0.2, side is 0.1 long, so the band is 0.2 wide.
        m[0] = glm::vec4(along, 0);
        m[1] = glm::vec4(side, 0);
        m[3] = glm::vec4(a, 1);
        AddQuad(out, pass, m, {0, -1}, {1, 1}, {0, 0}, {1, 1}, line->color, {}, &plain);
      }
    }
    for (LensFlare* flare : o.GetComponents<LensFlare>()) {
      const float half = 0.5f * flare->size * flare->brightness;
      if (!IsEnabled(*flare) || !(half > 0.0f)) continue;
      // Made on first use and shared with DrawParticles; it is made again after Release or when
      // the device no longer knows it.
      if (!cache_.device().IsValid(particleTexture_)) particleTexture_ = MakeDotTexture(cache_.device());
      glm::mat4 m(1.0f);
      m[0] = glm::vec4(right * half, 0);
      m[1] = glm::vec4(up * half, 0);
      m[3] = glm::vec4(o.transform().position(), 1);
      AddQuad(out, pass, m, {-1, -1}, {1, 1}, {0, 1}, {1, 0}, flare->color, particleTexture_, &plain);
    }
  });
}

void SceneRenderer::DrawParticles(DrawList& out, Pass& pass, const glm::mat4& view, int cullingMask) {
  // The particle systems simulate themselves in the frame loop; drawing only reads them.
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]), up(view[0][1], view[1][1], view[2][1]);
  const glm::vec3 facing = glm::cross(right, up);
  UiContext plain;
  plain.screen = false;
  ForEachActiveObject([&](engine::SceneObject& o) {
    if (!Sees(cullingMask, o.layer)) return;
    for (engine::ParticleSystem* ps : o.GetComponents<engine::ParticleSystem>()) {
      if (!IsEnabled(*ps) || ps->particles().empty()) continue;
      // Soft round dots.
      if (!cache_.device().IsValid(particleTexture_)) particleTexture_ = MakeDotTexture(cache_.device());
      const bool local = ps->simulationSpace == engine::ParticleSimulationSpace::Local;
      const glm::vec3 origin = o.transform().position();
      const glm::quat rotation = o.transform().rotation();
      const float scale = std::abs(o.transform().lossyScale().x);
      for (const engine::Particle& p : ps->particles()) {
        const float half = 0.5f * p.size * scale;
        glm::mat4 m(1.0f);
        m[0] = glm::vec4(right * half, 0);
        m[1] = glm::vec4(up * half, 0);
        m[2] = glm::vec4(facing, 0);
        // Local particles are placed relative to the object and move with it; the others already
        // hold world positions.
        m[3] = glm::vec4(local ? origin + rotation * p.position : p.position, 1);
        AddQuad(out, pass, m, {-1, -1}, {1, 1}, {0, 1}, {1, 0}, p.color, particleTexture_, &plain);
      }
    }
  });
}

}  // namespace render
