// The application object and the main loop.
#include <SDL_image.h>

#include <cstdio>

#include "Internal.h"

namespace cocos2d {

Application* Application::s_sharedApplication = nullptr;

Application::Application() {
    // The shared instance is whichever Application was constructed last; the destructor clears it
    // only while it still points at the object being destroyed, so destroying an older object
    // leaves a newer one registered.
    s_sharedApplication = this;
}

Application::~Application() {
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

Application* Application::getInstance() {
    return s_sharedApplication;
}

void Application::setAnimationInterval(float interval) {
    Director::getInstance()->setAnimationInterval(interval);
}

LanguageType Application::getCurrentLanguage() {
    const char* code = getCurrentLanguageCode();
    // Any code but "zh" counts as English.
    return std::string(code) == "zh" ? LanguageType::CHINESE : LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    // Only the first two characters of LANG are checked: "zh_CN.UTF-8" gives "zh", while an unset
    // LANG or any other value gives "en".
    const char* lang = SDL_getenv("LANG");
    if (lang && lang[0] == 'z' && lang[1] == 'h')
        return "zh";
    return "en";
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
#ifdef _WIN32
    return Platform::OS_WINDOWS;
#else
    return Platform::OS_LINUX;
#endif
}

std::string Application::getVersion() {
    return std::string();
}

bool Application::openURL(const std::string&) {
    return false;
}

namespace detail {

namespace {
// Because of this flag, several minimise events in a row send one background notification, and
// only a restore after a minimise sends the foreground one.
bool g_minimised = false;
// A touch begins only with a left press inside the window, so moves and a release without a press
// seen here are dropped.
bool g_mouseDown = false;

// When the current frame began and when the next one is due.
struct FrameClock {
    // While not started, runFrame takes one animation interval as the frame's dt; last and next
    // are times in seconds from secondsNow.
    bool started = false;
    double last = 0;
    double next = 0;
};
FrameClock g_clock;

// Reads the window's events: close, minimise and restore, exposure, and input, which goes to the
// message box while one is shown and to the scene otherwise.
void pumpWindowEvents() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    RenderContext* ctx = view ? view->getRenderContext() : nullptr;
    // A headless view has no window and nothing to poll, so the function returns without reading
    // any events.
    if (!ctx || !ctx->window)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                view->setWindowShouldClose(true);
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        view->setWindowShouldClose(true);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!g_minimised) {
                            g_minimised = true;
                            if (Application* app = Application::getInstance())
                                app->applicationDidEnterBackground();
                        }
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        if (g_minimised) {
                            g_minimised = false;
                            if (Application* app = Application::getInstance())
                                app->applicationWillEnterForeground();
                        }
                        markSceneDirty();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // The letterbox mapping is recomputed first, so the pixelToDesign calls of
                        // later events in this same poll loop use the new size.
                        view->windowSizeChanged();
                        markSceneDirty();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        markSceneDirty();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                // A key held down repeats: only its first press acts. F11 belongs to the window,
                // whatever the game shows.
                if (e.key.repeat)
                    break;
                // A non-resizable window passes F11 to the game like any other key.
                if (e.key.keysym.sym == SDLK_F11 && view->isResizable())
                    view->setFullscreen(!view->isFullscreen());
                else
                    deliverKeyPress(keyCodeFromSdl(e.key.keysym.sym));
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    g_mouseDown = true;
                    deliverTouch(EventTouch::EventCode::BEGAN,
                                 ctx->pixelToDesign(float(e.button.x), float(e.button.y)));
                }
                break;
            case SDL_MOUSEMOTION:
                // Moves go out only between a left press and its release, and only while SDL
                // reports the left button held.
                if (g_mouseDown && (e.motion.state & SDL_BUTTON_LMASK))
                    deliverTouch(EventTouch::EventCode::MOVED,
                                 ctx->pixelToDesign(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && g_mouseDown) {
                    g_mouseDown = false;
                    deliverTouch(EventTouch::EventCode::ENDED,
                                 ctx->pixelToDesign(float(e.button.x), float(e.button.y)));
                }
                break;
            default:
                break;
        }
    }
}
}  // namespace

void deliverTouch(EventTouch::EventCode code, const Vec2& location) {
    // When the message box takes the touch, the scene's dispatcher never sees it.
    if (messageBoxTakesTouch(code, location))
        return;
    Director::getInstance()->getEventDispatcher()->dispatchTouch(code, location);
}

void deliverKeyPress(EventKeyboard::KeyCode code) {
    if (messageBoxTakesKey(code))
        return;
    Director::getInstance()->getEventDispatcher()->dispatchKeyPress(code);
}

void restartFrameClock() {
    // With the clock reset, the next runFrame starts timing afresh instead of measuring from a
    // frame of an earlier run.
    g_clock = FrameClock();
}

