// The ranking service's requests and answers as plain values: what the HTTP
// layer (httpserver.h) reads off a connection and hands to the routes
// (routes.h), and what the routes hand back. No networking here, so the
// routes are plain functions from a Request to a Response.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::server {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;   // "GET", "POST", ... as sent
  std::string target;   // as sent: path and query, percent-encoded
  std::string path;     // the target's path, percent-decoded
  Fields params;        // the query's name=value pairs, decoded ('+' is a space)
  Fields headers;       // every header line in order, names as sent
  std::string body;
  std::string peer;     // the address of the connection's other end
  std::string address;  // the client's address (peer, or from X-Forwarded-For behind a trusted proxy)

  bool HasParam(std::string_view name) const;
  // The first value of `name`, "" when there is none.
  std::string Param(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // The first line of header `name` (case-insensitive), "" when there is none.
  std::string Header(std::string_view name) const;
  // Every line of header `name` joined with ", " (RFC 9110 5.3).
  std::string JoinedHeader(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
  Fields headers;  // besides Content-Type, Content-Length and Connection

  void Set(std::string name, std::string value);
  // The value of header `name` (case-insensitive), "" when there is none.
  std::string Get(std::string_view name) const;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// %XX decoded; a % not followed by two hexadecimal digits stays as it is.
// With `plusIsSpace` (query values) '+' becomes ' '.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// Splits an origin-form target ("/path?query") into the decoded path and
// query pairs. False when the target does not start with '/'.
bool SplitTarget(std::string_view target, std::string& path, Fields& params);

}  // namespace tarnwick::server
