// The settings store: kept between runs, written in one step, a broken file set aside.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "EngineFixture.h"

using namespace cocos2d;
using enginetest::EngineTest;

namespace {

// Each test points UserDefault at a path under the fixture's assets_ folder and checks both the
// store's values and the bytes written there.
class SettingsTest : public EngineTest {
protected:
    // Clearing the path leaves the shared store with no file, so a later test cannot read or
    // overwrite this test's file.
    void TearDown() override {
        UserDefault::setFilePath("");
        EngineTest::TearDown();
    }

    // Reads in binary so the exact bytes, including any "\r", are compared. A missing file reads
    // as an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SettingsTest, KeptInTheirFileForTheNextRun) {
    // The folders are made as the file is written.
    const std::string path = assets_ + "/config/cardhall/settings.ini";
    // None of the folders on this path exist yet.
    UserDefault::setFilePath(path);
    UserDefault* store = UserDefault::getInstance();
    // An absent key returns the caller's default: false here, and 7 below.
    EXPECT_FALSE(store->getBoolForKey("mute", false));
    EXPECT_EQ(store->getIntegerForKey("window_width", 7), 7);
    store->setBoolForKey("mute", true);
    store->setIntegerForKey("window_width", 1600);
    store->setIntegerForKey("window_height", -3);
    ASSERT_TRUE(store->flush());
    // The file holds one key=value per line, with keys in name order and true written as 1. No
    // path + ".new" file is left after the write.
    EXPECT_EQ(read(path), "mute=1\nwindow_height=-3\nwindow_width=1600\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    // A new run reads them back.
    UserDefault::setFilePath(path);
    // Setting the same path again reloads the file, as a new run would.
    EXPECT_TRUE(store->getBoolForKey("mute", false));
    EXPECT_EQ(store->getIntegerForKey("window_width", 0), 1600);
    EXPECT_EQ(store->getIntegerForKey("window_height", 0), -3);
    // Nothing changed, nothing written.
    std::filesystem::remove(path);
    // The reload left nothing changed, so flush succeeds without writing, and the deleted file is
    // not recreated.
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SettingsTest, ABrokenFileIsReportedOnceAndNotUsed) {
    // Each text is broken in one way: a line without '=', a word value, an empty key, trailing
    // characters after the number, a capitalised key, a number too large for an int, and an empty
    // value.
    const char* broken[] = {
        "mute=1\nnonsense\n", "mute=yes\n",         "=1\nmute=1\n", "mute=1x\n",
        "Mute=1\n",           "mute=99999999999\n", "mute=\n",
    };
    int n = 0;
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // n gives every case its own file, so each case starts from a file that has not been
        // loaded before.
        const std::string path = assets_ + "/broken" + std::to_string(n++) + ".ini";
        std::ofstream(path, std::ios::binary) << text;
        ::testing::internal::CaptureStderr();
        UserDefault::setFilePath(path);
        EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("mute", false));
        UserDefault::setFilePath(path);  // read again: not reported again
        EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("mute", false));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(path), std::string::npos) << said;
        // find equal to rfind means the path appears exactly once in stderr, even though the file
        // was loaded twice.
        EXPECT_EQ(said.find(path), said.rfind(path)) << said;
        // The next change replaces it with a good file.
        UserDefault::getInstance()->setBoolForKey("fullscreen", true);
        ASSERT_TRUE(UserDefault::getInstance()->flush());
        // Only the new key is written. mute from the broken file is not carried over because none
        // of that file's values were used.
        EXPECT_EQ(read(path), "fullscreen=1\n");
    }
    // Blank lines and Windows line ends are fine.
    const std::string good = assets_ + "/good.ini";
    // The file starts with a CRLF blank line, uses CRLF line ends and ends with an empty line.
    std::ofstream(good, std::ios::binary) << "\r\nmute=1\r\n\n";
    UserDefault::setFilePath(good);
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("mute", false));
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenLeavesTheValuesForTheRun) {
    // A plain file sits where a folder is needed, so nothing can be created under it.
    std::ofstream(assets_ + "/plain") << "a file, not a folder";
    const std::string path = assets_ + "/plain/settings.ini";
    ::testing::internal::CaptureStderr();
    UserDefault::setFilePath(path);
    UserDefault::getInstance()->setBoolForKey("mute", true);
    // flush reports the failure on stderr and returns false, but the value stays in memory for the
    // rest of the run.
    EXPECT_FALSE(UserDefault::getInstance()->flush());
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write the settings"), std::string::npos) << said;
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("mute", false));

    // Without a file the settings last for the run and flushing succeeds.
    UserDefault::setFilePath("");
    // With an empty path, values are kept only in memory.
    UserDefault::getInstance()->setBoolForKey("mute", true);
    EXPECT_TRUE(UserDefault::getInstance()->flush());
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("mute", false));
}

}  // namespace
