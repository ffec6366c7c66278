/*
 * Builds the request texts by joining fixed JSON fragments with decimal numbers, and reads one
 * request body on the server. parseRequest rejects a NUL byte, skips one complete byte order mark,
 * parses the rest iteratively and requires the whole body to be consumed. Only then does it choose
 * the request kind from "opt" and read the members that kind needs through readInt, readString and
 * parseStrictCardList. Whatever it returns, out starts from a default Request.
 */
#include "protocol/Requests.h"

#include <rapidjson/memorystream.h>

#include <cstring>

#include "SmallDocument.h"
#include "protocol/Json.h"
#include "rules/CardCodes.h"
#include "rules/CardList.h"

using protocol_detail::SmallDocument;
using protocol_detail::Value;

// ---- Building (the client and the bots) ----

namespace {

// Returns the object still open: callers append their members and the closing brace, so
// makeReadyRequest(3, 1) gives {"opt":"change","type":"ready","desk":3,"site":1}.
std::string deskSite(const char* head, int desk, int site) {
    return std::string(head) + ",\"desk\":" + std::to_string(desk) + ",\"site\":" + std::to_string(site);
}

}  // namespace

std::string makeQueryRequest() {
    return "{\"opt\":\"query\"}";
}

std::string makeAddRequest() {
    return "{\"opt\":\"add\"}";
}

std::string makeReadyRequest(int desk, int site) {
    return deskSite("{\"opt\":\"change\",\"type\":\"ready\"", desk, site) + "}";
}

std::string makeLeaveRequest(int desk, int site) {
    return deskSite("{\"opt\":\"change\",\"type\":\"leave\"", desk, site) + "}";
}

// Codes {8, 12} give "cards":"8,12,"; an empty list gives the same text as makePassRequest.
std::string makePlayRequest(int desk, int site, const std::vector<int>& codes) {
    std::string text = deskSite("{\"opt\":\"game\"", desk, site) + ",\"cards\":\"";
    for (int code : codes) {
        text += std::to_string(code);
        text += ',';
    }
    return text + "\"}";
}

std::string makePassRequest(int desk, int site) {
    return deskSite("{\"opt\":\"game\"", desk, site) + ",\"cards\":\"\"}";
}

std::string makeAutoLeadRequest(int desk, int site, int code) {
    return deskSite("{\"opt\":\"game\"", desk, site) + ",\"cards\":\"" + std::to_string(code) + "\"}";
}

std::string makeResumeRequest(const std::string& token) {
    std::string text = "{\"opt\":\"resume\",\"token\":";
    // The token is the one built value that goes through appendJsonString instead of being pasted
    // in as it is.
    appendJsonString(text, token, JsonBytes::Printable);
    return text + "}";
}

// ---- Reading (the server) ----

namespace {

bool readInt(const Value& object, const char* key, int& out) {
    auto it = object.FindMember(key);
    // rapidjson's IsInt is false for 1.0, for the string "1" and for integers beyond int, so each
    // of these makes the request Ignored.
    if (it == object.MemberEnd() || !it->value.IsInt())
        return false;
    out = it->value.GetInt();
    return true;
}

bool readString(const Value& object, const char* key, std::string& out) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString())
        return false;
    out.assign(it->value.GetString(), it->value.GetStringLength());
    return true;
}

}  // namespace

bool parseStrictCardList(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::vector<std::string> pieces;
    splitString(text, ",", pieces);
    // Pieces are counted before any is read, so a list longer than a hand is refused at once.
    if (pieces.size() > static_cast<std::size_t>(kHandSize))
        return false;
    for (const std::string& piece : pieces) {
        // Two digits at most keep code small before the deck check; "07" is read as 7.
        if (piece.empty() || piece.size() > 2)
            return false;
        int code = 0;
        for (char c : piece) {
            if (c < '0' || c > '9')
                return false;
            code = code * 10 + (c - '0');
        }
        if (!isDeckCode(code))
            return false;
        out.push_back(code);
    }
    return true;
}

ParseOutcome parseRequest(const char* data, std::size_t size, Request& out) {
    out = Request();
    // A NUL byte is never valid JSON, though the parser would take it for the end of the text.
    if (std::memchr(data, 0, size) != nullptr)
        return ParseOutcome::NotJson;
    SmallDocument small;
    auto& document = small.document();
    // A complete UTF-8 byte order mark may stand before the document; no other byte may. (Parsing
    // the text directly would drop each byte of a broken mark on its own and read what follows.)
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    rapidjson::MemoryStream stream(data, size);
    // Iterative parsing: a body of deeply nested arrays cannot exhaust the stack.
    document.ParseStream<rapidjson::kParseIterativeFlag>(stream);
    // Both a parse error and any unread byte after the document make the body NotJson.
    if (document.HasParseError() || stream.Tell() != size)
        return ParseOutcome::NotJson;
    if (!document.IsObject())
        return ParseOutcome::Ignored;
    std::string opt;
    if (!readString(document, "opt", opt))
        return ParseOutcome::Ignored;
    // Query and add need no other members; any extra members are ignored.
    if (opt == "query") {
        out.kind = RequestKind::Query;
        return ParseOutcome::Ok;
    }
    if (opt == "add") {
        out.kind = RequestKind::Add;
        return ParseOutcome::Ok;
    }
    if (opt == "change") {
        std::string type;
        // On Ignored, desk and site may already hold what was read here, so out is only meaningful
        // on Ok.
        if (!readString(document, "type", type) || !readInt(document, "desk", out.desk) ||
            !readInt(document, "site", out.site))
            return ParseOutcome::Ignored;
        if (type == "ready")
            out.kind = RequestKind::Ready;
        else if (type == "leave")
            out.kind = RequestKind::Leave;
        else
            return ParseOutcome::Ignored;
        return ParseOutcome::Ok;
    }
    if (opt == "game") {
        std::string cards;
        if (!readInt(document, "desk", out.desk) || !readInt(document, "site", out.site) ||
            !readString(document, "cards", cards) || !parseStrictCardList(cards, out.cards))
            return ParseOutcome::Ignored;
        out.kind = RequestKind::Play;
        return ParseOutcome::Ok;
    }
    if (opt == "resume") {
        // A token is short text; anything longer cannot be one the server gave.
        if (!readString(document, "token", out.token) || out.token.empty() || out.token.size() > 64)
            return ParseOutcome::Ignored;
        out.kind = RequestKind::Resume;
        return ParseOutcome::Ok;
    }
    // Any other opt, including a known one written in a different case, is Ignored.
    return ParseOutcome::Ignored;
}
