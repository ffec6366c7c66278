// Frame cost of a full desk's worth of nodes through the engine, against a
// bare SDL2 loop that draws the same pictures at the same places (the floor).
//
//   engine-render-bench [--window] [--frames N] [--repeat N]   (all options: --help)
//
// The picture is the one a full desk draws: the full-window background, 54
// cards in a hand and four played rows of 8, each card with two corner marks
// (suit and number) shrunk to 0.4, name and score labels, and one label whose
// text changes every frame. The bare loop shrinks the corner marks once when
// it loads them, as a hand-written program would.
//
// Each case runs in its own child process so that its peak RSS is its own.
// Headless is the default; --window opens a real window (run it under
// xvfb-run -a on a machine without a display).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cocos2d.h"
#include "engine_testing.h"
#include "options/OptionValues.h"

USING_NS_CC;

namespace {

// Both loops draw 54 + 4 * 8 = 86 cards; kCards counts them.
constexpr int kHandCards = 54;
constexpr int kRows = 4;
constexpr int kRowCards = 8;
constexpr int kCards = kHandCards + kRows * kRowCards;
constexpr int kLabels = 16;
// Size of one card face in poker_surface.png; each face is cut at an x from kFaceX.
constexpr int kCardW = 98, kCardH = 138;
constexpr int kFlowerW = 44, kFlowerH = 42;
// Number marks are square cells, 13 per row of poker_num.png, with row 0 or 1 chosen by `red`.
constexpr int kNumberCell = 39;
// The engine scales marks by this factor at draw time. The bare loop truncates the scaled sizes to
// whole pixels: 39 becomes 15, 44 becomes 17 and 42 becomes 16.
constexpr float kCornerScale = 0.4f;
// The engine resolves this path under its assets directory; the bare loop prefixes g_assets and a
// slash.
const char* kFont = "fonts/arial.ttf";

// CPU time of the whole process, so work on every thread the engine starts is counted.
double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Where things go, in window pixels (top left origin), the same for both
// loops. Card i shows face (i % 4) of the sheet, suit (i % 4) and number
// (i % 13) of colour (i % 2).
struct Card {
    SDL_Point at;  // top left
    int face, suit, number, red;
};

// Both loops build this same Layout, so they place things identically. The hand fans 54 cards 15
// px apart from x 80, so the last card starts at 80 + 53 * 15 = 875. Row cards are 20 px apart.
struct Layout {
    std::vector<Card> cards;
    std::vector<SDL_Point> labels;  // centres
    std::vector<std::string> texts;
    Layout() {
        for (int i = 0; i < kHandCards; ++i)
            cards.push_back({{80 + i * 15, 600}, i % 4, i % 4, i % 13, i % 2});
        const SDL_Point rows[kRows] = {{330, 430}, {640, 250}, {330, 90}, {40, 250}};
        for (int r = 0; r < kRows; ++r)
            for (int i = 0; i < kRowCards; ++i) {
                int n = kHandCards + r * kRowCards + i;
                cards.push_back({{rows[r].x + i * 20, rows[r].y}, n % 4, n % 4, n % 13, n % 2});
            }
        for (int j = 0; j < kLabels; ++j) {
            // A 4 by 4 grid of label centres, 250 px across and 160 px down: label 5 sits at (320,
            // 190).
            labels.push_back({70 + (j % 4) * 250, 30 + (j / 4) * 160});
            // Labels 0, 3, 6, 9, 12 and 15 carry CJK text, which the bare loop draws with its CJK
            // font. The others show j * 13.
            texts.push_back(j % 3 == 0 ? "玩家" + std::to_string(j) : std::to_string(j * 13));
        }
    }
};

// Left edges of the four faces in poker_surface.png, shared by both loops so they cut the same
// regions.
const int kFaceX[4] = {0, 99, 197, 295};

// Corner marks: top left offsets inside the card.
constexpr int kNumberAtX = 4, kNumberAtY = 4;
constexpr int kSuitAtX = 4, kSuitAtY = 22;

// The build's assets folder by default; --assets replaces it, and the parent passes it on to every
// child.
std::string g_assets = CARDHALL_BENCH_ASSETS;

// Even frames give "86" and odd frames "85", so label 1's text differs from one frame to the next
// and must be laid out again every frame.
std::string changingText(int frame) {
    return frame % 2 ? "85" : "86";
}

// ---- the engine ----

class DeskLayer : public Layer {
public:
    CREATE_FUNC(DeskLayer);
    // Registers the sheet regions as named frames in the shared SpriteFrameCache, then builds the
    // background, cards and labels from those names.
    bool init() override {
        Layer::init();
        Layout layout;
        auto* frames = SpriteFrameCache::getInstance();
        for (int i = 0; i < 4; ++i) {
            frames->addSpriteFrame(
                SpriteFrame::create("poker_surface.png", Rect(float(kFaceX[i]), 0, kCardW, kCardH)),
                "bench_face" + std::to_string(i));
            frames->addSpriteFrame(
                SpriteFrame::create("poker_flower.png", Rect(float(i * kFlowerW), 0, kFlowerW, kFlowerH)),
                "bench_suit" + std::to_string(i));
        }
        // Names run from bench_num0 to bench_num25 as red * 13 + n, the same index the bare loop
        // uses for its marks array.
        for (int red = 0; red < 2; ++red)
            for (int n = 0; n < 13; ++n)
                frames->addSpriteFrame(SpriteFrame::create("poker_num.png", Rect(float(n * kNumberCell),
                                                                                 float(red * kNumberCell),
                                                                                 kNumberCell, kNumberCell)),
                                       "bench_num" + std::to_string(red * 13 + n));
        auto background = Sprite::create("bj.png");
        // The centre of the 1024x768 design area; z -1 keeps it behind the cards.
        background->setPosition(512, 384);
        addChild(background, -1);
        for (int i = 0; i < kCards; ++i) {
            const Card& c = layout.cards[i];
            auto s = Sprite::createWithSpriteFrameName("bench_face" + std::to_string(c.face));
            // Converts the layout's top-left, y-down position to a centre point with y up. The
            // card at (80, 600) lands at (129, 768 - 669) = (129, 99).
            s->setPosition(float(c.at.x + kCardW / 2), 768.0f - float(c.at.y + kCardH / 2));
            addCorner(s, "bench_num" + std::to_string(c.red * 13 + c.number), kNumberAtX, kNumberAtY,
                      kNumberCell, kNumberCell);
            addCorner(s, "bench_suit" + std::to_string(c.suit), kSuitAtX, kSuitAtY, kFlowerW, kFlowerH);
            // Z order follows layout order, so later cards overlap earlier ones, as in the bare
            // loop's drawing order.
            addChild(s, i);
            sprites.push_back(s);
        }
        for (int j = 0; j < kLabels; ++j) {
            auto l = Label::createWithTTF(layout.texts[j], kFont, 18);
            l->setPosition(float(layout.labels[j].x), 768.0f - float(layout.labels[j].y));
            // Odd labels are white and even ones red, matching the colour mod the bare loop
            // applies.
            l->setColor(j % 2 ? Color3B::WHITE : Color3B::RED);
            // 200 is above every card's z order (at most 85), so the labels draw on top.
            addChild(l, 200);
            labels.push_back(l);
        }
        return true;
    }
    // Places a scaled mark in the card's local space, which has its origin at the card's bottom
    // left, by turning a top-left offset into the centre of the shrunk mark. The number mark gets
    // x = 4 + 39 * 0.4 / 2 = 11.8 and y = 138 - (4 + 7.8) = 126.2.
    static void addCorner(Sprite* card, const std::string& frame, int x, int y, int w, int h) {
        auto corner = Sprite::createWithSpriteFrameName(frame);
        corner->setScale(kCornerScale);
        corner->setPosition(float(x) + w * kCornerScale / 2,
                            float(kCardH) - (float(y) + h * kCornerScale / 2));
        card->addChild(corner);
    }
    // Stored in layout order; runEngine moves sprites[0] and changes labels[1].
    std::vector<Sprite*> sprites;
    std::vector<Label*> labels;
};

GLView* makeView(bool window) {
    if (!window)
        return GLViewImpl::createHeadless("bench", Size(1024, 768));
    return GLViewImpl::createWithRect("bench", Rect(0, 0, 1024, 768));
}

// Draws every frame (one card moves by a pixel and one label changes, so
// that each frame really is drawn) and reports the CPU time per frame.
int runEngine(bool window, int frames) {
    // Must come before DeskLayer::create, whose init loads the images and font by relative name.
    FileUtils::getInstance()->setAssetsDirectory(g_assets);
    GLView* view = makeView(window);
    // A view that cannot be made gives status 1, which the parent reports as a failed case.
    if (!view)
        return 1;
    Director* d = Director::getInstance();
    d->setOpenGLView(view);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::NO_BORDER);
    auto scene = Scene::create();
    auto layer = DeskLayer::create();
    scene->addChild(layer);
    d->runWithScene(scene);
    // Ten untimed frames, matching the bare loop's ten warm-up frames.
    cocos2d::testing::step(10);  // textures made, caches warm
    // Counted from here, so `drawn` covers only the timed frames.
    auto drawnBefore = d->getDrawnFrames();
    double c0 = cpuSeconds();
    for (int f = 0; f < frames; ++f) {
        Sprite* s = layer->sprites[0];
        // Moving +1 then -1 brings the card back every two frames, so it never drifts while the
        // node still changes each frame.
        s->setPositionX(s->getPositionX() + (f % 2 ? -1.0f : 1.0f));
        layer->labels[1]->setString(changingText(f));
        // One frame per call, using the animation interval as the time step.
        d->mainLoop(d->getAnimationInterval());
    }
    double c1 = cpuSeconds();
    // The parent reads cpu_ms; `drawn` shows whether any timed frame went undrawn.
    std::printf("frames=%d drawn=%llu cpu_ms=%.4f\n", frames,
                (unsigned long long)(d->getDrawnFrames() - drawnBefore), (c1 - c0) * 1000.0 / frames);
    cocos2d::testing::shutdown();
    return 0;
}

