// The cardhall program as a process: its options, start-up without a server, the version check
// ending the run with status 0, --trace, where it finds its assets and the player's own settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "ChildProcess.h"
#include "ScriptedServer.h"
#include "options/ProgramVersion.h"

namespace {

using testsupport::ScriptedServer;
using Ms = std::chrono::milliseconds;
namespace fs = std::filesystem;

// A running cardhall with its standard output and error in one pipe; `environment` holds
// "NAME=value" changes to this process's environment.
class Program : public testsupport::ChildProcess {
public:
    // Passes `args` to `exe` with the `environment` changes; `exe` defaults to the built program
    // and is replaced only by the copied program in the installed-layout test.
    explicit Program(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                     const std::string& exe = CARDHALL_EXE)
        : ChildProcess(exe, args, environment) {}
    // Both helpers read the one pipe that carries standard output and error together, so "stderr"
    // here covers the program's whole output.
    const std::string& stderrText() const { return output(); }
    std::vector<std::string> stderrLines() const { return lines(); }
};

// The variable that names the folder of the player's own settings.
#ifdef _WIN32
const char kConfigHome[] = "APPDATA";
#else
// Used twice: as the variable set to point a run at a test folder, and as text that --help must
// mention.
const char kConfigHome[] = "XDG_CONFIG_HOME";
#endif

// Builds a windowless run against a local port with the test assets, `more` appended last:
// headless(4000, {"--frames", "600"}) gives --headless --assets <dir> --port 4000 --frames 600.
std::vector<std::string> headless(unsigned short port, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--headless", "--assets", CARDHALL_TEST_ASSETS, "--port",
                                  std::to_string(port)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Tests compare whole output lines against this, so the title, text and JSON layout must match
// exactly.
const char kConnectBoxLine[] =
    R"({"messagebox":{"title":"错误","text":"连接服务器失败！请检查网络是否正常。"}})";

// Every bad option case must end with status 2 and name the rejected option; --version and --help
// must end with status 0.
TEST(Program, OptionsAreCheckedAndDocumented) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* stderrHas;
    };
    const Case cases[] = {
        {{"--port"}, 2, "--port"},
        {{"--port", "0"}, 2, "--port"},
        {{"--port", "65536"}, 2, "--port"},
        {{"--port", "12x"}, 2, "--port"},
        {{"--bogus"}, 2, "--bogus"},
        {{"--scale", "0.75"}, 2, "--scale"},
        {{"--scale", "3.25"}, 2, "--scale"},
        {{"--scale", "1.1"}, 2, "--scale"},
        {{"--scale"}, 2, "--scale"},
        {{"--host"}, 2, "--host"},
        {{"--host", "1.2.3"}, 2, "--host"},
        {{"--host", "1.2.3.256"}, 2, "--host"},
        {{"--host", "1.2.3.4.5"}, 2, "--host"},
        {{"--host", "010.0.0.1"}, 2, "--host"},
        {{"--host", "localhost"}, 2, "--host"},
    };
    for (const auto& c : cases) {
        Program p(c.args);
        // The first argument labels the case that failed.
        EXPECT_EQ(p.wait(), c.status) << c.args[0];
        EXPECT_NE(p.stderrText().find(c.stderrHas), std::string::npos) << p.stderrText();
    }
    Program version({"--version"});
    EXPECT_EQ(version.wait(), 0);
    // The protocol number matches the version 28 that the scripted replies elsewhere send for an
    // accepted query.
    const std::string versionLine = "cardhall " + std::string(cmdline::kProgramVersion) + " (protocol 28)";
    const auto versionLines = version.stderrLines();  // lines() drops a Windows stream's CR
    EXPECT_NE(std::find(versionLines.begin(), versionLines.end(), versionLine), versionLines.end())
        << version.stderrText();
    Program help({"--help"});
    EXPECT_EQ(help.wait(), 0);
    for (const char* option :
         {"--trace", "--port N", "--host ADDRESS", "--headless", "--assets", "--version", kConfigHome}) {
        EXPECT_NE(help.stderrText().find(option), std::string::npos) << option << " in\n"
                                                                     << help.stderrText();
    }
}

#ifndef _WIN32
// A listener whose accept queue is full and never emptied: the system drops further connection
// requests, so a connect to it gets no answer at all.
class SilentListener {
public:
    // Binds to port 0 on loopback so the system picks a free port, which getsockname then reads
    // back; the backlog of 0 keeps the accept queue as short as the system allows.
    SilentListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // On any failure the test is marked failed and port() stays 0.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ADD_FAILURE() << "no listener";
            return;
        }
        m_port = ntohs(addr.sin_port);
        // Connections that fill the queue; the ones beyond it stay pending.
        for (int i = 0; i < 4; ++i) {
            // Non-blocking, so connect returns at once even when the request is left pending; its
            // result is ignored for that reason.
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(s, reinterpret_cast<sockaddr*>(&addr), len);
            m_fillers.push_back(s);
        }
    }
    // The fillers are closed before the listener, along with every socket the constructor opened.
    ~SilentListener() {
        for (int s : m_fillers) {
            ::close(s);
        }
        ::close(m_listener);
    }
    unsigned short port() const { return m_port; }