bool runFrame() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    // An end request or a close seen earlier stops the loop before any events are polled.
    if (!view || director->isEndRequested() || view->windowShouldClose())
        return false;
    pumpWindowEvents();
    // A close arriving in this poll stops the loop before the frame runs.
    if (view->windowShouldClose())
        return false;
    double now = secondsNow();
    float interval = director->getAnimationInterval();
    // The first frame ticks by one interval, e.g. 1/60 s (about 0.0167).
    float dt = g_clock.started ? float(now - g_clock.last) : interval;
    if (!g_clock.started) {
        g_clock.started = true;
        g_clock.next = now;
    }
    g_clock.last = now;
    // dt is kept in 0 to 0.25 s: a 2-second pause ticks the game by 0.25 s only.
    if (dt < 0.0f)
        dt = 0.0f;
    if (dt > 0.25f)
        dt = 0.25f;  // after a stall (debugger, suspended machine)
    director->mainLoop(dt);
    // Pace at the animation interval without catching up on lost frames.
    g_clock.next += interval;
    // With interval 1/60, a frame done 5 ms early sleeps 5 ms. A frame up to one interval late
    // does not sleep, and the schedule stays as it is. Once more than one interval late (say 30
    // ms), next restarts from now, so no burst of quick frames follows.
    double wait = g_clock.next - secondsNow();
    if (wait > 0)
        SDL_Delay(Uint32(wait * 1000.0));
    else if (wait < -interval)
        g_clock.next = secondsNow();
    return true;
}

bool savePng(RenderContext& ctx, const std::string& file) {
    // The surface is freed below whether or not the save succeeds.
    SDL_Surface* s = ctx.readPixels();
    if (!s) {
        std::fprintf(stderr, "engine: cannot read the frame: %s\n", SDL_GetError());
        return false;
    }
    // IMG_SavePNG returns 0 on success.
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok)
        std::fprintf(stderr, "engine: cannot write %s: %s\n", file.c_str(), IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace detail

namespace {
// Closes SDL's video side (and the desktop bus it opened) once the window is gone.
void shutdownVideo() {
    detail::EngineState& s = detail::engineState();
    // The flag makes a second call do nothing; SDL_Quit also closes any other SDL subsystem still
    // open.
    if (s.videoInitialised) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        s.videoInitialised = false;
    }
}
}  // namespace

int Application::run() {
    // Order matters: options and assets are checked before any window exists, then the game
    // launches, the loop runs, settings are saved, the screenshot is taken and everything is torn
    // down. The status is 1 when the assets folder, the display, the launch, the default view or
    // the screenshot fails, and 0 otherwise.
    detail::setMainThread();
    detail::restartFrameClock();
    RunOptions& options = runOptions();
    // Headless mode is set before the display check below and before any view is created, so no
    // window is opened.
    if (options.headless)
        detail::engineState().headless = true;
    if (!options.assetsDir.empty())
        FileUtils::getInstance()->setAssetsDirectory(options.assetsDir);
    // Without its files the program can show nothing: say where it looked.
    std::string assetsProblem;
    if (!FileUtils::getInstance()->locateAssetsDirectory(assetsProblem)) {
        std::fprintf(stderr, "%s\n", assetsProblem.c_str());
        return 1;
    }
    // --mute silences this run; otherwise the sound is as the player left it.
    AudioEngine::getInstance()->setMuted(options.mute ||
                                         UserDefault::getInstance()->getBoolForKey("mute", false));
    // A window needs a display: say so at once.
    if (!detail::engineState().headless && !detail::ensureVideo())
        return 1;

    Director* director = Director::getInstance();
    initGLContextAttrs();
    if (!applicationDidFinishLaunching()) {
        director->purge();
        shutdownVideo();
        return 1;
    }
    // When applicationDidFinishLaunching set no view, a 1024x768 window is made.
    if (!director->getOpenGLView()) {
        GLView* view = GLViewImpl::createWithRect("", Rect(0, 0, 1024, 768));
        if (!view) {
            director->purge();
            shutdownVideo();
            return 1;
        }
        director->setOpenGLView(view);
    }

    int frames = 0;
    while (detail::runFrame()) {
        ++frames;
        // With --frames 3 the loop stops after three frames; 0 runs until runFrame returns false.
        if (options.frames > 0 && frames >= options.frames)
            break;
    }

    // flush writes only when a setting changed, e.g. the window size kept by windowSizeChanged.
    UserDefault::getInstance()->flush();
    int status = 0;
    if (!options.screenshotFile.empty()) {
        GLView* view = director->getOpenGLView();
        detail::RenderContext* ctx = view ? view->getRenderContext() : nullptr;
        if (ctx) {
            // One more frame is drawn so the picture shows the state after the last tick. A failed
            // save sets status 1 but cleanup still runs; without a render context nothing is saved
            // and the status stays 0.
            director->drawScene();
            if (!detail::savePng(*ctx, options.screenshotFile))
                status = 1;
        }
    }
    director->purge();
    shutdownVideo();
    return status;
}

}  // namespace cocos2d
