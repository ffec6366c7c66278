// The help page on F1: over the hall and over the desk, it takes the keys and clicks while open, the
// screen underneath goes on, and closing it leaves the picture exactly as it was.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "SceneFixture.h"
#include "scenes/HelpPage.h"

using namespace scenetest;

namespace {

// The current frame as PNG bytes.
std::string picture() {
    const std::string path = "/tmp/cardhall_help_test." + std::to_string(getpid()) + ".png";
    EXPECT_TRUE(cct::saveScreenshot(path));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
}

class HelpPageTest : public SceneTest {
protected:
    // Each test's hall sends its query at its first tick.
    void SetUp() override {
        SceneTest::SetUp();
        s_hallTickCount = 1;
    }

    // The countdown shown at the desk (the one running), or "" when none is.
    static std::string countdown(CDeskScene* desk) {
        for (const auto& seat : desk->seats()) {
            if (seat->countdownLabel != nullptr && seat->countdownLabel->isVisible()) {
                return seat->countdownLabel->getString();
            }
        }
        return "";
    }
};

TEST_F(HelpPageTest, F1OpensThePageAndF1OrEscapeLeavesTheScreenAsItWas) {
    for (bool atDesk : {false, true}) {
        for (Key closing : {Key::KEY_F1, Key::KEY_ESCAPE}) {
            SCOPED_TRACE(std::string(atDesk ? "desk" : "hall") +
                         (closing == Key::KEY_F1 ? ", F1" : ", Escape"));
            cocos2d::Node* screen = atDesk ? static_cast<cocos2d::Node*>(openDesk(3, 1)) : openHall();
            ASSERT_NE(screen, nullptr);
            const std::string before = picture();
            cct::keyPress(Key::KEY_F1);
            cct::step(1);
            ASSERT_NE(CHelpPage::openOn(screen), nullptr);
            EXPECT_NE(picture(), before) << "the page is not drawn";
            cct::keyPress(closing);
            cct::step(1);
            EXPECT_EQ(CHelpPage::openOn(screen), nullptr);
            EXPECT_EQ(picture(), before) << "the screen is not as it was";
        }
    }
    expectNoMoreRequests();
}

TEST_F(HelpPageTest, WhileOpenTheKeysAndClicksGoToThePage) {
    CHallScene* hall = openHall();
    ASSERT_NE(hall, nullptr);
    cct::keyPress(Key::KEY_F1);
    for (Key key : {Key::KEY_ENTER, Key::KEY_SPACE, Key::KEY_M, Key::KEY_F1}) {
        // F1 last: it closes the page again, so open it anew for the click.
        cct::keyPress(key);
    }
    EXPECT_EQ(CHelpPage::openOn(hall), nullptr);
    cct::keyPress(Key::KEY_F1);
    cct::click(Vec2(512, 384));  // the quick-join button lies under the page
    cct::step(1);
    expectNoMoreRequests();
    EXPECT_TRUE(hall->addButton()->isEnabled());
    cct::keyPress(Key::KEY_ESCAPE);
    cct::keyPress(Key::KEY_ENTER);  // the hall's own again
    EXPECT_EQ(nextRequest(), R"({"opt":"add"})");

    // At the desk, Escape closes the page and does not leave the desk.
    CDeskScene* desk = openDesk(3, 1);
    cct::keyPress(Key::KEY_F1);
    cct::keyPress(Key::KEY_ESCAPE);
    cct::step(1);
    EXPECT_EQ(runningLayer<CDeskScene>(), desk);
    EXPECT_EQ(CHelpPage::openOn(desk), nullptr);
    expectNoMoreRequests();
}

TEST_F(HelpPageTest, TheDeskGoesOnUnderThePage) {
    CDeskScene* desk = readyAtOwnTurn("8,12,13", "4");
    cct::keyPress(Key::KEY_F1);
    ASSERT_NE(CHelpPage::openOn(desk), nullptr);
    const std::string shown = countdown(desk);
    ASSERT_FALSE(shown.empty());
    cct::stepSeconds(2.0f);
    EXPECT_NE(countdown(desk), shown) << "the countdown stopped under the page";
    // The server's messages are still taken: the own seat passes (as the server reports), seat 2 is on.
    queue()->pushMessage(gameMsg({1, "", "3", 2, 0, 5}));
    cct::step(kFramesPerTick);
    EXPECT_EQ(desk->turnSite(), 2);
    EXPECT_NE(CHelpPage::openOn(desk), nullptr);
}

}  // namespace
