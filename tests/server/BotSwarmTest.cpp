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
    ASSERT_TRUE(server.limitReceiveBuffer(4096));  // unread requests pile up in the bot, not here
    asio::io_context io;
    BotOptions options;
    options.port = server.port();
    options.count = 1;
    BotSwarm swarm(io, options);
    swarm.start();
    std::thread loop([&] { io.run(); });

    EXPECT_TRUE(server.acceptClient());
    // Some ten thousand answers fill the bot's send buffer and its queue; under a sanitizer that is
    // seconds of reading, hence the generous limit.
    const std::uint64_t written =
        server.flood(ScriptedServer::frame(addMessage(2147483647, 3, "x")), Ms(60000));
    EXPECT_TRUE(server.clientClosed()) << "the bot still reads after " << written << " messages";
    asio::post(io, [&] { swarm.stop(); });
    loop.join();
    const SwarmStats stats = swarm.stats();
    EXPECT_EQ(stats.failed, 1);
    EXPECT_EQ(stats.connected, 0);
}
