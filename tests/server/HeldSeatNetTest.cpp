// A player's connection lost during a hand, over real connections: the seat is held and played by
// the bot, and the player's token brings the seat, its cards and the table back on a new connection.
#include <gtest/gtest.h>

#include <memory>

#include "NetClient.h"
#include "ServerThread.h"
#include "protocol/Requests.h"
#include "protocol/ServerMessages.h"
#include "rules/CardList.h"
#include "rules/Hand.h"

using namespace hallserver;
using hallserver::testing::NetClient;
using hallserver::testing::ServerThread;

namespace {

// One player's connection, reading messages as records and keeping its own hand.
struct Player {
    explicit Player(unsigned short port) : net(std::make_unique<NetClient>(port)) {}

    std::unique_ptr<NetClient> net;
    int site = -1;
    std::string token;
    rules::Hand hand;
    bool sawRun = false;
    bool sawOver = false;

    // The next message, or one with opt "" when none comes in time. Keeps the seat and the hand.
    stMsg next(int timeoutMs = 5000) {
        stMsg msg;
        auto body = net->receive(timeoutMs);
        if (!body || readServerMessage(*body, msg) != ReadResult::Ok)
            return stMsg();
        if (msg.opt == "add") {
            site = msg.site;
            token = msg.token;
        } else if (msg.opt == "start") {
            hand.clear();
            hand.add(parseCardList(msg.cards));
        } else if (msg.opt == "game" && msg.per == site) {
            // A resumed seat's table names its own last play, whose cards "start" has already left out.
            const std::vector<int> played = parseCardList(msg.cards);
            if (hand.holds(played))
                hand.remove(played);
        }
        sawRun = sawRun || msg.opt == "run";
        sawOver = sawOver || msg.opt == "over";
        return msg;
    }
    // Messages until one with this opt (and, for "game", this seat on turn when `now` is given).
    stMsg until(const std::string& opt, int now = -2, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            stMsg msg = next(timeoutMs);
            if (msg.opt.empty())
                break;
            if (msg.opt == opt && (now == -2 || msg.now == now))
                return msg;
        }
        return stMsg();
    }
    // The simplest legal move: lead the lowest card, pass on a play.
    void move(int desk, bool leads) {
        net->send(leads ? makeAutoLeadRequest(desk, site, hand.lowestCode()) : makePassRequest(desk, site));
    }
};

}  // namespace

TEST(ServerHeldSeatNet, LostPlayerIsHeldByTheBotAndComesBackWithItsToken) {
    ServerConfig game;
    game.bots = true;
    game.botDelay = kSecond / 5;
    game.botMoveMin = 5000;
    game.botMoveMax = 15000;
    NetConfig net;
    net.maxRequestRate = 0;  // the test's players answer every turn at once, far faster than people
    ServerThread s(net, game);
    auto a = std::make_unique<Player>(s.port());
    Player b(s.port());
    for (Player* p : {a.get(), &b}) {
        ASSERT_TRUE(p->net->send(makeAddRequest()));
        ASSERT_EQ(p->until("add").desk, 1);
        EXPECT_GE(p->token.size(), 22u);
        ASSERT_TRUE(p->net->send(makeReadyRequest(1, p->site)));
    }
    ASSERT_EQ(a->site, 0);
    ASSERT_EQ(b.site, 2);  // the second player at a desk sits opposite the first
    ASSERT_NE(a->token, b.token);
    // Two bots sit down, the hand is dealt, and A leads.
    ASSERT_FALSE(a->until("game", 0).opt.empty());
    const std::vector<int> dealt = a->hand.list();
    const std::string tokenA = a->token;
    a.reset();  // A's connection closes at A's turn

    // The bot plays A's seat within moments, a server bot answers, and B is on turn.
    stMsg led = b.next();
    while (!led.opt.empty() && !(led.opt == "game" && led.per >= 0))
        led = b.next();  // the opening of the hand, the held mark
    ASSERT_EQ(led.per, 0);
    const std::vector<int> ledCards = parseCardList(led.cards);
    ASSERT_FALSE(ledCards.empty());
    stMsg toBeat = led;
    stMsg bTurn = led;
    while (bTurn.now != b.site) {
        bTurn = b.next();
        ASSERT_FALSE(bTurn.opt.empty());
        if (bTurn.opt == "game" && !bTurn.cards.empty())
            toBeat = bTurn;
    }

    // While B holds its turn, A's token takes the seat back on a new connection.
    Player c(s.port());
    ASSERT_TRUE(c.net->send(makeResumeRequest(tokenA)));
    const stMsg add = c.next();
    ASSERT_EQ(add.opt, "add");
    EXPECT_EQ(add.desk, 1);
    EXPECT_EQ(add.site, 0);
    EXPECT_FALSE(add.token.empty());
    EXPECT_NE(add.token, tokenA);
    EXPECT_EQ(c.next().opt, "change");
    const stMsg start = c.next();
    ASSERT_EQ(start.opt, "start");
    rules::Hand expected;
    expected.add(dealt);
    expected.remove(ledCards);
    EXPECT_EQ(parseCardList(start.cards), expected.list());
    EXPECT_EQ(c.next().opt, "score");
    const stMsg table = c.next();
    ASSERT_EQ(table.opt, "game");
    EXPECT_EQ(table.now, b.site);
    EXPECT_EQ(table.per, toBeat.per);
    EXPECT_EQ(table.cards, toBeat.cards);
    EXPECT_EQ(table.must, 0);

    // B passes; the bot after it plays; A's seat is then on turn and waits for its player.
    b.move(1, false);
    const stMsg turn = c.until("game", 0);
    ASSERT_EQ(turn.now, 0);
    // Nothing moves for A's seat now; a round that B's pass ended still brings its "score".
    stMsg after = c.next(300);
    while (after.opt == "score")
        after = c.next(300);
    EXPECT_TRUE(after.opt.empty()) << "the bot played a seat that was taken back: " << after.opt;
    c.move(1, turn.must != 0);
    const stMsg mine = c.until("game");
    EXPECT_EQ(mine.per, 0) << "the resumed connection's move was not accepted";

    // A second resume with the current token takes the seat over; the server closes the older one.
    Player d(s.port());
    ASSERT_TRUE(d.net->send(makeResumeRequest(c.token)));
    ASSERT_EQ(d.until("add").site, 0);
    EXPECT_TRUE(c.net->closedByPeer());

    // A token nobody holds gets no seat.
    Player e(s.port());
    ASSERT_TRUE(e.net->send(makeResumeRequest("AAAAAAAAAAAAAAAAAAAAAA")));
    ASSERT_TRUE(e.net->send(makeQueryRequest()));
    EXPECT_EQ(e.next().opt, "query");

    // B and the player at A's seat play the hand to its end: "over" for both, "run" for neither.
    for (int moves = 0; moves < 2000 && !(b.sawOver && d.sawOver); ++moves) {
        for (Player* p : {&b, &d}) {
            if (p->sawOver)
                continue;
            const stMsg msg = p->next(10);
            if (msg.opt == "game" && msg.now == p->site)
                p->move(1, msg.must != 0);
        }
    }
    EXPECT_TRUE(b.sawOver);
    EXPECT_TRUE(d.sawOver);
    EXPECT_FALSE(b.sawRun);
    EXPECT_FALSE(d.sawRun);
    EXPECT_EQ(s.call([&] { return s.server->game().handsVoided(); }), 0u);
}
