// The view and its drawing target (SDL renderer over a window or a surface).
#include <SDL_image.h>

#include <cmath>
#include <cstdio>

#include "Internal.h"

namespace cocos2d {

namespace detail {

namespace {
// Each render context takes the next number. g_liveGeneration holds the newest context's number,
// or 0 once that context is destroyed.
unsigned int g_generationCounter = 0;
unsigned int g_liveGeneration = 0;
float g_livePixelScale = 1.0f;
}  // namespace

unsigned int liveRendererGeneration() {
    return g_liveGeneration;
}

// Without a live context the scale is 1.
float livePixelScale() {
    return g_liveGeneration != 0 ? g_livePixelScale : 1.0f;
}

// With a window, it draws through an SDL renderer on it: software unless CARDHALL_RENDERER is
// "accelerated", falling back to a renderer with no flags. Without a window it draws into an
// ARGB8888 surface through a software renderer. The context is returned even when no renderer
// could be made, so callers must check renderer.
RenderContext* makeRenderContext(SDL_Window* window, int width, int height) {
    auto* ctx = new RenderContext();
    ctx->pixelWidth = width;
    ctx->pixelHeight = height;
    if (window) {
        ctx->window = window;
        const char* choice = SDL_getenv("CARDHALL_RENDERER");
        bool accelerated = choice && std::string(choice) == "accelerated";
        ctx->renderer =
            SDL_CreateRenderer(window, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
        if (!ctx->renderer)
            ctx->renderer = SDL_CreateRenderer(window, -1, 0);
        // The pixel size is taken from the renderer's output, which can differ from the window
        // size asked for.
        if (ctx->renderer)
            SDL_GetRendererOutputSize(ctx->renderer, &ctx->pixelWidth, &ctx->pixelHeight);
        SDL_RendererInfo info;
        if (ctx->renderer && SDL_GetRendererInfo(ctx->renderer, &info) == 0)
            ctx->software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    } else {
        ctx->offscreen = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (ctx->offscreen)
            ctx->renderer = SDL_CreateSoftwareRenderer(ctx->offscreen);
        ctx->software = true;
    }
    if (!ctx->renderer) {
        std::fprintf(stderr, "engine: cannot create a renderer: %s\n", SDL_GetError());
    } else {
        // Blending is set on the renderer so that fillRect colours with alpha below 255 are
        // blended.
        SDL_SetRenderDrawBlendMode(ctx->renderer, SDL_BLENDMODE_BLEND);
    }
    // The newest context becomes the live one, even when it has no renderer.
    ctx->generation = ++g_generationCounter;
    g_liveGeneration = ctx->generation;
    return ctx;
}

RenderContext::~RenderContext() {
    // Only the live context clears the live number, so destroying an older context leaves a newer
    // one live. Scaled copies are freed while their renderer still exists, and the window goes
    // last.
    if (g_liveGeneration == generation)
        g_liveGeneration = 0;
    freeScaledCopies();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (offscreen)
        SDL_FreeSurface(offscreen);
    if (window)
        SDL_DestroyWindow(window);
}

Transform RenderContext::root() const {
    return Transform();
}

Vec2 RenderContext::pixelToDesign(float px, float py) const {
    // Inverse of the mapping used by drawTexture, with y flipped because pixel rows grow downward
    // and design y grows upward. Example: pixelHeight 768, scale 1, origin 0: pixel (10, 700)
    // gives design (10, 68).
    return Vec2((px - originX) / scaleX, (float(pixelHeight) - py - originY) / scaleY);
}

void RenderContext::drawTexture(SDL_Texture* texture, const SDL_Rect& src, const Transform& t, float x,
                                float y, float w, float h, const Color3B& color, uint8_t opacity) {
    if (!renderer || !texture || opacity == 0)
        return;
    // (x, y) is the bottom-left corner in the node's space; t takes it to design space, and scale
    // and origin take it to pixels. dst.y is the rectangle's top, hence the subtraction of ph.
    // Example: pixelHeight 600, scaleX and scaleY 2, origins 0, t.scale 1, bl.y 10, h 20: ph is 40
    // and dst.y is 600 - 20 - 40 = 540.
    Vec2 bl = t.apply(Vec2(x, y));
    float pw = w * t.scale * scaleX;
    float ph = h * t.scale * scaleY;
    // A zero or negative size, from a zero or mirrored scale, draws nothing.
    if (pw <= 0.0f || ph <= 0.0f)
        return;
    SDL_FRect dst;
    dst.x = bl.x * scaleX + originX;
    dst.y = float(pixelHeight) - (bl.y * scaleY + originY) - ph;
    dst.w = pw;
    dst.h = ph;
    // Skip what lies wholly outside the picture.
    if (dst.x >= pixelWidth || dst.y >= pixelHeight || dst.x + dst.w <= 0 || dst.y + dst.h <= 0)
        return;
    // A picture without an alpha channel drawn at full opacity covers what
    // is under it: a plain copy gives the same pixels as blending, at a
    // fraction of the cost.
    Uint32 format = 0;
    SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
    bool opaque = !SDL_ISPIXELFORMAT_ALPHA(format) && opacity == 255;
    SDL_Texture* drawn = texture;
    SDL_Rect region = src;
    // In software, a cached copy already at the target size is drawn 1:1 instead of stretching on
    // each draw. Example: dst.w 99.7 gives dw 99; with src 99 by dh pixels no copy is made.
    if (software) {
        // The copy below lands on whole pixels, its size cut to an integer.
        int dw = int(dst.w), dh = int(dst.h);
        if ((dw != src.w || dh != src.h) && dw > 0 && dh > 0) {
            if (SDL_Texture* copy = scaledCopy(texture, src, dw, dh)) {
                drawn = copy;
                region = SDL_Rect{0, 0, dw, dh};
                dst.w = float(dw);
                dst.h = float(dh);
            }
        }
    }
    // The modes are set on each draw because they are state of the texture shared by every sprite
    // that uses it.
    SDL_SetTextureBlendMode(drawn, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(drawn, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(drawn, opacity);
    SDL_RenderCopyF(renderer, drawn, &region, &dst);
}

// Serials start at 1, so 0 means the texture has none yet.
std::uintptr_t RenderContext::textureSerial(SDL_Texture* texture) {
    // A texture made later at the same address starts without user data, so
    // a copy of an earlier texture is never taken for one of it.
    auto serial = reinterpret_cast<std::uintptr_t>(SDL_GetTextureUserData(texture));
    if (serial == 0) {
        serial = ++nextSerial;
        SDL_SetTextureUserData(texture, reinterpret_cast<void*>(serial));
    }
    return serial;
}

// A copy is cached under the source's serial, the source region and the target size; a hit only
// marks it used this frame. Null is returned when a side exceeds 4096 or when making or drawing
// the copy fails, and drawTexture then draws the original.
SDL_Texture* RenderContext::scaledCopy(SDL_Texture* texture, const SDL_Rect& src, int dw, int dh) {
    // Bigger than any window: not worth the memory.
    constexpr int kMaxSide = 4096;
    if (dw > kMaxSide || dh > kMaxSide)
        return nullptr;
    ScaledKey key{textureSerial(texture), src.x, src.y, src.w, src.h, dw, dh};
    auto it = scaled.find(key);
    if (it != scaled.end()) {
        it->second.lastUsed = frameNumber;
        return it->second.texture;
    }
    Uint32 format = 0;
    SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
    SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
    SDL_GetTextureScaleMode(texture, &scaleMode);
    SDL_Texture* copy = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, dw, dh);
    if (!copy)
        return nullptr;
    // The scaling the renderer would do on each copy, done once: the region
    // alone, unblended and untinted, stretched with the source's filter.
    SDL_Texture* previousTarget = SDL_GetRenderTarget(renderer);
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureBlendMode(texture, &blend);
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    bool ok = SDL_SetRenderTarget(renderer, copy) == 0;
    if (ok) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_Rect whole{0, 0, dw, dh};
        ok = SDL_RenderCopy(renderer, texture, &src, &whole) == 0;
        SDL_SetTextureBlendMode(texture, blend);
        SDL_SetTextureColorMod(texture, r, g, b);
        SDL_SetTextureAlphaMod(texture, a);
    }
    // The previous target is restored even when drawing the copy failed.
    SDL_SetRenderTarget(renderer, previousTarget);
    if (!ok) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    SDL_SetTextureScaleMode(copy, scaleMode);
    scaled[key] = ScaledCopy{copy, frameNumber};
    return copy;
}

// Copies not drawn in more than 60 frames are destroyed. Example: a copy last used at frame 10
// goes when frameNumber reaches 71, since 71 - 10 = 61 > 60.
void RenderContext::endFrame() {
    // Kept while some frame of the last second or so drew it.
    constexpr unsigned long long kKeepFrames = 60;
    ++frameNumber;
    for (auto it = scaled.begin(); it != scaled.end();) {
        if (frameNumber - it->second.lastUsed > kKeepFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = scaled.erase(it);
        } else {
            ++it;
        }
    }
}

void RenderContext::freeScaledCopies() {
    // Copies are destroyed only while their renderer exists; the map is emptied either way.
    if (renderer)
        for (auto& kv : scaled)
            SDL_DestroyTexture(kv.second.texture);
    scaled.clear();
}

// Same mapping as drawTexture, with no culling and no size check. Alpha blends through the blend
// mode set on the renderer when the context was made.
void RenderContext::fillRect(const Transform& t, float x, float y, float w, float h, const Color4B& color) {
    if (!renderer)
        return;
    Vec2 bl = t.apply(Vec2(x, y));
    float pw = w * t.scale * scaleX;
    float ph = h * t.scale * scaleY;
    SDL_FRect dst{bl.x * scaleX + originX, float(pixelHeight) - (bl.y * scaleY + originY) - ph, pw, ph};
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer, &dst);
}

// The caller owns the returned surface and must free it. Null means there is no renderer, the
// surface could not be made, or the read failed.
SDL_Surface* RenderContext::readPixels() const {
    if (!renderer)
        return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return nullptr;
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

}  // namespace detail

namespace {
// Applied by initWithRect before the window is created, so a change through setGLContextAttrs
// affects only views made after it.
GLContextAttrs g_contextAttrs{8, 8, 8, 8, 24, 8};
}

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) {
    g_contextAttrs = glContextAttrs;
}
GLContextAttrs GLView::getGLContextAttrs() {
    return g_contextAttrs;
}

GLView::GLView() = default;
GLView::~GLView() = default;

bool GLView::isOpenGLReady() const {
    // True once an SDL renderer exists.
    return _render && _render->renderer;
}

void GLView::end() {
    // Only raises the close flag.
    _shouldClose = true;
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    // A non-positive size is ignored, and the previous design size and policy stay.
    if (width <= 0.0f || height <= 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolution();
}

void GLView::updateDesignResolution() {
    // Maps the design size onto the frame, then the frame onto the window's pixels. Example: frame
    // 1280x720, design 960x640 gives scales 1.333 and 1.125. SHOW_ALL uses 1.125, with a viewport
    // 1080 wide at x 100. NO_BORDER uses 1.333, with a viewport 853.3 high at y -66.7.
    float fw = _frameSize.width, fh = _frameSize.height;
    float dw = _designResolutionSize.width, dh = _designResolutionSize.height;
    // Until both the frame and the design size are known, nothing is changed.
    if (fw <= 0 || fh <= 0 || dw <= 0 || dh <= 0)
        return;
    _scaleX = fw / dw;
    _scaleY = fh / dh;
    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // The design width is rewritten to fill the frame. With the example above: ceil(1280 /
            // 1.125) = ceil(1137.8) = 1138. A second call gives the same width.
            _designResolutionSize.width = std::ceil(fw / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(fh / _scaleY);
            break;
        case ResolutionPolicy::EXACT_FIT:
        case ResolutionPolicy::UNKNOWN:
            break;
    }
    float vw = _designResolutionSize.width * _scaleX;
    float vh = _designResolutionSize.height * _scaleY;
    _viewportOrigin = Vec2((fw - vw) / 2.0f, (fh - vh) / 2.0f);
    if (_render) {
        // A window of the frame's shape (always, until the player resizes it) is filled exactly;
        // any other keeps the frame's shape and centres it between black bars.
        float pw = float(_render->pixelWidth), ph = float(_render->pixelHeight);
        // The frame keeps its shape inside the window. Example: frame 1024x768 in a 1920x1080
        // window: zoom is min(1.875, 1.406) = 1.406, the frame is 1440 pixels wide, and the bars
        // are 240 on each side, none above or below.
        float zoom = std::min(pw / fw, ph / fh);
        float barX = std::max(0.0f, (pw - fw * zoom) / 2.0f);
        float barY = std::max(0.0f, (ph - fh * zoom) / 2.0f);
        // Shapes whose two ratios differ by less than one pixel across the frame's width count as
        // the same shape.
        if (std::fabs(pw / fw - ph / fh) * fw < 1.0f) {
            zoom = pw / fw;  // the window's own shape: rounding must not open a bar
            barX = barY = 0.0f;
        }
        _render->scaleX = _scaleX * zoom;
        _render->scaleY = _scaleY * zoom;
        // Bars are cut to whole pixels so the picture starts on a pixel edge.
        _render->originX = _viewportOrigin.x * zoom + std::floor(barX);
        _render->originY = _viewportOrigin.y * zoom + std::floor(barY);
        // Only the live context's scale is published through livePixelScale.
        if (_render->generation == detail::liveRendererGeneration())
            detail::g_livePixelScale = _render->pixelScale();
    }
    detail::markSceneDirty();
}

Size GLView::getVisibleSize() const {
    // NO_BORDER crops the overflow, so less than the design size is visible. Example: frame
    // 1280x720 at scale 1.333 shows 960x540 of a 960x640 design, with a visible origin of (0, 50).
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        Size v = getVisibleSize();
        return Vec2((_designResolutionSize.width - v.width) / 2.0f,
                    (_designResolutionSize.height - v.height) / 2.0f);
    }
    return Vec2::ZERO;
}

// Gives 2 only when the desktop holds twice the window in both directions. Example: 1024x768 on
// 2560x1600 gives 2, since 2048 ≤ 2560 and 1536 ≤ 1600. On 1920x1080 it gives 1.
float GLView::automaticWindowScale(const Size& windowSize, const Size& desktopSize) {
    bool roomForTwice =
        desktopSize.width >= 2.0f * windowSize.width && desktopSize.height >= 2.0f * windowSize.height;
    return roomForTwice && windowSize.width > 0.0f && windowSize.height > 0.0f ? 2.0f : 1.0f;
}

namespace {

// The scale of a view made for the run: --scale when given; otherwise, for a window, by the size of
// the desktop it opens on.
float runWindowScale(const Size& windowSize, bool headless) {
    // A positive --scale wins. Headless views, failed video set-up or an unreadable display 0 give
    // 1.
    float asked = runOptions().scale;
    if (asked > 0.0f)
        return asked;
    if (headless || !detail::ensureVideo())
        return 1.0f;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 1.0f;
    return GLView::automaticWindowScale(windowSize, Size(float(mode.w), float(mode.h)));
}

}  // namespace

// The renderer's output size, in pixels, drives the mapping. The window size is stored as a
// preference only while windowed and only when it changed, so a fullscreen size is never saved.
void GLView::windowSizeChanged() {
    if (!_render || !_render->window || !_render->renderer)
        return;
    int pw = 0, ph = 0;
    if (SDL_GetRendererOutputSize(_render->renderer, &pw, &ph) != 0 || pw <= 0 || ph <= 0)
        return;
    _render->pixelWidth = pw;
    _render->pixelHeight = ph;
    updateDesignResolution();
    if (isFullscreen())
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(_render->window, &w, &h);
    if (w > 0 && h > 0 && (w != _windowedWidth || h != _windowedHeight)) {
        _windowedWidth = w;
        _windowedHeight = h;
        UserDefault::getInstance()->setIntegerForKey("window_width", w);
        UserDefault::getInstance()->setIntegerForKey("window_height", h);
    }
}

bool GLView::isFullscreen() const {
    // Only desktop fullscreen counts; the mask comparison requires all of its bits.
    return _render && _render->window &&
           (SDL_GetWindowFlags(_render->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void GLView::setFullscreen(bool on) {
    // Asking for the current state does nothing. On failure the error is reported once and the
    // preference is not written.
    if (!_render || !_render->window || on == isFullscreen())
        return;
    if (SDL_SetWindowFullscreen(_render->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        detail::reportOnce(std::string("engine: cannot change to or from fullscreen: ") + SDL_GetError());
        return;
    }
    // Flushed at once so that the choice is kept even if the run ends abruptly.
    UserDefault::getInstance()->setBoolForKey("fullscreen", on);
    UserDefault::getInstance()->flush();
    // Recomputes the mapping for the new output size.
    windowSizeChanged();
}

bool GLView::setIcon(const std::string& filename) {
    if (!_render || !_render->window)
        return false;
    // The name is resolved through FileUtils. The surface is freed right after it is handed to the
    // window.
    const std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    SDL_Surface* icon = IMG_Load(path.c_str());
    if (!icon) {
        detail::reportImageProblem(path, IMG_GetError());
        return false;
    }
    SDL_SetWindowIcon(_render->window, icon);
    SDL_FreeSurface(icon);
    return true;
}

namespace {

// The window size the player left the last run's window at, when it still fits the desktop.
bool savedWindowSize(Size& pixels) {
    // 0, the default, means nothing was saved. Sizes under 200 pixels, or larger than display 0's
    // desktop, are rejected.
    const int w = UserDefault::getInstance()->getIntegerForKey("window_width", 0);
    const int h = UserDefault::getInstance()->getIntegerForKey("window_height", 0);
    constexpr int kSmallest = 200;
    if (w < kSmallest || h < kSmallest)
        return false;
    SDL_DisplayMode mode;
    if (!detail::ensureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0 || w > mode.w || h > mode.h)
        return false;
    pixels = Size(float(w), float(h));
    return true;
}

}  // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    // A 1024x768 window that cannot be resized.
    return createWithRect(viewName, Rect(0, 0, 1024, 768), 1.0f, false);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                                       bool resizable) {
    auto* v = new (std::nothrow) GLViewImpl();
    bool headless = detail::engineState().headless;
    // --scale sets the first size; without it a resizable window opens as the player left it.
    Size saved;
    // A saved size is used only for a resizable window, outside headless runs and without --scale.
    // The recorded scale is then the smaller of the two ratios. Example: saved 1500x900 for
    // 1024x768 gives min(1.465, 1.172) = 1.172, while the window itself opens at exactly 1500x900.
    const bool reopen = resizable && !headless && runOptions().scale <= 0.0f && savedWindowSize(saved);
    float windowScale = reopen ? std::min(saved.width / rect.size.width, saved.height / rect.size.height)
                               : runWindowScale(rect.size, headless);
    if (v && v->initWithRect(viewName, rect, frameZoomFactor, resizable, headless, windowScale,
                             reopen ? &saved : nullptr)) {
        v->autorelease();
        return v;
    }
    // A view that failed to initialise was never autoreleased, so it is deleted here; deleting
    // null does nothing.
    delete v;
    return nullptr;
}

GLViewImpl* GLViewImpl::createHeadless(const std::string& viewName, const Size& frameSize,
                                       float windowScale) {
    auto* v = new (std::nothrow) GLViewImpl();
    // The scale is taken as given, with no --scale or desktop check. The view has no window and
    // draws into an offscreen surface.
    if (v && v->initWithRect(viewName, Rect(Vec2::ZERO, frameSize), 1.0f, false, true, windowScale)) {
        v->autorelease();
        return v;
    }
    delete v;
    return nullptr;
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                              bool resizable, bool headless, float windowScale, const Size* windowPixels) {
    _viewName = viewName;
    _frameSize = rect.size;
    _designResolutionSize = rect.size;
    // A non-positive zoom or scale falls back to 1.
    _frameZoomFactor = frameZoomFactor > 0.0f ? frameZoomFactor : 1.0f;
    _windowScale = windowScale > 0.0f ? windowScale : 1.0f;
    _resizable = resizable;
    _headless = headless;
    // Pixel size is the frame size times zoom times scale, rounded. Example: 1024x768 at zoom 1
    // and scale 2 gives 2048x1536. A saved window size replaces it.
    int pw = int(std::lround(rect.size.width * _frameZoomFactor * _windowScale));
    int ph = int(std::lround(rect.size.height * _frameZoomFactor * _windowScale));
    if (windowPixels) {
        pw = int(windowPixels->width);
        ph = int(windowPixels->height);
    }
    if (pw <= 0 || ph <= 0)
        return false;
    SDL_Window* window = nullptr;
    if (!headless) {
        if (!detail::ensureVideo())
            return false;
        // The plain framebuffer path (X shared memory) is the fast one
        // without a GPU; see docs/performance.md.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // These attributes are set before the window is created.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, g_contextAttrs.redBits);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g_contextAttrs.greenBits);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, g_contextAttrs.blueBits);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, g_contextAttrs.alphaBits);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, g_contextAttrs.depthBits);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, g_contextAttrs.stencilBits);
        Uint32 flags = SDL_WINDOW_SHOWN | (resizable ? SDL_WINDOW_RESIZABLE : 0);
        window =
            SDL_CreateWindow(viewName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pw, ph, flags);
        if (!window) {
            std::fprintf(stderr, "engine: cannot open the window: %s\n", SDL_GetError());
            return false;
        }
        if (resizable)
            SDL_SetWindowMinimumSize(window, 256, 192);
    }
    // Headless runs pass no window, so the context draws offscreen at pw by ph.
    _render.reset(detail::makeRenderContext(window, pw, ph));
    if (!_render->renderer)
        return false;
    // Recorded so that windowSizeChanged stores only sizes that differ from the opening one.
    _windowedWidth = pw;
    _windowedHeight = ph;
    updateDesignResolution();
    // A saved fullscreen choice is restored only for resizable windows, after the mapping is set.
    // setFullscreen then recomputes the mapping for the new output size.
    if (resizable && UserDefault::getInstance()->getBoolForKey("fullscreen", false))
        setFullscreen(true);
    return true;
}

}  // namespace cocos2d
