#include "Throughput.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "EmbeddedObjects.h"
#include "core/BusyFlag.h"
#include "core/CurlOnDemand.h"
#include "core/StopSignal.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "core/TextHelpers.h"
#include "tools/RunListener.h"

namespace {

using Clock = std::chrono::steady_clock;

CBusyFlag g_throughputBusy;

constexpr const char* kAgent = "Velumar Morvane";

uint64_t MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
  if (to <= from) return 0;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

std::string ThreeDigits(uint64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
  return text;
}

// ---- URLs ----

struct CUrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CUrlHandle = std::unique_ptr<CURLU, CUrlDeleter>;

std::string UrlPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string value = text;
  curl_free(text);
  return value;
}

struct CParsedUrl {
  std::string scheme;  // lower case
  std::string object;  // the path with its query: what the server is asked for
  std::string origin;  // scheme, user, host and port, without a path
  std::string host;
};

std::optional<CParsedUrl> ParseUrl(const std::string& text) {
  const CUrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                              CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  CParsedUrl url;
  url.scheme = UrlPart(handle.get(), CURLUPART_SCHEME);
  url.host = UrlPart(handle.get(), CURLUPART_HOST);
  url.object = UrlPart(handle.get(), CURLUPART_PATH);
  if (url.object.empty()) url.object = "/";
  if (const std::string query = UrlPart(handle.get(), CURLUPART_QUERY); !query.empty()) {
    url.object += "?" + query;
  }
  if (curl_url_set(handle.get(), CURLUPART_PATH, "/", 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  url.origin = UrlPart(handle.get(), CURLUPART_URL);
  if (!url.origin.empty() && url.origin.back() == '/') url.origin.pop_back();
  return url;
}

// Scheme, host and port alike (the port as the scheme implies it when not written).
bool SameServer(const std::string& a, const std::string& b) {
  const CUrlHandle first(curl_url());
  const CUrlHandle second(curl_url());
  if (!first || !second || curl_url_set(first.get(), CURLUPART_URL, a.c_str(), 0) != CURLUE_OK ||
      curl_url_set(second.get(), CURLUPART_URL, b.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    const unsigned flags = part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0;
    std::string left = UrlPart(first.get(), part, flags);
    std::string right = UrlPart(second.get(), part, flags);
    std::ranges::transform(left, left.begin(), [](unsigned char c) { return std::tolower(c); });
    std::ranges::transform(right, right.begin(), [](unsigned char c) { return std::tolower(c); });
    if (left != right) return false;
  }
  return true;
}

bool IsAccepted(const std::optional<CParsedUrl>& url) {
  return url && (url->scheme == "http" || url->scheme == "https" || url->scheme == "ftp");
}

// A path as found in a page may hold blanks or control characters, which no URL takes as
// they stand; everything else goes to the server as found.
std::string EscapeForUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// "12.345 ms" from microseconds.
std::string SplitMilliseconds(curl_off_t microseconds) {
  const auto value = static_cast<uint64_t>(std::max<curl_off_t>(microseconds, 0));
  return std::to_string(value / 1000) + "." + ThreeDigits(value % 1000) + " ms";
}

void ReportStatus(IRunListener& listener, const std::string& text) {
  listener.OnReadout(kThroughputStatus, text, EReadoutColor::kYellow);
}

// ---- One run on libcurl ----

struct CEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CMultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// How one transfer ended.
struct CTransferEnd {
  CURLcode code = CURLE_OK;
  bool stopped = false;
};

// One easy handle for the whole run, so the items of a page share the connection, driven by
// a multi handle of its own whose waits also watch the stop's descriptor: a stop ends a name
// look-up, a connect or a stalled transfer at once. The callbacks turn libcurl's progress
// into the status read-out and the FTP reads into rows.
class CThroughputRun {
 public:
  CThroughputRun(const CThroughputTool::Input& input, const CStopSignal& stop,
                 IRunListener& listener)
      : m_input(input), m_stop(stop), m_listener(listener) {}
  ~CThroughputRun() { Close(); }
  CThroughputRun(const CThroughputRun&) = delete;
  CThroughputRun& operator=(const CThroughputRun&) = delete;

  CResult Run(const CParsedUrl& url) {
    if (!Open()) return CResult::Failed(ids::kThroughputUnknownError);
    return url.scheme == "ftp" ? RunFtp(url) : RunHttp(url);
  }

  // Ends the connections (the closing statuses come from here) and releases libcurl.
  void Close() {
    // Ending an FTP session waits for the server's answer to QUIT, up to two minutes, with no
    // callback to stop it: after a stop, the control connection is cut first and nothing is
    // waited for.
    if (m_stop.IsStopped() && m_controlFd >= 0) shutdown(m_controlFd, SHUT_RDWR);
    if (m_multi && m_easy) curl_multi_remove_handle(m_multi.get(), m_easy.get());
    m_easy.reset();
    m_multi.reset();
  }

  uint64_t Items() const { return m_statistics.Items(); }

 private:
  bool Open() {
    m_easy.reset(curl_easy_init());
    m_multi.reset(curl_multi_init());
    if (!m_easy || !m_multi) return false;
    CURL* easy = m_easy.get();
    // Appending keeps the list's head; a failed append leaves the list as it was.
    m_headers.reset(curl_slist_append(nullptr, "Accept: text/*"));
    if (!m_headers ||
        curl_slist_append(m_headers.get(), "User-Agent: Velumar Morvane") == nullptr) {
      return false;
    }
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers.get());
    // The items are asked for as found, "../" and all.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    SetCredentials(true);
    // Certificates where the environment names them, as the curl tool reads it.
    for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
      if (const char* file = std::getenv(variable); file != nullptr && *file != '\0') {
        curl_easy_setopt(easy, CURLOPT_CAINFO, file);
        m_caBundle = file;
        break;
      }
    }
    if (m_caBundle.empty()) {
      const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
      if (version != nullptr && version->cainfo != nullptr) m_caBundle = version->cainfo;
    }
    if (const char* folder = std::getenv("SSL_CERT_DIR"); folder != nullptr && *folder != '\0') {
      curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    }

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CThroughputRun::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CThroughputRun::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CThroughputRun::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &CThroughputRun::OnResolverStart);
    curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CThroughputRun::OnOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CThroughputRun::OnPrereq);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CThroughputRun::OnCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    return true;
  }

  // The user and password of the inputs, or none.
  void SetCredentials(bool given) {
    CURL* easy = m_easy.get();
    if (given && (!m_input.user.empty() || !m_input.password.empty())) {
      curl_easy_setopt(easy, CURLOPT_USERNAME, m_input.user.c_str());
      curl_easy_setopt(easy, CURLOPT_PASSWORD, m_input.password.c_str());
      // HTTP: the credentials go out only when a server asks for them.
      curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    } else {
      curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
      curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
    }
  }

  CResult RunFtp(const CParsedUrl& url) {
    ReportStatus(m_listener, LoadString(ids::kThroughputFtpConnecting));
    CURL* easy = m_easy.get();
    curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");  // active mode
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    // libcurl hands over what each receive brought; at this size a read of the file is
    // rarely more than one receive.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(kThroughputFtpRead));
    m_ftp = true;
    m_object = url.object;
    m_host = url.host;
    const uint64_t firstRow = Items() + 1;
    const CTransferEnd end = Transfer(m_input.url);
    if (end.stopped) return CResult::Stopped();
    if (end.code != CURLE_OK) return Failure(end.code);
    if (m_readFill > 0) AddRead(m_readFill);  // the last, shorter read, if still open
    ReportTimes(Items() >= firstRow ? FtpRowRange(firstRow, Items()) : std::string(), m_object);
    return CResult::Ok();
  }

  CResult RunHttp(const CParsedUrl& url) {
    CURL* easy = m_easy.get();
    std::string pageUrl = url.origin + EscapeForUrl(url.object);  // after item 0: where it ended
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Redirects as a browser takes them; never to another scheme than the web's own.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kThroughputMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    m_host = url.host;
    std::vector<std::string> objects{url.object};
    for (size_t i = 0; i < objects.size(); ++i) {
      if (m_stop.IsStopped()) return CResult::Stopped();
      const std::optional<std::string> target =
          i == 0 ? pageUrl : EmbeddedObjectUrl(pageUrl, objects[i]);
      if (!target) continue;
      // The user's credentials are for the server of the URL given (libcurl keeps them from
      // the servers a redirect leads to); an object elsewhere never sees them, even when
      // its server asks.
      SetCredentials(i == 0 || SameServer(*target, m_input.url));
      m_keepBody = i == 0;
      m_body.clear();
      const CTransferEnd end = Transfer(*target);
      if (end.stopped) return CResult::Stopped();
      if (end.code != CURLE_OK) return Failure(end.code);
      const Clock::time_point done = m_bodyBytes > 0 ? m_lastByte : m_headersDone;
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      if (i == 0) {
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective != nullptr) {
          pageUrl = effective;
        }
        ReportFinalUrl();
      }
      const std::string number = std::to_string(Items() + 1);
      if (status == 200) {
        // From the moment the first status was known to the last byte: the redirects are
        // part of the item's time.
        const uint64_t milliseconds =
            std::max<uint64_t>(MillisecondsBetween(m_firstHeadersDone, done), 1);
        m_statistics.Add(milliseconds, m_bodyBytes);
        m_statistics.Report(m_listener);
        if (i == 0) FindEmbeddedObjects(m_body, objects);
        m_listener.OnRow({number, objects[i], ThroughputMilliseconds(milliseconds),
                          std::to_string(m_bodyBytes) + " bytes"});
      } else {
        m_statistics.AddUnmeasured();
        m_listener.OnRow({number, objects[i], "ERROR " + std::to_string(status), ""});
      }
      m_body.clear();
      m_body.shrink_to_fit();
      ReportTimes("#" + number, objects[i]);
    }
    return CResult::Ok();
  }

  // One transfer of `url` to its end, its failure or a stop.
  CTransferEnd Transfer(const std::string& url) {
    CURL* easy = m_easy.get();
    CURLM* multi = m_multi.get();
    m_error[0] = '\0';
    m_lastReply.clear();
    m_answered = false;
    m_bodyStarted = false;
    m_requestSent = false;
    m_readFill = 0;
    m_bodyBytes = 0;
    m_statusKnown = false;
    m_lastHeader = m_headersDone = m_firstHeadersDone = m_lastByte = Clock::now();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    CTransferEnd end;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      end.code = CURLE_OUT_OF_MEMORY;
      return end;
    }
    for (bool done = false; !done;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        end.code = CURLE_OUT_OF_MEMORY;
        break;
      }
      int left = 0;
      while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          end.code = message->data.result;
          done = true;
        }
      }
      if (done) break;
      if (m_stop.IsStopped()) {
        end.stopped = true;
        break;
      }
      curl_waitfd stopFd{m_stop.Descriptor(), CURL_WAIT_POLLIN, 0};
      if (curl_multi_poll(multi, &stopFd, 1, 1000, nullptr) != CURLM_OK) {
        end.code = CURLE_OUT_OF_MEMORY;
        break;
      }
    }
    // Removing the handle ends a transfer cut short (and its connection); a finished one
    // leaves its connection to the next item.
    curl_multi_remove_handle(multi, easy);
    // A write or progress callback that refused because of the stop ends the same way.
    if (m_stop.IsStopped() && end.code != CURLE_OK) end.stopped = true;
    if (end.code == CURLE_OK && !end.stopped)
      ReportStatus(m_listener, LoadString(ids::kThroughputReceived));
    return end;
  }

  CResult Failure(CURLcode code) const {
    // libcurl's own words ("path? access rights?") do not say what is missing or how to mend it.
    if (code == CURLE_SSL_CACERT_BADFILE) {
      return CResult::FailedWithText(
          FormatMessageText(UiText("throughput.noCaBundle"),
                            std::vector<std::string>{m_caBundle.empty() ? "?" : m_caBundle}));
    }
    std::string text = m_error;
    const std::string reason = curl_easy_strerror(code);
    // A refusal by an FTP server is its own last reply. libcurl's buffer keeps the first
    // message of the transfer, which may be of a step it went on from (EPRT before PORT).
    if (m_ftp && (m_lastReply.starts_with('4') || m_lastReply.starts_with('5'))) {
      text = reason + ": " + m_lastReply;
    } else if (text.empty()) {
      text = reason;
    } else if (text.find(reason) == std::string::npos) {
      text = reason + ": " + text;
    }
    if (text.empty()) return CResult::Failed(ids::kThroughputUnknownError);
    return CResult::FailedWithText(text);
  }

  // The page's URL after its redirects, when there were any.
  void ReportFinalUrl() {
    long redirects = 0;
    char* url = nullptr;
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK ||
        redirects <= 0 ||
        curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK ||
        url == nullptr) {
      return;
    }
    m_listener.OnReadout(kThroughputFinalUrl, UrlWithoutPassword(url), EReadoutColor::kYellow);
  }

  static std::string FtpRowRange(uint64_t first, uint64_t last) {
    return first == last ? "#" + std::to_string(first)
                         : "#" + std::to_string(first) + "-#" + std::to_string(last);
  }

  // The item's times as curl splits them, each counted from the start of the transfer.
  void ReportTimes(const std::string& rows, const std::string& name) {
    curl_off_t lookup = 0;
    curl_off_t connect = 0;
    curl_off_t firstByte = 0;
    curl_off_t total = 0;
    curl_easy_getinfo(m_easy.get(), CURLINFO_NAMELOOKUP_TIME_T, &lookup);
    curl_easy_getinfo(m_easy.get(), CURLINFO_CONNECT_TIME_T, &connect);
    curl_easy_getinfo(m_easy.get(), CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
    curl_easy_getinfo(m_easy.get(), CURLINFO_TOTAL_TIME_T, &total);
    m_listener.OnText((rows.empty() ? "" : rows + " ") + name + ": lookup " +
                      SplitMilliseconds(lookup) + ", connect " + SplitMilliseconds(connect) +
                      ", first byte " + SplitMilliseconds(firstByte) + ", total " +
                      SplitMilliseconds(total) + "\r\n");
  }

  // An FTP read of `bytes` has completed: a row with the time it took.
  void AddRead(size_t bytes) {
    const uint64_t milliseconds =
        std::max<uint64_t>(MillisecondsBetween(m_readStart, Clock::now()), 1);
    m_readFill = 0;
    m_statistics.Add(milliseconds, bytes);
    m_statistics.Report(m_listener);
    m_listener.OnRow({std::to_string(Items()), m_object, ThroughputMilliseconds(milliseconds),
                      std::to_string(bytes) + " bytes"});
    // The next read starts once the row is shown, as the time of a read leaves the display
    // out.
    m_readStart = Clock::now();
  }

  // The body (HTTP) or the file's bytes (FTP).
  static size_t OnWrite(char* data, size_t size, size_t count, void* context) {
    auto& run = *static_cast<CThroughputRun*>(context);
    const size_t bytes = size * count;
    if (!run.m_bodyStarted) {
      run.m_bodyStarted = true;
      run.m_readStart = run.m_lastHeader;  // the file was opened by the last reply
    }
    run.m_bodyBytes += bytes;
    run.m_lastByte = Clock::now();
    if (!run.m_ftp) {
      if (run.m_keepBody && run.m_body.size() < kThroughputMaxScannedBody) {
        run.m_body.append(data, std::min(bytes, kThroughputMaxScannedBody - run.m_body.size()));
      }
      return run.m_stop.IsStopped() ? 0 : bytes;
    }
    for (size_t left = bytes; left > 0;) {
      const size_t taken = std::min(left, kThroughputFtpRead - run.m_readFill);
      run.m_readFill += taken;
      left -= taken;
      if (run.m_readFill < kThroughputFtpRead) break;
      run.AddRead(kThroughputFtpRead);
      // A stop ends the download between two reads.
      if (run.m_stop.IsStopped()) return 0;
    }
    // The file's last byte (its size came with the server's SIZE reply) ends the last,
    // shorter read; the server's closing reply may take a while longer.
    curl_off_t fileSize = -1;
    curl_easy_getinfo(run.m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &fileSize);
    if (run.m_readFill > 0 && fileSize > 0 && run.m_bodyBytes == static_cast<uint64_t>(fileSize)) {
      run.AddRead(run.m_readFill);
    }
    return bytes;
  }

  // HTTP header lines, FTP server replies.
  static size_t OnHeader(char* data, size_t size, size_t count, void* context) {
    auto& run = *static_cast<CThroughputRun*>(context);
    const size_t bytes = size * count;
    run.m_lastHeader = Clock::now();
    if (run.m_ftp) {
      // FTP: a line of the server's replies.
      std::string_view line(data, std::min(bytes, kThroughputMaxReplyShown));
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
      run.m_lastReply = line;
    }
    // The replies to the FTP login come before the request; the first line after it answers.
    if (run.m_requestSent && !run.m_answered) {
      run.m_answered = true;
      ReportStatus(run.m_listener, LoadString(ids::kThroughputSent));
      ReportStatus(run.m_listener, LoadString(ids::kThroughputReceiving));
    }
    // The blank line ends the headers: the status is known from here.
    if (bytes <= 2 && (bytes == 0 || data[0] == '\r' || data[0] == '\n')) {
      run.m_headersDone = run.m_lastHeader;
      if (!run.m_statusKnown) run.m_firstHeadersDone = run.m_lastHeader;
      run.m_statusKnown = true;
    }
    return bytes;
  }

  static int OnProgress(void* context, curl_off_t /*downloadTotal*/, curl_off_t /*downloaded*/,
                        curl_off_t /*uploadTotal*/, curl_off_t /*uploaded*/) {
    return static_cast<CThroughputRun*>(context)->m_stop.IsStopped() ? 1 : 0;
  }

  // A new connection needs the server's address (a reused one does not). Once connected, a
  // look-up is the local address of an FTP data port, which shows nothing.
  static int OnResolverStart(void* /*resolverState*/, void* /*reserved*/, void* context) {
    auto& run = *static_cast<CThroughputRun*>(context);
    if (run.m_controlFd < 0) {
      ReportStatus(run.m_listener, FormatString(ids::kThroughputResolving, {run.m_host}));
    }
    return 0;
  }

  // Each address tried for the connection; later sockets of a connected run are FTP data
  // connections and show nothing.
  static curl_socket_t OnOpenSocket(void* context, curlsocktype purpose,
                                    struct curl_sockaddr* address) {
    auto& run = *static_cast<CThroughputRun*>(context);
    const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    if (purpose == CURLSOCKTYPE_IPCXN && run.m_controlFd < 0) {
      run.m_candidates.push_back(fd);
      ReportStatus(run.m_listener,
                   FormatString(ids::kThroughputResolved, {AddressText(address->addr)}));
      ReportStatus(run.m_listener, LoadString(ids::kThroughputConnecting));
    }
    return fd;
  }

  // Connected (or reused) and about to send the request.
  static int OnPrereq(void* context, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                      int localPort) {
    auto& run = *static_cast<CThroughputRun*>(context);
    if (run.m_controlFd < 0) {
      // The connection is the candidate bound to the local port the request goes out from.
      for (const int fd : run.m_candidates) {
        sockaddr_storage local{};
        socklen_t length = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            PortOf(local) == localPort) {
          run.m_controlFd = fd;
        }
      }
      run.m_candidates.clear();
      ReportStatus(run.m_listener, LoadString(ids::kThroughputConnected));
    }
    run.m_requestSent = true;
    ReportStatus(run.m_listener, LoadString(ids::kThroughputSending));
    return CURL_PREREQFUNC_OK;
  }

  static int OnCloseSocket(void* context, curl_socket_t fd) {
    auto& run = *static_cast<CThroughputRun*>(context);
    std::erase(run.m_candidates, fd);
    if (fd != run.m_controlFd) return close(fd);
    ReportStatus(run.m_listener, LoadString(ids::kThroughputClosing));
    const int result = close(fd);
    run.m_controlFd = -1;
    ReportStatus(run.m_listener, LoadString(ids::kThroughputClosed));
    return result;
  }

  static int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
      return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
      return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
  }

  static std::string AddressText(const sockaddr& address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = nullptr;
    if (address.sa_family == AF_INET) {
      raw = &reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    } else if (address.sa_family == AF_INET6) {
      raw = &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    }
    if (raw == nullptr || inet_ntop(address.sa_family, raw, text, sizeof(text)) == nullptr) {
      return {};
    }
    return text;
  }

  const CThroughputTool::Input& m_input;
  const CStopSignal& m_stop;
  IRunListener& m_listener;
  std::unique_ptr<CURLM, CMultiDeleter> m_multi;
  std::unique_ptr<CURL, CEasyDeleter> m_easy;
  std::unique_ptr<curl_slist, CSlistDeleter> m_headers;
  char m_error[CURL_ERROR_SIZE] = {};
  std::string m_lastReply;  // FTP: the server's last reply line of the transfer
  std::string m_caBundle;  // the CA certificates HTTPS is checked against, for its error
  CThroughputStatistics m_statistics;

  std::string m_host;    // the server, for the resolving status
  std::string m_object;  // FTP: the file's path, every row's name
  bool m_ftp = false;

  // The connection: sockets tried while connecting, then the one connected.
  std::vector<int> m_candidates;
  int m_controlFd = -1;

  // The current item.
  bool m_requestSent = false;
  bool m_answered = false;
  bool m_bodyStarted = false;
  Clock::time_point m_lastHeader;
  Clock::time_point m_headersDone;       // the last response's headers ended
  bool m_statusKnown = false;            // the first response's headers ended
  Clock::time_point m_firstHeadersDone;  // then
  Clock::time_point m_lastByte;
  bool m_keepBody = false;
  std::string m_body;  // the page, for the scan; at most kThroughputMaxScannedBody
  uint64_t m_bodyBytes = 0;
  // FTP: the read being gathered.
  size_t m_readFill = 0;
  Clock::time_point m_readStart;
};

}  // namespace