// An idle desk under the real application loop, paced at 60 frames a second:
// the share of one core it costs.
class IdleLayer : public DeskLayer {
public:
    CREATE_FUNC(IdleLayer);
    // tick runs every 0.1 s and does nothing but count; frame runs once per frame and does the
    // measuring.
    bool init() override {
        DeskLayer::init();
        schedule(CC_SCHEDULE_SELECTOR(IdleLayer::tick), 0.1f);
        schedule(CC_SCHEDULE_SELECTOR(IdleLayer::frame));
        return true;
    }
    void tick(float) { ++ticks; }  // a poll with nothing to do
    void frame(float) {
        ++frames;
        // Frames before 30 are warm-up. The window then spans 180 frames, about 3 s at 60 fps. The
        // percentage is 100 * CPU / wall: 0.03 s of CPU over 3 s is 1 %.
        if (frames == 30) {
            c0 = cpuSeconds();
            w0 = wallSeconds();
            d0 = Director::getInstance()->getDrawnFrames();
        } else if (frames == 30 + 180) {
            double c = cpuSeconds() - c0, w = wallSeconds() - w0;
            std::printf("idle_cpu_percent=%.3f idle_frames=%d idle_drawn=%llu wall_s=%.2f\n", 100.0 * c / w,
                        180, (unsigned long long)(Director::getInstance()->getDrawnFrames() - d0), w);
            // Ending the director lets app.run in runIdle return, so the child exits.
            Director::getInstance()->end();
        }
    }
    int ticks = 0, frames = 0;
    double c0 = 0, w0 = 0;
    unsigned long long d0 = 0;
};

