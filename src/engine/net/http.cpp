// The worker drives every transfer through one curl multi handle and sleeps in
// curl_multi_poll; new requests and shutdown wake it. Nothing here touches the console or
// the callers' objects from the worker: results, with their messages, go back through a
// queue that the frame thread empties in pump().
#include "engine/net/http.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace engine::net {
namespace {

// Fetches web addresses on a worker thread and delivers the answers on the thread that calls pump.
// submit checks a request and queues it in the inbox; run starts it, finish turns curl's result
// into an answer, and the outbox carries it to pump, which calls the callback. Each Transfer is
// owned by one stage at a time, so the mutex guards the two queues and not its fields. Refused
// requests go straight to the outbox. stop joins the worker before it clears the queues, and
// answers still waiting there are dropped.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Accepts a single path component: a slash or a dot name would lead out of the folder, and a zero
// byte would cut the path short in the system calls.
bool validFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Shortens only exact multiples, so no figure is rounded: 5242880 gives "5 MB", but 1536 gives
// "1536 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

constexpr long kMaxHostConnections = 8;

// Guards trustedFile, which may be set on one thread while limits are made on another.
std::mutex& trustedLock() {
  static std::mutex m;
  return m;
}
std::string& trustedFile() {
  static std::string f;
  return f;
}

// Copies the path at this moment; a later setTrustedCertificates affects only limits made after
// it.
Limits withTrusted(Limits l) {
  std::lock_guard<std::mutex> lock(trustedLock());
  l.caFile = trustedFile();
  return l;
}

}  // namespace

Limits textLimits() {
  Limits l;
  l.totalTimeoutMs = 20000;
  l.maxBytes = std::size_t{1} << 20;
  return withTrusted(l);
}
Limits imageLimits() {
  Limits l;
  l.totalTimeoutMs = 30000;
  l.maxBytes = std::size_t{5} << 20;
  return withTrusted(l);
}

void setTrustedCertificates(std::string pemFile) {
  std::lock_guard<std::mutex> lock(trustedLock());
  trustedFile() = std::move(pemFile);
}

// Writes to why only on refusal and accepts null there, so callers that need just the verdict can
// leave it out.
bool isAllowedAddress(const std::string& url, std::string* why) {
  auto fail = [&](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  // The unsigned type matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and
  // fail the first comparison.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return fail("the address contains spaces or control characters");
  // Needed here too, since an address may be checked before any client exists.
  globalInit();
  CURLU* u = curl_url();
  if (!u) return fail("out of memory");
  bool ok = false;
  std::string reason = "not a web address";
  // Without a scheme curl would guess one; an address must say http or https itself.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u, CURLUPART_HOST, &host, 0);
    // An address with a foreign scheme still parses because of the flag above, so the reason can
    // name it, as in "(not ftp)".
    std::string s = scheme ? scheme : "";
    if (s != "http" && s != "https")
      reason = "only http and https addresses are fetched" +
               (s.empty() ? std::string() : " (not " + s + ")");
    else if (!host || !*host)
      reason = "the address has no host";
    else
      ok = true;
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return ok || fail(reason);
}

bool isLoopbackAddress(const std::string& url) {
  if (!isAllowedAddress(url)) return false;
  CURLU* u = curl_url();
  if (!u) return false;
  char* host = nullptr;
  bool loopback = false;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
    std::string h = host;
    for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An IPv6 host comes from the URL parser in its brackets; the bare form is accepted as well.
    loopback = h == "127.0.0.1" || h == "localhost" || h == "[::1]" || h == "::1";
  }
  curl_free(host);
  curl_url_cleanup(u);
  return loopback;
}

struct HttpClient::Impl {
  // One request on its way from submit to its callback. curl holds pointers to it and to its
  // errbuf while it runs, so it must not move in memory; the queues pass the unique_ptr along
  // instead.
  struct Transfer {
    bool isDownload = false;
    std::string url;
    std::string fileName;  // download: the name asked for
    std::string folder;    // download: where it goes
    std::string target;    // download: the full path
    std::string partial;   // download: the hidden file the body goes to until it is whole
    int fd = -1;
    Limits limits;
    Owner owner;
    std::function<void(const Response&)> onAnswer;
    std::function<void(const DownloadResult&)> onDone;
    // Filled by the worker.
    CURL* easy = nullptr;
    std::string body;
    // Counts body bytes as onData gets them, for texts and downloads alike; finish also uses it to
    // detect an empty download.
    std::size_t received = 0;
    // curl reports only a failed write when onData gives up, so these fields keep the real cause
    // for finish.
    bool tooLarge = false;
    bool writeFailed = false;
    int writeErrno = 0;
    char errbuf[CURL_ERROR_SIZE] = {};
    Response response;
    std::string message;  // the console line, if any
  };
  using TransferPtr = std::unique_ptr<Transfer>;

