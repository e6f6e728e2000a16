// The HTTP client's text side: a response as it arrives from the socket (head found, status,
// headers, announced length), then the redirect target it names resolved against the asked URL,
// parsed and turned into the next request, as the client follows a "Location:".
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "data/http_message.h"
#include "kalde/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  size_t head_end = KDI_FindHttpHeadEnd(text, size);
  if (head_end > size) __builtin_trap();
  std::string head(text, head_end ? head_end : size);
  int32_t status = KDI_HttpStatusCode(head.c_str());
  KDI_HttpStatusLine(head.c_str());
  KDI_HttpContentLength(head.c_str());
  std::string value;
  KDI_HttpHeaderValue(head.c_str(), "Content-Type", &value);
  KDI_IsSafeHttpHeaderValue(value.c_str());
  if (KDI_IsHttpRedirect(status) && KDI_HttpHeaderValue(head.c_str(), "Location", &value)) {
    KdHttpUrl url;
    std::string target;
    if (KDI_ResolveHttpLocation("http://fuzz.example:8080//dir/page?q=/x", value.c_str(), &target) &&
        KDI_ParseHttpUrl(target.c_str(), &url)) {
      if (strnlen(url.host, sizeof url.host) == sizeof url.host) __builtin_trap();
      KDI_IsResolvableHostName(url.host);
      std::string request = KDI_BuildHttpRequestHead(KD_HTTP_GET, url, "application/octet-stream", 0);
      // No outside text may add a header line of its own.
      if (request.find("\r\n\r\n") != request.size() - 4) __builtin_trap();
    }
  }
  return 0;
}