// ---- Statistics and their texts ----

void CThroughputStatistics::Add(uint64_t milliseconds, uint64_t bytes) {
  milliseconds = std::max<uint64_t>(milliseconds, 1);
  m_longest = std::max(m_longest, milliseconds);
  m_shortest = m_measured ? std::min(m_shortest, milliseconds) : milliseconds;
  m_measured = true;
  m_totalMs += milliseconds;
  m_totalBytes += bytes;
  ++m_items;
}

void CThroughputStatistics::Report(IRunListener& listener) const {
  const EReadoutColor yellow = EReadoutColor::kYellow;
  // Error rows count in the divisor: they lower the average.
  listener.OnReadout(kThroughputAverage,
                     ThroughputMilliseconds(m_items == 0 ? 0 : m_totalMs / m_items), yellow);
  listener.OnReadout(kThroughputMaximum, ThroughputMilliseconds(m_longest), yellow);
  listener.OnReadout(kThroughputMinimum, ThroughputMilliseconds(m_shortest), yellow);
  listener.OnReadout(kThroughputRate, ThroughputRate(m_totalBytes, m_totalMs), yellow);
  listener.OnReadout(kThroughputTotalSize, ThroughputKilobytes(m_totalBytes), yellow);
  listener.OnReadout(kThroughputTotalTime, ThroughputSeconds(m_totalMs), yellow);
}

