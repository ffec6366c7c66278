// The protocol bots' connections against a scripted server that misbehaves.
#include <gtest/gtest.h>

#include <thread>

#include "ScriptedServer.h"
#include "net/BotSwarm.h"
#include "protocol/ServerMessages.h"

using namespace hallserver;
using testsupport::ScriptedServer;
using Ms = std::chrono::milliseconds;

// Every "add" asks the bot to say it is ready at that desk. A server that sends them as fast as it can
// and never reads the answers must cost the bot its connection, not an output queue that grows
// without end.
TEST(BotSwarmLink, ServerThatNeverReadsTheRequestsLosesTheBot) {
    ScriptedServer server;
    asio::io_context io;
    BotOptions options;
    options.port = server.port();
    options.count = 1;
    BotSwarm swarm(io, options);
    swarm.start();
    std::thread loop([&] { io.run(); });  // returns once the bot's connection is gone

    ASSERT_TRUE(server.acceptClient());
    const std::uint64_t written =
        server.flood(ScriptedServer::frame(addMessage(2147483647, 3, "x")), Ms(20000));
    EXPECT_TRUE(server.clientClosed()) << "the bot still reads after " << written << " messages";
    server.closeClient();
    loop.join();
    const SwarmStats stats = swarm.stats();
    EXPECT_EQ(stats.failed, 1);
    EXPECT_EQ(stats.connected, 0);
}