  std::mutex mutex;
  std::deque<TransferPtr> inbox;   // requested, not yet started
  std::deque<TransferPtr> outbox;  // finished, waiting for pump
  std::atomic<bool> stopping{false};
  // Counts requests from submit until pump takes up their answer, refused ones included.
  std::atomic<std::size_t> pending{0};
  CURLM* multi = nullptr;
  std::thread worker;
  // Used by submit and stop, not by the worker, which watches the atomic flag instead.
  bool stopped = false;

  Impl() {
    globalInit();
    multi = curl_multi_init();
    // As a browser would: a few connections to one host at a time, reused, the rest of the
    // transfers waiting their turn; a feed's fifty pictures must not flood a small server.
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    // Started last, because run uses the multi handle at once.
    worker = std::thread([this] { run(); });
  }

  ~Impl() { stop(); }

  // May run twice, from shutdown and again from the destructor; the second call returns at once.
  void stop() {
    if (stopped) return;
    stopped = true;
    stopping = true;
    // Without the wakeup the join could wait until the worker's poll runs out. The multi handle
    // may be freed only after the join, as the worker uses it to the end.
    curl_multi_wakeup(multi);
    if (worker.joinable()) worker.join();
    curl_multi_cleanup(multi);
    multi = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    inbox.clear();
    outbox.clear();
    pending = 0;
  }

  // curl calls this on the worker for each piece of the body; returning anything but the full byte
  // count aborts the transfer.
  static size_t onData(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * n;
    // Checked before the piece is stored, so neither memory nor disk ever holds more than
    // maxBytes; exactly maxBytes is still accepted.
    if (t->received + bytes > t->limits.maxBytes) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->received += bytes;
    if (t->fd < 0) {
      t->body.append(data, bytes);
      return bytes;
    }
    // write may take less than it is given: of 16000 bytes it might store 10000, and the next
    // round then offers the remaining 6000. An interrupted call is simply repeated.
    for (size_t done = 0; done < bytes;) {
      ssize_t w = ::write(t->fd, data + done, bytes - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        t->writeFailed = true;
        t->writeErrno = errno;
        return 0;
      }
      done += static_cast<size_t>(w);
    }
    return bytes;
  }

  // The hidden file beside the target that a download fills; false when it cannot be made.
  static bool openPartial(Transfer& t) {
    const std::string& dir = t.folder;
    // In the target's own folder, so that keepPartial can rename it without crossing file systems.
    // The random ending keeps two downloads of the same name apart.
    std::string tmpl = joinPath(dir, "." + t.fileName + ".XXXXXX");
    // mkstemp writes the chosen name back into tmpl, which is why partial is set from it
    // afterwards.
    t.fd = ::mkstemp(tmpl.data());
    if (t.fd < 0) {
      t.response.error = "cannot write in " + dir + ": " + std::strerror(errno);
      return false;
    }
    ::fchmod(t.fd, 0644);
    t.partial = tmpl;
    return true;
  }

  // Fits any state: a text request has neither descriptor nor partial name, and nothing happens
  // then.
  static void dropPartial(Transfer& t) {
    if (t.fd >= 0) ::close(t.fd);
    t.fd = -1;
    if (!t.partial.empty()) ::unlink(t.partial.c_str());
    t.partial.clear();
  }

  // Gives the partial file the target's name; false (and the file gone) when it cannot.
  static bool keepPartial(Transfer& t) {
    const int fd = t.fd;
    t.fd = -1;
    // A delayed write error may show up only at close, so a failed close prevents the rename. The
    // rename replaces an existing target in one step; readers see the old file or the whole new
    // one.
    if (::close(fd) != 0 || ::rename(t.partial.c_str(), t.target.c_str()) != 0) {
      t.response.error = "cannot write " + t.target + ": " + std::strerror(errno);
      ::unlink(t.partial.c_str());
      t.partial.clear();
      return false;
    }
    t.partial.clear();
    return true;
  }