class IdleApp : public Application {
public:
    IdleApp() = default;
    // Runs under the real application loop, so frames are paced by the 1/60 s animation interval
    // rather than driven by hand as in runEngine.
    bool applicationDidFinishLaunching() override {
        Director* d = Director::getInstance();
        d->setOpenGLView(GLViewImpl::createWithRect("bench", Rect(0, 0, 1024, 768)));
        if (!d->getOpenGLView())
            return false;
        d->setAnimationInterval(1.0f / 60.0f);
        d->getOpenGLView()->setDesignResolutionSize(1024, 768, ResolutionPolicy::NO_BORDER);
        auto scene = Scene::create();
        scene->addChild(IdleLayer::create());
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

int runIdle(bool window) {
    // Must be set before app.run, which creates the view in applicationDidFinishLaunching.
    runOptions().headless = !window;
    runOptions().assetsDir = g_assets;
    IdleApp app;
    return app.run();
}

// ---- the bare SDL2 loop ----

// One corner mark shrunk once, at load.
SDL_Texture* shrunk(SDL_Renderer* r, SDL_Surface* sheet, const SDL_Rect& region, int& w, int& h) {
    w = int(region.w * kCornerScale);
    h = int(region.h * kCornerScale);
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, sheet->format->format);
    SDL_Rect whole{0, 0, w, h};
    SDL_SoftStretchLinear(sheet, &region, small, &whole);
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, small);
    SDL_FreeSurface(small);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

int runBare(bool window, int frames) {
    SDL_Window* win = nullptr;
    SDL_Surface* target = nullptr;
    SDL_Renderer* r = nullptr;
    if (window) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return 1;
        // Only the exact value "accelerated" picks the accelerated renderer; anything else, or
        // nothing, picks the software one.
        const char* choice = SDL_getenv("CARDHALL_RENDERER");
        bool accelerated = choice && std::string(choice) == "accelerated";
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        win = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1024, 768,
                               SDL_WINDOW_SHOWN);
        r = SDL_CreateRenderer(win, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    } else {
        // Headless draws into a 1024x768 ARGB8888 surface through a software renderer, with no
        // window and no SDL_Init.
        target = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_ARGB8888);
        r = SDL_CreateSoftwareRenderer(target);
    }
    if (!r)
        return 1;
    TTF_Init();
    Layout layout;
    SDL_Surface* bg = IMG_Load((g_assets + "/bj.png").c_str());
    SDL_Surface* s = IMG_Load((g_assets + "/poker_surface.png").c_str());
    SDL_Surface* flowers = IMG_Load((g_assets + "/poker_flower.png").c_str());
    SDL_Surface* numbers = IMG_Load((g_assets + "/poker_num.png").c_str());
    if (!bg || !s || !flowers || !numbers)
        return 1;
    SDL_Texture* background = SDL_CreateTextureFromSurface(r, bg);
    SDL_FreeSurface(bg);
    SDL_Texture* cards = SDL_CreateTextureFromSurface(r, s);
    SDL_FreeSurface(s);
    SDL_SetTextureBlendMode(cards, SDL_BLENDMODE_BLEND);
    SDL_Texture* suits[4];
    // Indexed by red * 13 + number, the same order as the engine's bench_num frames.
    SDL_Texture* marks[26];
    int suitW = 0, suitH = 0, markW = 0, markH = 0;
    for (int i = 0; i < 4; ++i)
        suits[i] = shrunk(r, flowers, SDL_Rect{i * kFlowerW, 0, kFlowerW, kFlowerH}, suitW, suitH);
    for (int red = 0; red < 2; ++red)
        for (int n = 0; n < 13; ++n)
            marks[red * 13 + n] =
                shrunk(r, numbers, SDL_Rect{n * kNumberCell, red * kNumberCell, kNumberCell, kNumberCell},
                       markW, markH);
    SDL_FreeSurface(flowers);
    SDL_FreeSurface(numbers);
    TTF_Font* latin = TTF_OpenFont((g_assets + "/" + kFont).c_str(), 18);
    // Tries the assets folder first, then a system font path.
    TTF_Font* cjk = TTF_OpenFont((g_assets + "/fonts/wqy-microhei.ttc").c_str(), 18);
    if (!cjk)
        cjk = TTF_OpenFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 18);
    std::vector<SDL_Texture*> texts(kLabels, nullptr);
    std::vector<SDL_Rect> textRects(kLabels);
    // Rebuilds label j's texture, destroying the old one, and centres its rectangle on the layout
    // point. A 30x20 text at (70, 30) gets the rectangle (55, 20, 30, 20).
    auto renderLabel = [&](int j, const std::string& text) {
        TTF_Font* f = j % 3 == 0 ? cjk : latin;
        // Rendered white so that the per-frame colour mod can tint it: red labels become (255, 0,
        // 0).
        SDL_Surface* t = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (texts[j])
            SDL_DestroyTexture(texts[j]);
        texts[j] = SDL_CreateTextureFromSurface(r, t);
        SDL_SetTextureBlendMode(texts[j], SDL_BLENDMODE_BLEND);
        textRects[j] = {layout.labels[j].x - t->w / 2, layout.labels[j].y - t->h / 2, t->w, t->h};
        SDL_FreeSurface(t);
    };
    for (int j = 0; j < kLabels; ++j)
        renderLabel(j, layout.texts[j]);
    int frameNo = 0;
    // Each frame re-renders label 1, as the engine's setString does, then draws in the engine's z
    // order: background, then cards each with their two marks, then labels. Events are polled only
    // when a window exists.
    auto frame = [&] {
        SDL_Event e;
        while (win && SDL_PollEvent(&e)) {
        }
        renderLabel(1, changingText(frameNo++));
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, background, nullptr, nullptr);
        for (int i = 0; i < kCards; ++i) {
            const Card& c = layout.cards[i];
            SDL_Rect src{kFaceX[c.face], 0, kCardW, kCardH};
            // No y flip is needed, since SDL and the layout both put the origin at the top left.
            SDL_Rect dst{c.at.x, c.at.y, kCardW, kCardH};
            SDL_RenderCopy(r, cards, &src, &dst);
            SDL_Rect mark{c.at.x + kNumberAtX, c.at.y + kNumberAtY, markW, markH};
            SDL_RenderCopy(r, marks[c.red * 13 + c.number], nullptr, &mark);
            SDL_Rect suit{c.at.x + kSuitAtX, c.at.y + kSuitAtY, suitW, suitH};
            SDL_RenderCopy(r, suits[c.suit], nullptr, &suit);
        }
        for (int j = 0; j < kLabels; ++j) {
            SDL_SetTextureColorMod(texts[j], 255, j % 2 ? 255 : 0, j % 2 ? 255 : 0);
            SDL_RenderCopy(r, texts[j], nullptr, &textRects[j]);
        }
        SDL_RenderPresent(r);
    };
    // Ten untimed warm-up frames, as runEngine gets from its step(10).
    for (int i = 0; i < 10; ++i)
        frame();
    double c0 = cpuSeconds();
    for (int f = 0; f < frames; ++f)
        frame();
    double c1 = cpuSeconds();
    // Every call presents, so the drawn count equals frames.
    std::printf("frames=%d drawn=%d cpu_ms=%.4f\n", frames, frames, (c1 - c0) * 1000.0 / frames);
    for (SDL_Texture* t : texts)
        SDL_DestroyTexture(t);
    for (SDL_Texture* t : suits)
        SDL_DestroyTexture(t);
    for (SDL_Texture* t : marks)
        SDL_DestroyTexture(t);
    SDL_DestroyTexture(cards);
    SDL_DestroyTexture(background);
    SDL_DestroyRenderer(r);
    if (target)
        SDL_FreeSurface(target);
    if (win)
        SDL_DestroyWindow(win);
    return 0;
}