std::string ThroughputMilliseconds(uint64_t milliseconds) {
  return std::to_string(milliseconds) + " ms";
}

std::string ThroughputRate(uint64_t bytes, uint64_t milliseconds) {
  if (milliseconds == 0) return "0 bps";
  // bytes × 1000 / ms without the product's overflow.
  const uint64_t rate = bytes / milliseconds * 1000 + bytes % milliseconds * 1000 / milliseconds;
  return std::to_string(rate) + " bps";
}

std::string ThroughputKilobytes(uint64_t bytes) {
  return std::to_string(bytes / 1024) + "." + ThreeDigits(bytes % 1024 * 1000 / 1024) + " Kb";
}

std::string ThroughputSeconds(uint64_t milliseconds) {
  return std::to_string(milliseconds / 1000) + "." + ThreeDigits(milliseconds % 1000) + " sec";
}

std::string ThroughputEndStatus(uint64_t elapsedMilliseconds, uint64_t items) {
  return FormatString(ids::kThroughputEndStatus,
                      {std::to_string(elapsedMilliseconds / 1000),
                       ThreeDigits(elapsedMilliseconds % 1000), std::to_string(items)});
}

std::string UrlWithoutPassword(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t authority = scheme + 3;
  const size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
  // The user part ends at the authority's last "@"; its password starts at its first ":".
  const size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at == std::string::npos || at < authority) return url;
  const size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon) + url.substr(at);
}

