/*
 * Starts the client. Configuration is loaded first (shipped, then the player's own keys), then a
 * window is made if the engine has none, with a fixed design resolution and a content scale. The
 * one server connection is opened next; on failure the launch ends after a box. Only then are
 * sprite frames and sounds loaded and the first scene run with the hall layer. Animation stops in
 * the background and resumes in the foreground.
 */
#include "app/AppDelegate.h"

#include <algorithm>

#include "app/UserConfig.h"
#include "net/MessageQueue.h"
#include "protocol/Protocol.h"

#include "app/SpriteFrames.h"
#include "scenes/DeskSounds.h"
#include "scenes/HallScene.h"

USING_NS_CC;

// All four sizes are equal, so any frame gets a content scale of 1.
static cocos2d::Size designResolutionSize = cocos2d::Size(1024, 768);
static cocos2d::Size smallResolutionSize = cocos2d::Size(1024, 768);
static cocos2d::Size mediumResolutionSize = cocos2d::Size(1024, 768);
static cocos2d::Size largeResolutionSize = cocos2d::Size(1024, 768);

namespace {

Layer* createFirstLayer() {
    return CHallScene::create();
}

}  // namespace

float contentScaleFactorFor(const Size& frame, const Size& design, const Size& small, const Size& medium,
                            const Size& large) {
    // Picks the size tier from the frame's height, then the smaller of the two axis ratios.
    // Example: height 900 > 768 picks large, giving min(1024/1024, 768/768) = 1.
    const Size& chosen = frame.height > medium.height ? large : frame.height > small.height ? medium : small;
    return std::min(chosen.width / design.width, chosen.height / design.height);
}

AppDelegate::AppDelegate() {}

AppDelegate::~AppDelegate() {}

void AppDelegate::initGLContextAttrs() {
    // red, green, blue, alpha, depth, stencil
    GLContextAttrs glContextAttrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(glContextAttrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // First: the connection below reads "host" from it.
    Configuration::getInstance()->loadConfigFile("config/strings.plist");
    // The player's own keys replace the shipped ones.
    loadUserConfig();

    auto director = Director::getInstance();
    auto glview = director->getOpenGLView();
    if (!glview) {
        const std::string title = Configuration::getInstance()->getValue("title").asString();
        // Resizable like other games' windows: the picture keeps the design's shape in any size.
        glview = GLViewImpl::createWithRect(
            title, Rect(0, 0, mediumResolutionSize.width, mediumResolutionSize.height), 1.0f, true);
        if (!glview) {
            return false;  // no window could be made (no display)
        }
        glview->setIcon("icon.png");
        director->setOpenGLView(glview);
    }

    director->setAnimationInterval(1.0f / 60);
    // NO_BORDER fills the window and crops the overflow, so the design's shape is kept.
    glview->setDesignResolutionSize(designResolutionSize.width, designResolutionSize.height,
                                    ResolutionPolicy::NO_BORDER);
    director->setContentScaleFactor(contentScaleFactorFor(glview->getFrameSize(), designResolutionSize,
                                                          smallResolutionSize, mediumResolutionSize,
                                                          largeResolutionSize));

    // The one connection attempt of the run.
    if (!CMessageQueue::getInstance()->connectServer()) {
        MessageBox("连接服务器失败！请检查网络是否正常。", "错误");
        return false;
    }

    // Loaded only after a connection, so a failed start loads nothing.
    loadSpriteFrames();
    preloadDeskSounds();

    auto scene = Scene::create();
    // When no layer is made, the scene runs empty.
    if (Layer* first = createFirstLayer()) {
        scene->addChild(first);
    }
    director->runWithScene(scene);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}