private:
    int m_listener = -1;
    unsigned short m_port = 0;
    std::vector<int> m_fillers;
};
#endif

TEST(Program, WithoutAServerItShowsOneBoxSoonAndSaysWhy) {
    struct Case {
        const char* what;
        unsigned short port;
        const char* reason;
    };
#ifndef _WIN32
    // Declared before the cases so its port exists when they are built and it outlives every run.
    SilentListener silent;
#endif
    const Case cases[] = {
        {"nothing listening", ScriptedServer::unusedPort(), ""},
#ifndef _WIN32
        {"a listener that never accepts", silent.port(), "no answer within 10 s"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto started = std::chrono::steady_clock::now();
        // --frames 600 bounds the run in case the program does not end on its own.
        Program p(headless(c.port, {"--frames", "600"}));
        EXPECT_NE(p.wait(), -1);  // ends by itself, without a crash
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_LT(took, std::chrono::seconds(15));
        EXPECT_EQ(p.linesStartingWith("{\"messagebox\""), std::vector<std::string>{kConnectBoxLine})
            << p.stderrText();
        const std::string where = "cannot connect to 127.0.0.1 port " + std::to_string(c.port) + ": ";
        EXPECT_NE(p.stderrText().find(where + c.reason), std::string::npos) << p.stderrText();
    }
}

// A query reply with version 27 against protocol 28 must give one error box whose text points to a
// download, and still end with status 0.
TEST(Program, VersionMismatchEndsTheRunWithStatusZero) {
    ScriptedServer server;
    Program p(headless(server.port(), {"--frames", "100000"}));
    // The program's first frame to the server is always the query; 15 s allows for a slow start.
    ASSERT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})");
    ASSERT_TRUE(server.sendFrame(R"({"opt":"query","online":"3","version":"27"})"));
    EXPECT_EQ(p.wait(), 0);
    const auto boxes = p.linesStartingWith("{\"messagebox\"");
    ASSERT_EQ(boxes.size(), 1u) << p.stderrText();
    EXPECT_NE(boxes[0].find("\"title\":\"错误\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("版本过低，请前往 http"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(" 下载新版客户端!"), std::string::npos) << boxes[0];
}

// With --trace each frame sent and received is one line; the second reply holds a raw newline that
// must appear escaped as \n inside its recv line, and its version 1 gives the single box that ends
// the run.
TEST(Program, TraceWritesRequestsMessagesAndBoxesOnce) {
    ScriptedServer server;
    Program p(headless(server.port(), {"--trace", "--frames", "100000"}));
    ASSERT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})");
    ASSERT_TRUE(server.sendFrame(R"({"opt":"query","online":"3","version":"28"})"));
    ASSERT_TRUE(server.sendFrame("{\"opt\":\"query\",\n\"online\":\"3\",\"version\":\"1\"}"));
    EXPECT_EQ(p.wait(), 0);
    EXPECT_EQ(p.linesStartingWith("{\"send\""), std::vector<std::string>{R"({"send":"{\"opt\":\"query\"}"})"})
        << p.stderrText();
    EXPECT_EQ(
        p.linesStartingWith("{\"recv\""),
        (std::vector<std::string>{R"({"recv":"{\"opt\":\"query\",\"online\":\"3\",\"version\":\"28\"}"})",
                                  R"({"recv":"{\"opt\":\"query\",\n\"online\":\"3\",\"version\":\"1\"}"})"}))
        << p.stderrText();
    // Headless, the box appears once: as the engine writes it.
    EXPECT_EQ(p.linesStartingWith("{\"messagebox\"").size(), 1u) << p.stderrText();
}

}  // namespace

namespace {

// A folder of the test's own under the build tree, emptied first.
fs::path scratchFolder(const std::string& name) {
    // Removing the folder first keeps an earlier run's files from changing the result.
    const fs::path dir = fs::path(CARDHALL_TEST_SCRATCH) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so the text is written and the file closed at the end of this
    // statement.
    std::ofstream(file) << text;
}

std::string plistWithHost(const std::string& host) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "    <key>host</key>\n    <string>" +
           host + "</string>\n</dict>\n</plist>\n";
}

}  // namespace

// A path that does not exist and a regular file in place of a folder must each end with status 1
// and exactly one output line naming that path.
TEST(Program, AnUnusableAssetsFolderIsOneLineNamingItAndStatusOne) {
    const fs::path dir = scratchFolder("unusable-assets");
    writeFile(dir / "file", "not a folder");
    for (const fs::path& assets : {dir / "missing", dir / "file"}) {
        Program p({"--headless", "--assets", assets.string(), "--port",
                   std::to_string(ScriptedServer::unusedPort())});
        EXPECT_EQ(p.wait(), 1) << assets;
        ASSERT_EQ(p.stderrLines().size(), 1u) << p.stderrText();
        EXPECT_NE(p.stderrText().find(assets.string()), std::string::npos) << p.stderrText();
    }
}

