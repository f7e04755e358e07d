#include "HostInput.h"

#include <curl/curl.h>

#include <memory>

#include "TextHelpers.h"

namespace {

struct CUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CCurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CCurlText = std::unique_ptr<char, CCurlTextDeleter>;

// Server name and path of `text` when it is a URL whose scheme libcurl knows.
bool ParseKnownUrl(const std::string& text, std::string& host, std::string& path) {
  // Without "://" libcurl would still accept "host:port" forms; only real URLs count.
  if (text.find("://") == std::string::npos) return false;
  std::unique_ptr<CURLU, CUrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK)
    return false;
  char* rawHost = nullptr;
  char* rawPath = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK) return false;
  const CCurlText hostText(rawHost);
  if (curl_url_get(url.get(), CURLUPART_PATH, &rawPath, 0) != CURLUE_OK) return false;
  const CCurlText pathText(rawPath);
  host = hostText.get();
  path = pathText.get();
  return true;
}

}  // namespace

bool NormalizeHostInput(std::string& text, std::string* user) {
  text = TrimBlanks(text);
  if (text.empty()) return false;

  std::string host;
  std::string path;
  if (ParseKnownUrl(text, host, path)) {
    text = host;
    if (user) *user = path;
    return true;
  }

  std::string userPart;
  const size_t at = text.find('@');
  if (at != std::string::npos) {
    userPart = text.substr(0, at);
    host = text.substr(at + 1);
    const size_t open = userPart.find_first_of("[<");
    if (open != std::string::npos) userPart.erase(0, open + 1);
    const size_t close = host.find_first_of("]>");
    if (close != std::string::npos) host.erase(close);
    text = host;
  }
  if (user) *user = userPart;
  return true;
}
