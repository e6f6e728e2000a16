// The text side of the HTTP client: URL checks and splitting, the request head, and reading the
// response head. Pure text work, free of windows.h, so it can be tested without sockets.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// The parts of an http:// URL.
struct KdHttpUrl {
  char host[256];    // without the port
  int32_t port;      // 80 unless the host part names one
  const char* path;  // inside the URL: after the first "/" of the host part, leading slashes removed
};

// Splits url. False when it does not start with "http://", holds a control character or a space
// (no caller may add header lines to the request), names a port that is not a number from 1 to
// 65535, or its host part is too long.
bool KDI_ParseHttpUrl(const char* url, KdHttpUrl* out);

// The URL a redirect's "Location:" value names, resolved against the URL that was asked for
// (an absolute http:// URL, "//host/path", "/path", "?query" or a path relative to the asked
// one's folder, with "." and ".." segments removed and any "#fragment" dropped). False when the
// location names another scheme, which the client does not follow. base must have passed
// KDI_ParseHttpUrl; the result still has to.
bool KDI_ResolveHttpLocation(const char* base, const char* location, std::string* target);

// Whether text can stand in a request header line: no control character (a tab aside) that
// could end the line and add lines of its own.
bool KDI_IsSafeHttpHeaderValue(const char* text);

// Whether the host name can be looked up at all: labels of letters, digits, "-" and "_"
// separated by single dots. Names that fail are never handed to the resolver.
bool KDI_IsResolvableHostName(const char* host);

// The request up to and including the blank line that ends its header (the data and the final
// "\r\n" follow it on the wire). kind is KD_HTTP_POST, _GET or _HEAD.
std::string KDI_BuildHttpRequestHead(int32_t kind, const KdHttpUrl& url, const char* content_type,
                                     int32_t data_length);

// Where the response head ends in text[0, length): the index just past the line feed that ends
// the first empty line (carriage returns do not count as content), or 0 while none was seen.
size_t KDI_FindHttpHeadEnd(const char* text, size_t length);

// The status code of the head's first line ("HTTP/1.0 404 Not Found" gives 404); 0 when the
// first line is not a status line. Nothing outside the first line counts.
int32_t KDI_HttpStatusCode(const char* head);
// The first line of the head, without its line end.
std::string KDI_HttpStatusLine(const char* head);
// The value of the header line named name (letter case ignored), without the blanks around it and
// cut at CR or LF. False when no such line exists.
bool KDI_HttpHeaderValue(const char* head, const char* name, std::string* value);
// The announced body length; -1 when "Content-Length:" is missing, negative or not a number.
int64_t KDI_HttpContentLength(const char* head);
// Whether the status code asks the client to go to the "Location:" URL.
bool KDI_IsHttpRedirect(int32_t status);