// ---- the parent: one child per case ----

struct Result {
    // The child's stdout; status stays -1 if the pipe failed or the child did not exit normally.
    std::string out;
    double maxRssMiB = 0;
    int status = -1;
};

// Forks and re-executes this same program through /proc/self/exe, with the child's stdout sent
// into a pipe; exit code 127 means exec failed. The parent reads the pipe to the end before wait4,
// so a child with a lot of output cannot block on a full pipe. wait4 then gives this child's own
// resource use.
Result runChild(const std::vector<std::string>& args) {
    Result res;
    int fds[2];
    if (pipe(fds) != 0)
        return res;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // The parent must close its own write end, or the read below would never see end of file.
    close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        res.out.append(buf, std::size_t(n));
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    res.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // ru_maxrss is in kilobytes on Linux: 51200 gives 50.0 MiB.
    res.maxRssMiB = double(ru.ru_maxrss) / 1024.0;
    return res;
}

// Parses the number after the first "name=". "frames=300 drawn=300 cpu_ms=1.2345" with "cpu_ms"
// gives 1.2345; a missing name gives -1.
double field(const std::string& out, const std::string& name) {
    auto p = out.find(name + "=");
    return p == std::string::npos ? -1.0 : std::atof(out.c_str() + p + name.size() + 1);
}

}  // namespace