  // False when the transfer could not even begin (its answer is then ready).
  bool start(Transfer& t) {
    // A download gets its file before any network traffic, so an unwritable folder fails without
    // fetching anything.
    if (t.isDownload && !openPartial(t)) {
      t.response.isError = true;
      t.message = describeFailure(t);
      return false;
    }
    CURL* e = curl_easy_init();
    t.easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    // Lets run get from curl's completion message back to this Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // Keeps curl from using signals for its timeouts, which does not go together with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Set separately because a redirect could otherwise lead to a scheme that submit would have
    // refused.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.limits.connectTimeoutMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t.limits.totalTimeoutMs);
    // Either value at zero or below turns the slowness check off.
    if (t.limits.lowSpeedBytesPerSecond > 0 && t.limits.lowSpeedSeconds > 0) {
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, t.limits.lowSpeedBytesPerSecond);
      curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t.limits.lowSpeedSeconds);
    }
    // Stops early when the server announces too large a size; onData still counts, for answers
    // that announce none or grow when decompressed.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.limits.maxBytes));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // With no file given, curl keeps its default certificate store.
    if (!t.limits.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.limits.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Fabula/0.1");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    // Only registers the transfer; the next curl_multi_perform in run sets it going.
    curl_multi_add_handle(multi, e);
    return true;
  }

  // A quiet request yields an empty message, which pump takes as nothing to print.
  static std::string describeFailure(const Transfer& t) {
    if (t.limits.quiet) return {};
    return std::string("[net] ") + (t.isDownload ? "download " : "GET ") + printable(t.url) +
           " failed: " + t.response.error;
  }

  // Turns curl's outcome into the answer and the console line; saves downloads.
  void finish(Transfer& t, CURLcode rc) {
    long status = 0;
    // Read before the cleanup below destroys the handle. The status stays 0 if no HTTP answer
    // came.
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    Response& r = t.response;
    r.status = status;
    if (rc != CURLE_OK) {
      r.isError = true;
      // The causes noted by onData come before curl's own code, which would show only a write
      // error.
      if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        r.error = "the answer is larger than " + sizeText(t.limits.maxBytes);
      else if (t.writeFailed)
        r.error = "cannot write " + t.target + ": " + std::strerror(t.writeErrno);
      else if (rc == CURLE_OPERATION_TIMEDOUT && std::strstr(t.errbuf, "too slow"))
        r.error = "the answer came too slowly (under " +
                  std::to_string(t.limits.lowSpeedBytesPerSecond) + " bytes a second for " +
                  std::to_string(t.limits.lowSpeedSeconds) + " s)";
      else if (rc == CURLE_OPERATION_TIMEDOUT)
        r.error = "no answer in time";
      else if (rc == CURLE_UNSUPPORTED_PROTOCOL && std::strstr(t.errbuf, "not supported"))
        r.error = "redirected to an address that is not http or https";
      else if (rc == CURLE_WEIRD_SERVER_REPLY || std::strstr(t.errbuf, "HTTP/0.9"))
        r.error = "the server's answer is not HTTP";
      else
        r.error = t.errbuf[0] ? t.errbuf : curl_easy_strerror(rc);
      // A body cut off by an error is not handed out.
      t.body.clear();
    } else {
      r.body = std::move(t.body);
    }
    if (t.isDownload) {
      // A plain get passes a 404 on as an answer with its status and body. A download treats it as
      // a failure, or the server's error page would be saved under the requested name.
      if (!r.isError && (status < 200 || status > 299)) {
        r.isError = true;
        r.error = "HTTP status " + std::to_string(status);
      } else if (!r.isError && t.received == 0) {
        r.isError = true;
        r.error = "empty answer";
      }
      if (r.isError)
        dropPartial(t);
      else if (!keepPartial(t))
        r.isError = true;
    }
    // Comes last because the download steps above can still turn a success into an error.
    if (r.isError) t.message = describeFailure(t);
  }

  void run() {
    // Belongs to the worker alone and therefore needs no lock.
    std::list<TransferPtr> running;
    while (!stopping) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        while (!inbox.empty()) {
          TransferPtr t = std::move(inbox.front());
          inbox.pop_front();
          if (start(*t))
            running.push_back(std::move(t));
          else
            outbox.push_back(std::move(t));
        }
      }
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      // One perform can complete several transfers, so the messages are read until none is left.
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Copied now, because finish removes the handle and msg is no longer valid after that.
        CURLcode rc = msg->data.result;
        for (auto it = running.begin(); it != running.end(); ++it) {
          if (it->get() != t) continue;
          // Done before taking the lock, so that closing and renaming files does not hold up the
          // frame thread.
          finish(*t, rc);
          std::lock_guard<std::mutex> lock(mutex);
          outbox.push_back(std::move(*it));
          // Erasing invalidates the iterator, so the loop must be left right after it.
          running.erase(it);
          break;
        }
      }
      if (stopping) break;
      // Returns on network activity, on a wakeup or when curl has a timer due, at the latest after
      // a second.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by the shutdown get no answer, but their handles and partial files are
    // cleared away.
    for (auto& t : running) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
      dropPartial(*t);
    }
  }

  // Runs the checks in order, and the first that fails gives the reason. The caller's function is
  // not called from here, even on refusal, so it need not expect to run before get or download
  // returns.
  void submit(TransferPtr t) {
    ++pending;
    std::string why;
    bool refused = !isAllowedAddress(t->url, &why);
    if (!refused && t->isDownload && !validFileName(t->fileName)) {
      refused = true;
      why = "the file name must be a plain name";
    }
    // Under the virtual clock only loopback addresses pass.
    if (!refused && runtime().clock().mode() == Clock::Mode::Virtual &&
        !isLoopbackAddress(t->url)) {
      refused = true;
      why = "a headless run reaches only this machine (127.0.0.1)";
    }
    if (!refused && t->isDownload && (t->folder.empty() || t->folder.front() != '/')) {
      // Never somewhere else instead, such as the working folder.
      refused = true;
      why = "the folder to save in must be a full path";
    }
    if (refused || stopped) {
      // Refused without touching the network; the answer still comes through pump.
      t->response.isError = true;
      t->response.error = refused ? why : "the network client has stopped";
      t->message = std::string("[net] ") + (t->isDownload ? "download " : "GET ") +
                   printable(t->url) + " refused: " + t->response.error;
      if (!t->limits.quiet) log(t->message);
      // The line has just been logged; left in place, pump would print it a second time.
      t->message.clear();
      std::lock_guard<std::mutex> lock(mutex);
      outbox.push_back(std::move(t));
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      inbox.push_back(std::move(t));
    }
    // Sent after the request is queued. If the worker is not in its poll just now, the next poll
    // returns at once, so the request is not left waiting.
    curl_multi_wakeup(multi);
  }

  void pump() {
    std::deque<TransferPtr> done;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Taken in one swap so that the callbacks run without the lock; a callback may then start a
      // new request, and answers that arrive meanwhile wait for the next pump.
      done.swap(outbox);
    }
    for (auto& t : done) {
      // Counted down before the callback, which therefore no longer sees its own request as
      // pending.
      --pending;
      if (!t->message.empty()) log(t->message);
      // Comes after the log line, so a failure is still reported when nobody waits for the answer.
      if (t->owner.gone()) continue;  // the screen that asked has been left
      if (t->isDownload) {
        if (!t->onDone) continue;
        DownloadResult d;
        d.isError = t->response.isError;
        d.status = t->response.status;
        d.error = t->response.error;
        // The path stays empty on failure, as no finished file was put there.
        if (!d.isError) d.path = t->target;
        t->onDone(d);
      } else if (t->onAnswer) {
        t->onAnswer(t->response);
      }
    }
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
HttpClient::~HttpClient() = default;