std::optional<std::string> EmbeddedObjectUrl(const std::string& pageUrl,
                                             const std::string& reference) {
  const CUrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, pageUrl.c_str(), 0) != CURLUE_OK ||
      curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  // HTML drops the blanks around a URL. A reference of nothing but a fragment (or nothing at
  // all) is the page itself, which libcurl's resolver would cut to the page's folder.
  const std::string trimmed = TrimBlanks(reference);
  if (!trimmed.empty() && trimmed.front() != '#' &&
      curl_url_set(handle.get(), CURLUPART_URL, EscapeForUrl(trimmed).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::string scheme = UrlPart(handle.get(), CURLUPART_SCHEME);
  if ((scheme != "http" && scheme != "https") ||
      curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string url = UrlPart(handle.get(), CURLUPART_URL);
  if (url.empty()) return std::nullopt;
  return url;
}

// ---- The tool ----

const CToolIdentity CThroughputTool::kIdentity{
    ids::kCaptionThroughput, ids::kCommandThroughput, "Throughput", "throughput",
    "times the download of a web page and its embedded objects, or of an FTP file",
    /*needsMib=*/false, /*reportsFailedRuns=*/true};

std::vector<CInputField<CThroughputTool::Input>> CThroughputTool::Inputs() {
  return {
      {{.name = "URL",
        .labelKey = "5014.url",
        .help = "http://, https:// or ftp:// URL; http:// is put in front of one without a "
                "scheme",
        .required = true},
       &Input::url},
      {{.name = "USER",
        .labelKey = "5014.1011",
        .cliOption = "user",
        .help = "user name for the FTP server or the web site"},
       &Input::user},
      {{.name = "PASSWORD",
        .labelKey = "5014.1060",
        .cliOption = "password",
        .help = "the user's password",
        .fromStdin = true},
       &Input::password},
  };
}

std::vector<CSettingField<CThroughputTool::Settings>> CThroughputTool::SettingFields() {
  return {};
}

std::vector<std::string> CThroughputTool::Columns() {
  return {LoadString(ids::kColumnOrdinal), LoadString(ids::kColumnFileName),
          LoadString(ids::kColumnTime), LoadString(ids::kColumnSize)};
}

std::vector<CReadoutDeclaration> CThroughputTool::Readouts() {
  const EReadoutColor yellow = EReadoutColor::kYellow;
  return {{kThroughputMaximum, "5014.1020", "1020", "0 ms", yellow},
          {kThroughputMinimum, "5014.1021", "1021", "0 ms", yellow},
          {kThroughputAverage, "5014.1023", "1023", "0 ms", yellow},
          {kThroughputRate, "5014.1103", "1103", "0 bps", yellow},
          {kThroughputTotalTime, "5014.1101", "1101", "0 ms", yellow},
          {kThroughputTotalSize, "5014.1102", "1102", "0 Kb", yellow},
          {kThroughputStatus, "5014.state", "1104", "", yellow},
          {kThroughputFinalUrl, "5014.finalUrl", "finalUrl", "", yellow}};
}

CResult CThroughputTool::Check(Input& input, const Settings& /*settings*/) {
  // Without libcurl no URL would parse: say what is missing rather than call the URL bad.
  if (const std::string problem = CurlLoadProblem(); !problem.empty()) {
    return CResult::FailedWithText(
        FormatMessageText(UiText("throughput.noCurl"), std::vector<std::string>{problem}));
  }
  std::string url = TrimBlanks(input.url);
  if (!IsAccepted(ParseUrl(url))) {
    // A scheme of its own is not taken for a host name ("gopher://x" is no http://gopher).
    if (url.find("://") != std::string::npos) return CResult::Failed(ids::kThroughputBadUrl, "URL");
    url = "http://" + url;
    if (!IsAccepted(ParseUrl(url))) return CResult::Failed(ids::kThroughputBadUrl, "URL");
  }
  input.url = url;
  return CResult::Ok();
}

CResult CThroughputTool::Run(const Input& input, const Settings& /*settings*/,
                             Services& /*services*/, const CStopSignal& stop,
                             IRunListener& listener) {
  const CBusyFlag::CGuard busy(g_throughputBusy);
  if (!busy) return CResult::Ok();
  const Clock::time_point start = Clock::now();
  CThroughputRun run(input, stop, listener);
  CResult result = CResult::Stopped();
  try {
    if (!stop.IsStopped()) {
      const std::optional<CParsedUrl> url = ParseUrl(input.url);
      result = IsAccepted(url) ? run.Run(*url) : CResult::Failed(ids::kThroughputBadUrl, "URL");
    }
  } catch (const std::exception&) {
    result = CResult::Failed(ids::kThroughputUnknownError);
  }
  run.Close();
  // Always, also after a stop or a failure: the rows and statistics so far stay.
  ReportStatus(listener,
               ThroughputEndStatus(MillisecondsBetween(start, Clock::now()), run.Items()));
  return result;
}

std::string CThroughputTool::Report(const Input& input, const Settings& /*settings*/,
                                    const CRunOutput& output) {
  std::string report =
      LoadString(ids::kCaptionThroughput) + "\r\n" + UiText("5014.url") + " " +
      UrlWithoutPassword(input.url) + "\r\n";
  for (const CReadoutDeclaration& readout : Readouts()) {
    const std::string_view name = readout.name;
    if (name == kThroughputStatus || name == kThroughputFinalUrl) continue;
    report +=
        UiText(readout.labelKey) + " " + output.Readout(readout.name, readout.initialText) + "\r\n";
  }
  report += output.Readout(kThroughputStatus, "") + "\r\n\r\n";
  report += ListToText(Columns(), output.rows);
  // Only a redirected page has one; the other runs keep the report as it always was.
  // A copy: Readout hands back its fallback, a temporary here, when the run had none.
  if (const std::string finalUrl = output.Readout(kThroughputFinalUrl, ""); !finalUrl.empty()) {
    report += UiText("5014.finalUrl") + " " + finalUrl + "\r\n";
  }
  return report;
}

std::string CThroughputTool::CommandLineSummary(const CRunOutput& output) {
  std::string text = output.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

const CToolDescriptor& ThroughputTool() { return DescriptorOf<CThroughputTool>(); }