int main(int argc, char** argv) {
    bool window = false;
    int frames = 300;
    int repeats = 3;
    std::string childCase;
    cmdline::OptionTable table;
    const cmdline::Option options[] = {
        cmdline::flag("--window",
                      "open a real window (under xvfb-run -a without a display); default headless", window),
        cmdline::count("--frames", "N", "frames per case (300)", 1, 1000000, frames),
        cmdline::count("--repeat", "N", "runs of the floor and the engine; the figures are medians (3)", 1,
                       1000, repeats),
        cmdline::text("--assets", "DIR", "the assets folder (the build's)", g_assets),
        cmdline::valued("--case", "CASE",
                        "run one case in this process: engine, bare or idle (the\nbenchmark "
                        "runs each case in a child of its own this way)",
                        [&childCase](const std::string& v) {
                            // childCase is stored even for a bad value; the false return makes the
                            // parser reject it.
                            childCase = v;
                            return v == "engine" || v == "bare" || v == "idle";
                        }),
    };
    for (const cmdline::Option& option : options)
        table.add(option);
    int status = 0;
    if (!table.parseOrExit(argc, argv, status))
        return status;
    // A child process runs only its one case and returns its status; without --case the program
    // acts as the parent below.
    if (childCase == "engine")
        return runEngine(window, frames);
    if (childCase == "bare")
        return runBare(window, frames);
    if (childCase == "idle")
        return runIdle(window);

    const char* renderer = SDL_getenv("CARDHALL_RENDERER");
    std::printf(
        "mode: %s, renderer: %s, background + %d cards 98x138 with %d corner marks at 0.4 + %d labels, "
        "%d frames per case\n",
        window ? "window" : "headless", window ? (renderer ? renderer : "software") : "software", kCards,
        2 * kCards, kLabels, frames);
    // Every child gets the same frames, assets folder and window mode as the parent. --repeat is
    // not passed on.
    std::vector<std::string> base{argv[0], "--frames", std::to_string(frames), "--assets", g_assets};
    if (window)
        base.push_back("--window");
    auto with = [&](const char* c) {
        auto v = base;
        v.push_back("--case");
        v.push_back(c);
        return v;
    };
    // The machine may be shared: the floor and the engine run by turns,
    // and each figure is the median of its runs.
    std::vector<double> bareMs, engineMs;
    double bareRss = 0, engineRss = 0;
    // Each repeat runs the floor and then the engine; the first failure ends the run with status
    // 1.
    for (int i = 0; i < repeats; ++i) {
        Result bare = runChild(with("bare"));
        Result engine = runChild(with("engine"));
        if (bare.status != 0 || engine.status != 0) {
            std::fprintf(stderr, "a case failed: bare %d, engine %d\n", bare.status, engine.status);
            return 1;
        }
        bareMs.push_back(field(bare.out, "cpu_ms"));
        engineMs.push_back(field(engine.out, "cpu_ms"));
        // Peak RSS is the largest over all runs, not the median.
        bareRss = std::max(bareRss, bare.maxRssMiB);
        engineRss = std::max(engineRss, engine.maxRssMiB);
    }
    // The idle case runs once, outside the repeats.
    Result idle = runChild(with("idle"));
    if (idle.status != 0) {
        std::fprintf(stderr, "a case failed: idle %d\n", idle.status);
        return 1;
    }
    // Sorts a copy, so bareMs and engineMs keep run order for the per-run print. An even count
    // takes the upper middle: with 4 runs, the third smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    double b = median(bareMs), e = median(engineMs);
    std::printf("%-28s %10s %12s   (median of %d runs; runs:", "case", "CPU ms/frame", "peak RSS MiB",
                repeats);
    for (int i = 0; i < repeats; ++i)
        std::printf(" %.2f/%.2f", bareMs[i], engineMs[i]);
    std::printf(")\n");
    std::printf("%-28s %10.3f %12.1f\n", "bare SDL2 loop (floor)", b, bareRss);
    std::printf("%-28s %10.3f %12.1f\n", "engine, every frame drawn", e, engineRss);
    std::printf("ratio engine / floor: %.3f (goal <= 1.2)\n", e / b);
    std::printf("RSS engine - floor: %.1f MiB (goal <= 20)\n", engineRss - bareRss);
    std::printf("idle desk at 60 fps: %.2f %% of a core, %d of %d frames drawn (goal < 2 %%)\n",
                field(idle.out, "idle_cpu_percent"), int(field(idle.out, "idle_drawn")),
                int(field(idle.out, "idle_frames")));
    return 0;
}