void HttpClient::get(const std::string& url, std::function<void(const Response&)> onAnswer,
                     Owner owner, Limits limits) {
  auto t = std::make_unique<Impl::Transfer>();
  t->url = url;
  t->limits = std::move(limits);
  t->owner = std::move(owner);
  t->onAnswer = std::move(onAnswer);
  impl_->submit(std::move(t));
}

void HttpClient::download(const std::string& url, const std::string& folder,
                          const std::string& fileName,
                          std::function<void(const DownloadResult&)> onDone, Owner owner,
                          Limits limits) {
  auto t = std::make_unique<Impl::Transfer>();
  t->isDownload = true;
  t->url = url;
  t->fileName = fileName;
  t->folder = folder;
  // Built before the name and folder are checked, but used only by transfers that submit lets
  // through.
  t->target = joinPath(folder, fileName);
  t->limits = std::move(limits);
  t->owner = std::move(owner);
  t->onDone = std::move(onDone);
  impl_->submit(std::move(t));
}

void HttpClient::pump() { impl_->pump(); }
// Later requests are still accepted and answered by pump, with the error that the client has
// stopped.
void HttpClient::shutdown() { impl_->stop(); }
std::size_t HttpClient::pending() const { return impl_->pending; }

namespace {
// Set once the client exists: until then the frame has no answers to deliver, and starting
// the worker thread just to find none would cost every run that never goes online.
std::atomic<bool> gClientMade{false};
}  // namespace

HttpClient& client() {
  static HttpClient c;
  gClientMade = true;
  return c;
}
// Checks the flag first, because calling client() would itself create the client and its thread.
void pump() {
  if (gClientMade) client().pump();
}
void shutdown() { client().shutdown(); }

}  // namespace engine::net
