// The bytes of an HTTP/1.x exchange: the request we send, and the answer read as it arrives.
// Nothing here touches a socket, so any byte stream can be fed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zephra::platform::http_wire {

struct RequestHead {
    std::string target;    // "/path", or the absolute URI when a proxy carries the request
    std::string hostPort;  // what Host says
    std::string agent;     // the session's, sent only when the headers carry no User-Agent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string proxyAuthorization;  // "Basic ..." or empty
};

// Where a request goes.
struct Target {
    std::string host;  // without brackets
    std::uint16_t port = 80;
    std::string path;  // from the root, with its leading slash

    // "host:port" as Host and the absolute URI write it; port 80 goes without saying.
    std::string HostPort() const;
};

// The target a Location sends us to from target: an absolute http URI, or a path absolute or
// relative. Raises kErrorUnrecognizedScheme for another scheme, kErrorInvalidUrl for a URI we
// cannot read.
Target Locate(const Target& from, std::string_view location);

std::string RequestBytes(const RequestHead& head);

// Reads one answer; the 1xx answers before it are passed over. Feed raises CInternetException
// (kErrorInvalidServerResponse, or kErrorUnrecognizedScheme for an answer without a status
// line) when the bytes are not HTTP.
class AnswerReader {
  public:
    explicit AnswerReader(std::size_t maxBody) : maxBody_(maxBody) {}

    // True once the answer is complete or its body has reached maxBody.
    bool Feed(std::string_view bytes);
    // The peer closed: true when that ends the answer, false when it cuts it short.
    bool Closed();

    bool StartedAnswer() const { return seenAny_; }
    std::uint32_t Status() const { return status_; }
    std::string& Body() { return body_; }
    const std::string& Location() const { return location_; }
    // Whether the connection can carry the next request.
    bool Reusable() const { return done_ && keepAlive_ && !cut_ && !extra_; }

  private:
    enum class Stage { statusLine, headers, chunkSize, chunkData, chunkEnd, trailers, body, done };

    void HeadLine(std::string_view line);
    void EndOfHead();
    void ChunkSizeLine(std::string_view line);
    void Keep(std::string_view bytes);

    std::size_t maxBody_;
    Stage stage_ = Stage::statusLine;
    std::string line_;  // a line not yet ended
    std::size_t headBytes_ = 0;
    bool seenAny_ = false;
    std::uint32_t status_ = 0;
    bool http10_ = false;
    bool keepAlive_ = true;
    bool connectionSaid_ = false;
    bool chunked_ = false;
    bool hasLength_ = false;
    std::uint64_t remaining_ = 0;  // of the Content-Length or of the current chunk
    std::string body_;
    std::string location_;
    bool cut_ = false;
    bool done_ = false;
    bool extra_ = false;  // bytes past the end of the answer
};

}  // namespace zephra::platform::http_wire