// Installed, the program sits in PREFIX/bin and finds its files in PREFIX/share/cardhall.
TEST(Program, FindsItsAssetsBesideItOrInTheInstalledLayout) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so nothing below runs on Windows.
    GTEST_SKIP() << "the Windows program ships as one folder with its assets beside it: no installed layout";
#endif
    const fs::path prefix = scratchFolder("prefix");
    fs::create_directories(prefix / "bin");
    const fs::path exe = prefix / "bin" / "cardhall";
    // The copy's own folder decides where it looks, so it sees PREFIX/bin/assets and
    // PREFIX/share/cardhall instead of the build tree.
    fs::copy_file(CARDHALL_EXE, exe);
    const std::vector<std::string> args{"--headless", "--frames", "3", "--port",
                                        std::to_string(ScriptedServer::unusedPort())};
    {
        // With neither place present the run must end with status 1 and name both places it
        // searched.
        Program p(args, {}, exe.string());
        EXPECT_EQ(p.wait(), 1);
        EXPECT_NE(p.stderrText().find((prefix / "bin" / "assets").string()), std::string::npos)
            << p.stderrText();
        EXPECT_NE(p.stderrText().find((prefix / "share" / "cardhall").string()), std::string::npos)
            << p.stderrText();
    }
    fs::create_directories(prefix / "share");
    // The test assets become PREFIX/share/cardhall without copying them.
    fs::create_directory_symlink(CARDHALL_TEST_ASSETS, prefix / "share" / "cardhall");
    Program p(args, {}, exe.string());
    // The status is not checked here; the connect box alone shows that the assets were read.
    p.wait();
    // The assets are found: the configured host is tried, and nothing listens there.
    EXPECT_EQ(p.linesStartingWith("{\"messagebox\""), std::vector<std::string>{kConnectBoxLine})
        << p.stderrText();
}

// Three runs: the player's host alone, where nothing answers; --host pointing back at the scripted
// server, which must get the query; and, off Windows, the same file found through HOME.
TEST(Program, ThePlayersFileReplacesShippedKeysAndHostOverridesBoth) {
    // Absolute with its drive on Windows, where a folder without one is not taken.
    const fs::path config = fs::absolute(scratchFolder("user-config"));
    // Nothing listens on 127.0.0.2 (the scripted server is on 127.0.0.1).
    writeFile(config / "cardhall" / "strings.plist", plistWithHost("127.0.0.2"));
    // Gives e.g. "XDG_CONFIG_HOME=/abs/path/user-config", the form the environment parameter
    // takes.
    const std::vector<std::string> env{kConfigHome + ("=" + config.string())};
    {
        ScriptedServer server;
        Program p(headless(server.port(), {"--frames", "600"}), env);
        p.wait();
        EXPECT_EQ(p.linesStartingWith("{\"messagebox\""), std::vector<std::string>{kConnectBoxLine})
            << p.stderrText();
    }
    {
        ScriptedServer server;
        Program p(headless(server.port(), {"--host", "127.0.0.1", "--frames", "100000"}), env);
        EXPECT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})") << p.stderrText();
    }
#ifndef _WIN32
    // Without XDG_CONFIG_HOME the file is looked for under HOME.
    const fs::path home = scratchFolder("user-home");
    // HOME/.config then leads to the same cardhall/strings.plist as the first runs.
    fs::create_directory_symlink(config, home / ".config");
    ScriptedServer server;
    // XDG_CONFIG_HOME is set empty so the program must fall back to HOME.
    Program p(headless(server.port(), {"--frames", "600"}), {"XDG_CONFIG_HOME=", "HOME=" + home.string()});
    p.wait();
    EXPECT_EQ(p.linesStartingWith("{\"messagebox\""), std::vector<std::string>{kConnectBoxLine})
        << p.stderrText();
#endif
}

// A truncated plist: the run must still reach the scripted server with the shipped settings, end
// with status 0 after the version-27 reply, and name the broken file in exactly one line.
TEST(Program, ABrokenPlayersFileIsReportedOnceAndTheShippedKeysHold) {
    const fs::path config = fs::absolute(scratchFolder("broken-config"));
    writeFile(config / "cardhall" / "strings.plist", "<plist><dict><key>host</key>");
    ScriptedServer server;
    Program p(headless(server.port(), {"--frames", "100000"}), {kConfigHome + ("=" + config.string())});
    EXPECT_EQ(server.receiveFrame(Ms(15000)).value_or("<none>"), R"({"opt":"query"})");
    ASSERT_TRUE(server.sendFrame(R"({"opt":"query","online":"3","version":"27"})"));
    EXPECT_EQ(p.wait(), 0);
    const std::string file = (config / "cardhall" / "strings.plist").string();
    std::size_t reports = 0;
    for (const auto& line : p.stderrLines()) {
        // The comparison adds 1 for each line that names the file and 0 otherwise.
        reports += line.find(file) != std::string::npos;
    }
    EXPECT_EQ(reports, 1u) << p.stderrText();
}
