// The server's side of the protocol: reading client requests and writing server messages.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/Requests.h"
#include "protocol/ServerMessages.h"

namespace {

// Parses the whole body as one JSON text; a parse error is not reported here, so callers check the
// document's type (an object) before reading members.
rapidjson::Document parse(const std::string& body) {
    rapidjson::Document document;
    document.Parse(body.c_str());
    return document;
}

// A member's text, or "<missing>" when it is absent or not a string.
std::string member(const rapidjson::Value& v, const char* key) {
    // Callers pass objects only: the message itself or one entry of its "info" array.
    auto it = v.FindMember(key);
    if (it == v.MemberEnd() || !it->value.IsString())
        return "<missing>";
    // Builds the string from the stored length, so a name that holds escaped control characters or
    // a quote compares whole.
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace

// Each row pins one body to the outcome parseRequest returns. Ignored marks well-formed JSON of
// the wrong shape, and NotJson marks text that is not a single JSON value. For example, "8,9,"
// gives cards {8, 9}, so a trailing comma is accepted. An empty cards string gives no cards. Codes
// above 53, signs, leading zeros, letters and a number in place of the text are refused. Member
// order, spaces and unknown members do not matter.
TEST(ServerRequests, ReadsEveryRequestTheClientSends) {
    struct Case {
        const char* body;
        ParseOutcome outcome;
        RequestKind kind;
        int desk, site;
        // Query and Add rows expect desk and site of -1, since those requests carry neither.
        std::vector<int> cards;
    } cases[] = {
        {"{\"opt\":\"query\"}", ParseOutcome::Ok, RequestKind::Query, -1, -1, {}},
        {"{\"opt\":\"add\"}", ParseOutcome::Ok, RequestKind::Add, -1, -1, {}},
        {"{\"opt\":\"change\",\"type\":\"ready\",\"desk\":3,\"site\":1}",
         ParseOutcome::Ok,
         RequestKind::Ready,
         3,
         1,
         {}},
        {"{\"opt\":\"change\",\"type\":\"leave\",\"desk\":3,\"site\":1}",
         ParseOutcome::Ok,
         RequestKind::Leave,
         3,
         1,
         {}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"8,9,\"}",
         ParseOutcome::Ok,
         RequestKind::Play,
         3,
         1,
         {8, 9}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"8\"}",
         ParseOutcome::Ok,
         RequestKind::Play,
         3,
         1,
         {8}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"\"}",
         ParseOutcome::Ok,
         RequestKind::Play,
         3,
         1,
         {}},
        {" { \"site\" : 0 , \"cards\":\"53,0\", \"desk\":12, \"opt\":\"game\", \"x\":[1] } ",
         ParseOutcome::Ok,
         RequestKind::Play,
         12,
         0,
         {53, 0}},
        // Broken requests are ignored, not fatal.
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"54\"}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"8,a\"}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"+8\"}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":\"008\"}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"game\",\"desk\":3,\"site\":1,\"cards\":8}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"game\",\"desk\":3,\"cards\":\"8\"}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"game\",\"desk\":1.5,\"site\":1,\"cards\":\"8\"}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"change\",\"type\":\"sit\",\"desk\":3,\"site\":1}",
         ParseOutcome::Ignored,
         RequestKind::Other,
         0,
         0,
         {}},
        {"{\"opt\":\"change\",\"desk\":3,\"site\":1}", ParseOutcome::Ignored, RequestKind::Other, 0, 0, {}},
        {"{\"opt\":\"Query\"}", ParseOutcome::Ignored, RequestKind::Other, 0, 0, {}},
        {"{\"opt\":7}", ParseOutcome::Ignored, RequestKind::Other, 0, 0, {}},
        {"{}", ParseOutcome::Ignored, RequestKind::Other, 0, 0, {}},
        {"\"add\"", ParseOutcome::Ignored, RequestKind::Other, 0, 0, {}},
        // Not JSON at all.
        {"", ParseOutcome::NotJson, RequestKind::Other, 0, 0, {}},
        {"{\"opt\":\"add\"", ParseOutcome::NotJson, RequestKind::Other, 0, 0, {}},
        {"{\"opt\":\"add\"}{}", ParseOutcome::NotJson, RequestKind::Other, 0, 0, {}},
        {"{'opt':'add'}", ParseOutcome::NotJson, RequestKind::Other, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Request request;
        // The body is passed by pointer and size, so the parser never depends on a terminating
        // NUL.
        const std::string body = c.body;
        // ASSERT ends the test at the first wrong outcome, before any field of a half-filled
        // request is compared.
        ASSERT_EQ(parseRequest(body.data(), body.size(), request), c.outcome);
        // Fields are compared only on Ok. The kind, desk, site and cards columns of the other rows
        // are never read.
        if (c.outcome != ParseOutcome::Ok)
            continue;
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.desk, c.desk);
        EXPECT_EQ(request.site, c.site);
        EXPECT_EQ(request.cards, c.cards);
    }
}

// A resume request is accepted only with a string token. An absent token, an empty one, a number
// or an overlong string is ignored rather than rejected as bad JSON.
TEST(ServerRequests, ResumeNeedsAShortTextToken) {
    struct Case {
        const char* body;
        ParseOutcome outcome;
        const char* token;
    } cases[] = {
        {R"({"opt":"resume","token":"Zx8_-abcdefghijklmnopq"})", ParseOutcome::Ok, "Zx8_-abcdefghijklmnopq"},
        {R"({"token":"t","opt":"resume","extra":1})", ParseOutcome::Ok, "t"},
        {R"({"opt":"resume"})", ParseOutcome::Ignored, ""},
        {R"({"opt":"resume","token":""})", ParseOutcome::Ignored, ""},
        {R"({"opt":"resume","token":12345})", ParseOutcome::Ignored, ""},
        {R"({"opt":"resume","token":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})",
         ParseOutcome::Ignored, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Request request;
        const std::string body = c.body;
        ASSERT_EQ(parseRequest(body.data(), body.size(), request), c.outcome);
        // Kind and token are compared only when the body was accepted.
        if (c.outcome == ParseOutcome::Ok) {
            EXPECT_EQ(request.kind, RequestKind::Resume);
            EXPECT_EQ(request.token, c.token);
        }
    }
    // What the client builds is what the server reads.
    Request request;
    // Builds the request the client way and checks the exact text, then feeds that text back to
    // the parser so both sides agree on the format.
    const std::string built = makeResumeRequest("Zx8_-abc");
    EXPECT_EQ(built, R"({"opt":"resume","token":"Zx8_-abc"})");
    ASSERT_EQ(parseRequest(built.data(), built.size(), request), ParseOutcome::Ok);
    EXPECT_EQ(request.token, "Zx8_-abc");
}

TEST(ServerRequests, BodyIsReadByItsLengthNotUpToANul) {
    // The constructor with an explicit length keeps the NUL and the seven bytes after it: 13 bytes
    // of JSON, then 1 NUL, then 7 more, 21 in all.
    const std::string body("{\"opt\":\"add\"}\0garbage", 21);
    Request request;
    // With length 13 only the object is read, so the request is Ok.
    EXPECT_EQ(parseRequest(body.data(), 13, request), ParseOutcome::Ok);
    // With all 21 bytes the NUL and the garbage become trailing content, so the body is not JSON.
    // This shows the length, not the NUL, bounds the read.
    EXPECT_EQ(parseRequest(body.data(), body.size(), request), ParseOutcome::NotJson);
}

// Checks that every scalar member of each server message is a JSON string, numbers included ("12",
// "-5"), and that escaped names read back unchanged.
TEST(ServerMessages, EveryScalarIsAStringAndNamesAreEscaped) {
    // Seats 2 and 3 stay default-built; seat 2's name is expected to come out as an empty string.
    std::array<st_seat_info, 4> seats;
    seats[0] = {"玩家1", 1, 0};
    // A quote, a backslash and a newline, each of which must be escaped to keep the JSON valid.
    seats[1] = {"a\"b\\c\n", 0, 0};
    struct Case {
        std::string body;
        std::vector<std::pair<const char*, const char*>> members;
    } cases[] = {
        {queryMessage(12, "28"), {{"opt", "query"}, {"online", "12"}, {"version", "28"}}},
        {addMessage(3, 1, "玩家7"), {{"opt", "add"}, {"desk", "3"}, {"site", "1"}, {"name", "玩家7"}}},
        {startMessage({0, 8, 53}), {{"opt", "start"}, {"cards", "0,8,53"}}},
        {gameMessage(-1, {}, "", 2, 0, 1),
         {{"per", "-1"}, {"cards", ""}, {"surplus", ""}, {"now", "2"}, {"score", "0"}, {"must", "1"}}},
        {gameMessage(1, {16, 17}, "40", -1, 25, 0),
         {{"per", "1"},
          {"cards", "16,17"},
          {"surplus", "40"},
          {"now", "-1"},
          {"score", "25"},
          {"must", "0"}}},
        {scoreMessage(120, -5), {{"opt", "score"}, {"p0", "120"}, {"p1", "-5"}}},
        {runMessage(3, "A"), {{"opt", "run"}, {"site", "3"}, {"name", "A"}}},
        {timeoutMessage(), {{"opt", "timeout"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto doc = parse(c.body);
        ASSERT_TRUE(doc.IsObject());
        // "info" is the only member allowed to be a non-string, since it holds the seat array.
        for (auto& m : doc.GetObject()) {
            if (std::string(m.name.GetString()) != "info") {
                EXPECT_TRUE(m.value.IsString()) << m.name.GetString();
            }
        }
        // A missing key shows as "<missing>" in the failure, not as a crash.
        for (const auto& [key, value] : c.members)
            EXPECT_EQ(member(doc, key), value) << key;
    }
    auto change = parse(changeMessage(seats));
    ASSERT_TRUE(change["info"].IsArray());
    ASSERT_EQ(change["info"].Size(), 4u);
    EXPECT_EQ(member(change["info"][0], "name"), "玩家1");
    EXPECT_EQ(member(change["info"][0], "ready"), "1");
    EXPECT_EQ(member(change["info"][1], "name"), "a\"b\\c\n");
    EXPECT_EQ(member(change["info"][2], "name"), "");
    auto over = parse(overMessage(seats));
    EXPECT_EQ(member(over["info"][0], "result"), "0");

    // The frame is a 4-byte header followed by the body. The body here is 17 bytes, so the first
    // byte holds 17 and the second is zero.
    const std::string frame = encodeFrame("{\"opt\":\"timeout\"}");
    ASSERT_EQ(frame.size(), 4u + 17u);
    EXPECT_EQ(static_cast<unsigned char>(frame[0]), 17);
    EXPECT_EQ(frame[1], 0);
}

// The exact bytes of every message: clients and tests read these texts, so a change shows here.
TEST(ServerMessages, TextsAreByteExact) {
    // Seat 2 is left default-built, and the expected texts show it as an empty name with ready and
    // result "0".
    std::array<st_seat_info, 4> seats;
    // Second field is sent as "ready" in the change message, third as "result" in the over
    // message.
    seats[0] = {"玩家1", 1, 1};
    seats[1] = {"机器人2", 0, -1};
    seats[3] = {"x", 1, 0};
    struct Case {
        std::string built;
        // Whole-text comparison pins member order, the absence of spaces, and that addMessage
        // leaves out "token" when it is empty.
        std::string expected;
    } cases[] = {
        {queryMessage(12, "28"), R"({"opt":"query","online":"12","version":"28"})"},
        {addMessage(3, 1, "玩家7"), R"({"opt":"add","desk":"3","site":"1","name":"玩家7"})"},
        {addMessage(3, 1, "玩家7", "AbC-_9"),
         R"({"opt":"add","desk":"3","site":"1","name":"玩家7","token":"AbC-_9"})"},
        {addMessage(3, 1, "玩家7", ""), R"({"opt":"add","desk":"3","site":"1","name":"玩家7"})"},
        {changeMessage(seats),
         R"({"opt":"change","info":[{"name":"玩家1","ready":"1"},{"name":"机器人2","ready":"0"},)"
         R"({"name":"","ready":"0"},{"name":"x","ready":"1"}]})"},
        {overMessage(seats),
         R"({"opt":"over","info":[{"name":"玩家1","result":"1"},{"name":"机器人2","result":"-1"},)"
         R"({"name":"","result":"0"},{"name":"x","result":"0"}]})"},
        {startMessage({0, 8, 53}), R"({"opt":"start","cards":"0,8,53"})"},
        {startMessage({}), R"({"opt":"start","cards":""})"},
        {gameMessage(-1, {}, "", 2, 0, 1),
         R"({"opt":"game","per":"-1","cards":"","surplus":"","now":"2","score":"0","must":"1"})"},
        {gameMessage(1, {16, 17}, "40", -1, 25, 0),
         R"({"opt":"game","per":"1","cards":"16,17","surplus":"40","now":"-1","score":"25","must":"0"})"},
        {scoreMessage(120, -5), R"({"opt":"score","p0":"120","p1":"-5"})"},
        {runMessage(3, "A"), R"({"opt":"run","site":"3","name":"A"})"},
        {timeoutMessage(), R"({"opt":"timeout"})"},
        // Names go out byte for byte: only '"', '\' and bytes below 0x20 are escaped; DEL and bytes
        // that are not UTF-8 (a GBK name) are left as they are.
        {runMessage(0, std::string("a\"b\\c\n\r\t\x01\x1f\x7f", 11)),
         std::string(R"({"opt":"run","site":"0","name":"a\"b\\c\n\r\t\u0001\u001f)") + "\x7f\"}"},
        {addMessage(1, 2, "\xcd\xe6\xbc\xd2\xff"),
         "{\"opt\":\"add\",\"desk\":\"1\",\"site\":\"2\",\"name\":\"\xcd\xe6\xbc\xd2\xff\"}"},
    };
    // A mismatch prints both full texts, so the differing byte can be found in the output.
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.expected);
    }
}
