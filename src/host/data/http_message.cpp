/*
 * Reads and writes the text of HTTP/1.0 messages without touching a socket or keeping anything
 * between calls. The client parses a URL, checks its host name before the lookup and builds the
 * request head from the parts. Received bytes are searched for the end of the head, which then
 * yields the status code and the body length or redirect location. A resolved location is only
 * joined text, so the client parses it again before asking for it.
 */
#include "data/http_message.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "kalde/services.h"

namespace {

const char kScheme[] = "http://";

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithIgnoringCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (Lower(*text) != Lower(*prefix)) return false;
  return true;
}

// "1" to "65535" only.
bool ParsePort(const char* text, size_t length, int32_t* port) {
  if (length == 0 || length > 5) return false;
  int32_t value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of the "name:" a reference starts with, or 0 when it starts with none (then it is
// relative to the URL it came with).
size_t SchemeLength(const std::string& reference) {
  if (reference.empty() || !IsAsciiAlpha(reference[0])) return 0;
  for (size_t i = 1; i < reference.size(); ++i) {
    char c = reference[i];
    if (c == ':') return i + 1;
    if (!IsAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// "/a/b/../c/./d" becomes "/a/c/d"; a path that ends in "." or ".." keeps its final "/".
std::string WithoutDotSegments(const std::string& path) {
  std::vector<std::string> kept;
  bool ends_in_folder = false;
  // Starts at 1 to skip the leading "/" the path must have. For "/a/b/../c/./d" the list goes a, a
  // b, a, a c, a c d. Empty segments are kept, so "/a//b" and "/a/" stay as they are, and a ".."
  // with nothing left to drop is ignored.
  for (size_t start = 1;;) {
    size_t slash = path.find('/', start);
    bool last = slash == std::string::npos;
    std::string segment = path.substr(start, last ? std::string::npos : slash - start);
    if (segment == "." || segment == "..") {
      if (segment == ".." && !kept.empty()) kept.pop_back();
      ends_in_folder = last;
    } else {
      kept.push_back(segment);
      ends_in_folder = false;
    }
    if (last) break;
    start = slash + 1;
  }
  std::string result;
  for (const std::string& segment : kept) result += "/" + segment;
  if (ends_in_folder || result.empty()) result += "/";
  return result;
}

}  // namespace

bool KDI_ParseHttpUrl(const char* url, KdHttpUrl* out) {
  if (!url || !out || strncmp(url, kScheme, sizeof kScheme - 1) != 0) return false;
  // The path goes onto the request line unchanged, where a space or line break would end it early.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(url); *c; ++c)
    if (*c <= 0x20 || *c == 0x7F) return false;
  const char* host = url + sizeof kScheme - 1;
  const char* slash = strchr(host, '/');
  size_t host_length = slash ? static_cast<size_t>(slash - host) : strlen(host);
  // Only the host part is searched, so a colon in the path is no port. "h:8080/x" has a host part
  // of 6, a name of 1 and so 4 port digits; "h:" leaves 0 and is refused.
  const char* colon = static_cast<const char*>(memchr(host, ':', host_length));
  size_t name_length = colon ? static_cast<size_t>(colon - host) : host_length;
  if (name_length >= sizeof out->host) return false;
  out->port = 80;
  if (colon && !ParsePort(colon + 1, host_length - name_length - 1, &out->port)) return false;
  memcpy(out->host, host, name_length);
  out->host[name_length] = '\0';
  // Leading slashes are dropped because KDI_BuildHttpRequestHead writes one itself.
  const char* path = slash ? slash : host + host_length;
  while (*path == '/') ++path;
  out->path = path;
  return true;
}

bool KDI_ResolveHttpLocation(const char* base, const char* location, std::string* target) {
  if (!base || !location || !target) return false;
  std::string reference(location, strcspn(location, "#"));
  if (size_t scheme = SchemeLength(reference)) {
    // Only http: is followed; its letter case does not matter.
    if (scheme != 5 || !StartsWithIgnoringCase(reference.c_str(), "http:")) return false;
    *target = "http:" + reference.substr(scheme);
    return true;
  }
  if (reference.compare(0, 2, "//") == 0) {
    *target = "http:" + reference;
    return true;
  }
  // The asked URL: "http://" and its host part, then its path as it went on the request line.
  std::string asked(base, strcspn(base, "#"));
  size_t host_end = asked.find('/', sizeof kScheme - 1);
  std::string origin = asked.substr(0, host_end);
  // Extra slashes are skipped as in KDI_ParseHttpUrl, so a relative location is joined to the path
  // that was really requested.
  size_t path_start = host_end == std::string::npos ? std::string::npos : asked.find_first_not_of('/', host_end);
  std::string asked_path = "/" + (path_start == std::string::npos ? std::string() : asked.substr(path_start));
  std::string asked_file = asked_path.substr(0, asked_path.find('?'));

  // With an asked path of "/a/b?x", an empty reference gives "/a/b?x", "/c" gives "/c", "?y" gives
  // "/a/b?y" and "c" gives "/a/c".
  std::string path;
  if (reference.empty()) path = asked_path;
  else if (reference[0] == '/') path = reference;
  else if (reference[0] == '?') path = asked_file + reference;
  else path = asked_file.substr(0, asked_file.rfind('/') + 1) + reference;
  // The query is set aside first, as dots and slashes in it, such as "?p=../x", are not path
  // segments.
  size_t query = path.find('?');
  std::string file = path.substr(0, query);
  *target = origin + WithoutDotSegments(file) + (query == std::string::npos ? "" : path.substr(query));
  return true;
}

bool KDI_IsSafeHttpHeaderValue(const char* text) {
  if (!text) return false;
  // A line break would end the header line and turn the rest of the value into further lines.
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
    if ((*c < 0x20 && *c != '\t') || *c == 0x7F) return false;
  return true;
}

bool KDI_IsResolvableHostName(const char* host) {
  if (!host || !*host || strlen(host) > 253) return false;
  size_t label = 0;
  for (const char* c = host; *c; ++c) {
    if (*c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (IsAsciiAlnum(*c) || *c == '-' || *c == '_') {
      if (++label > 63) return false;
    } else {
      return false;
    }
  }
  // A label of 0 here means one final dot, which is allowed: "a.b." passes, while "a..b" was
  // refused in the loop.
  return label > 0 || host[strlen(host) - 1] == '.';
}

std::string KDI_BuildHttpRequestHead(int32_t kind, const KdHttpUrl& url, const char* content_type,
                                     int32_t data_length) {
  static const char* const kMethods[] = {"POST ", "GET ", "HEAD "};
  std::string head = kMethods[kind == KD_HTTP_POST ? 0 : kind == KD_HTTP_GET ? 1 : 2];
  head += "/";
  head += url.path;
  // Asking with HTTP/1.0 calls for an answer without chunked coding, which ReadBody does not
  // decode.
  head += " HTTP/1.0\r\n";
  head += "Accept: */*\r\n";
  head += "User-Agent: Mozilla/4.0\r\n";
  char line[64];
  snprintf(line, sizeof line, "Content-Length: %d\r\n", static_cast<int>(data_length));
  head += line;
  head += "Accept-Language: en-us\r\n";
  head += "Host: ";
  head += url.host;
  head += "\r\n";
  head += "Content-Type: ";
  head += content_type;
  head += "\r\n\r\n";
  return head;
}

// Returns the offset just past the first blank line, or 0 while none has arrived. "\r" is not
// counted, so "\n\n" ends a head too; "A\r\n\r\nB" gives 5, the index of "B".
size_t KDI_FindHttpHeadEnd(const char* text, size_t length) {
  size_t line_length = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      if (line_length == 0) return i + 1;
      line_length = 0;
    } else if (text[i] != '\r') {
      ++line_length;
    }
  }
  return 0;
}

std::string KDI_HttpStatusLine(const char* head) {
  if (!head) return std::string();
  return std::string(head, strcspn(head, "\r\n"));
}

int32_t KDI_HttpStatusCode(const char* head) {
  std::string line = KDI_HttpStatusLine(head);
  if (line.compare(0, 5, "HTTP/") != 0) return 0;
  size_t space = line.find(' ');
  // Three characters must follow the space: "HTTP/1.1 200" has it at 8 and just fits with 12.
  // code[3] is then at worst the closing 0 byte.
  if (space == std::string::npos || line.size() < space + 4) return 0;
  const char* code = line.c_str() + space + 1;
  for (int i = 0; i < 3; ++i)
    if (code[i] < '0' || code[i] > '9') return 0;
  if (code[3] != '\0' && code[3] != ' ') return 0;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

bool KDI_HttpHeaderValue(const char* head, const char* name, std::string* value) {
  if (!head || !name) return false;
  size_t name_length = strlen(name);
  // Header lines start after the status line.
  for (const char* line = strchr(head, '\n'); line && line[1]; line = strchr(line, '\n')) {
    ++line;
    // The colon must follow at once, so "Content" does not match "Content-Length". The first
    // matching line wins.
    if (!StartsWithIgnoringCase(line, name) || line[name_length] != ':') continue;
    const char* start = line + name_length + 1;
    while (*start == ' ' || *start == '\t') ++start;
    size_t length = strcspn(start, "\r\n");
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\t')) --length;
    value->assign(start, length);
    return true;
  }
  return false;
}

// A missing, empty or non-numeric value gives -1, which makes ReadBody read until the server
// closes the connection.
int64_t KDI_HttpContentLength(const char* head) {
  std::string text;
  if (!KDI_HttpHeaderValue(head, "Content-Length", &text) || text.empty()) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    // Anything this large is beyond every body limit; keep it from overflowing.
    if (value < (INT64_C(1) << 50)) value = value * 10 + (c - '0');
  }
  return value;
}

// Another 3xx code, such as 304, ends as KD_HTTP_FAILED_STATUS in RequestOnce.
bool KDI_IsHttpRedirect(int32_t status) { return status == 301 || status == 302 || status == 303 || status == 307; }
