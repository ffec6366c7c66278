// The README's commands as a reader types them: taken from its shell code blocks, with the built
// programs in place of their build/release/bin paths and one free port, so that the README cannot
// drift from what the programs do.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"

using hallserver::testing::Child;
using hallserver::testing::listeningPort;

namespace {

using Command = std::vector<std::string>;
using Block = std::vector<Command>;

// A line of a shell block as its words, without its comment and a trailing "&".
Command words(std::string line) {
    const auto comment = line.find(" #");
    if (comment != std::string::npos)
        line.erase(comment);
    std::istringstream in(line);
    Command command;
    for (std::string word; in >> word;)
        command.push_back(word);
    if (!command.empty() && command.back() == "&")
        command.pop_back();
    return command;
}

// The commands of every ```sh block of a Markdown file, one block each.
std::vector<Block> shellBlocks(const std::string& path) {
    std::ifstream in(path);
    std::vector<Block> blocks;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            inside = !inside && line == "```sh";
            if (inside)
                blocks.emplace_back();
            continue;
        }
        if (inside && !words(line).empty())
            blocks.back().push_back(words(line));
    }
    return blocks;
}

// The command of `block` that runs build/release/bin/<program>, with the built program in its place.
Command commandOf(const Block& block, const std::string& program, const std::string& built) {
    for (Command command : block) {
        if (command[0] == "build/release/bin/" + program) {
            command[0] = built;
            return command;
        }
    }
    return {};
}

}  // namespace

TEST(ReadmeCommands, ServerAndFourHundredBotsConnectEveryPlayer) {
    // The block that starts the bots by hand, and the server command beside them.
    Command server, bots;
    for (const Block& block : shellBlocks(CARDHALL_README)) {
        bots = commandOf(block, "cardhall-bot", CARDHALL_BOT_BIN);
        server = commandOf(block, "cardhall-server", CARDHALL_SERVER_BIN);
        if (!bots.empty())
            break;
    }
    ASSERT_FALSE(bots.empty()) << "no build/release/bin/cardhall-bot command in a sh block of the README";
    ASSERT_FALSE(server.empty()) << "no build/release/bin/cardhall-server command beside the bots";
    const auto count = std::find(bots.begin(), bots.end(), "--count");
    ASSERT_TRUE(count != bots.end() && count + 1 != bots.end());
    const int players = std::stoi(*(count + 1));

    server.insert(server.end(), {"--port", "0"});
    Child serverProcess(server);
    const unsigned short port = listeningPort(serverProcess);
    ASSERT_NE(port, 0);
    bots.insert(bots.end(), {"--port", std::to_string(port)});
    Child botProcess(bots, true);

    // Every player connects and none is refused or lost; a second more for any late refusal.
    int connected = 0;
    std::string others;
    for (std::string line;
         !(line = serverProcess.lineWith("connect", connected < players ? 60000 : 1000)).empty();) {
        if (line.find("connected from") != std::string::npos)
            ++connected;
        else if (line.find("refused") != std::string::npos || line.find("disconnected") != std::string::npos)
            others += line + "\n";
    }
    EXPECT_EQ(connected, players);
    EXPECT_EQ(others, "");

    kill(botProcess.pid(), SIGINT);
    const std::string figures = botProcess.lineWith("players=", 20000);
    const std::string expected = "players=" + std::to_string(players) +
                                 " connected=" + std::to_string(players) + " failed=0 protocol_errors=0";
    EXPECT_NE(figures.find(expected), std::string::npos) << figures;
    EXPECT_EQ(botProcess.wait(20000), 0);
    kill(serverProcess.pid(), SIGINT);
    EXPECT_EQ(serverProcess.wait(20000), 0);
}
