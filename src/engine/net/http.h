// HTTP GET and remote file downloads for the app (the promotions feed and its banners).
// Transfers run on one worker thread with libcurl; answers wait in a queue until pump()
// hands them to their callbacks on the frame thread. Only http and https, TLS verified,
// every transfer bounded in time and size; downloads land atomically or not at all.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine::net {

struct Response {
  bool isError = false;  // no usable answer: refused address, no connection, timeout, too large
  long status = 0;       // the HTTP status; 0 when no answer came
  std::string body;
  std::string error;  // why it failed, in plain words
};

struct DownloadResult {
  bool isError = false;  // also true for any status other than 2xx, or an empty body
  long status = 0;
  std::string path;  // the saved file when it worked
  std::string error;
};

struct Limits {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 30000;
  std::size_t maxBytes = 1 << 20;
  // Extra trusted certificates (PEM) on top of nothing else; empty: the system's store.
  std::string caFile;
  // A server that trickles (a byte a second) is given up on long before the total timeout:
  // fewer than this many bytes a second over this many seconds ends the transfer.
  long lowSpeedBytesPerSecond = 64;
  long lowSpeedSeconds = 5;
  // The caller tells the console about failures in its own words; the client keeps quiet.
  bool quiet = false;
};
Limits textLimits();   // 1 MB, 20 s, the trusted certificates set below
Limits imageLimits();  // 5 MB, 30 s, the same
// The certificates (a PEM file) that textLimits() and imageLimits() trust instead of the
// system's store: a private feed host, or the tests' own server. Empty: the system's store.
void setTrustedCertificates(std::string pemFile);

// Whose answer it is: once every shared_ptr to the owner is gone, its answers are dropped.
// A default Owner means "nobody in particular": the answer is always delivered.
class Owner {
 public:
  Owner() = default;
  template <class T>
  Owner(const std::shared_ptr<T>& p) : ref_(std::shared_ptr<const void>(p)), set_(true) {}
  template <class T>
  Owner(const std::weak_ptr<T>& p) : Owner(p.lock()) {}
  bool gone() const { return set_ && ref_.expired(); }

 private:
  std::weak_ptr<const void> ref_;
  bool set_ = false;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();  // cancels what is still running and joins the worker
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void get(const std::string& url, std::function<void(const Response&)> onAnswer, Owner owner = {},
           Limits limits = textLimits());
  // Saves the body as folder/fileName (a plain name, no folders in it). The body goes to a
  // hidden partial file as it arrives, so memory stays small however many run at once; the
  // file takes the name only when the whole answer came.
  void download(const std::string& url, const std::string& folder, const std::string& fileName,
                std::function<void(const DownloadResult&)> onDone, Owner owner = {},
                Limits limits = imageLimits());

  // Runs the callbacks of finished transfers; frame thread only.
  void pump();
  // Cancels every transfer (their callbacks never run) and stops the worker. Later requests
  // are answered with an error.
  void shutdown();
  // Transfers requested and not yet handed to their callbacks.
  std::size_t pending() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The app's client, started on first use.
HttpClient& client();
inline void get(const std::string& url, std::function<void(const Response&)> onAnswer,
                Owner owner = {}) {
  client().get(url, std::move(onAnswer), std::move(owner));
}
inline void download(const std::string& url, const std::string& folder, const std::string& fileName,
                     std::function<void(const DownloadResult&)> onDone, Owner owner = {}) {
  client().download(url, folder, fileName, std::move(onDone), std::move(owner));
}
// Called once per frame by the engine's frame, after timers and before drawing; nothing
// until the client is first used.
void pump();
// Called once when the app ends.
void shutdown();

// The address is http or https with a host; *why says what is wrong otherwise.
bool isAllowedAddress(const std::string& url, std::string* why = nullptr);
// The address's host is this machine (127.0.0.1, ::1 or localhost).
bool isLoopbackAddress(const std::string& url);
// While the frame clock is virtual (headless runs and tests) only this machine is reached:
// such runs must repeat exactly and never talk to the outside world. Other addresses are
// refused at once, with one line, like any refused address.

}  // namespace engine::net
