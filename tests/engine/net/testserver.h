// A real HTTP(S) server on 127.0.0.1 for the client's tests: python3's http.server with a
// few fixed routes, TLS from a self-signed certificate made by openssl at test time.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testnet {

// The server program, written to disk and run by `Server`. It opens three ports: the HTTP or HTTPS
// routes, one that never answers and one that answers with bytes that aren't HTTP. Port 0 lets the
// system choose free numbers, so parallel tests don't collide. They are printed on one line once
// all three sockets listen, so reading that line also tells the parent that the server can be
// used. A certificate and a key as arguments switch the routes to TLS; the other two ports stay
// plain.
inline const char* kServerScript = R"PY(
import http.server, os, socket, socketserver, ssl, struct, sys, threading, time, urllib.parse, zlib

def png(w, h, rgb=(200, 80, 40)):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * w
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * h, 9)) + chunk(b"IEND", b""))

def png_claiming(w, h):  # a sound header for a huge picture, and no pixels worth the name
    ihdr = b"IHDR" + struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + ihdr +
            struct.pack(">I", zlib.crc32(ihdr)) + b"\x00" * 64)

ROOT = os.environ.get("FABULA_TEST_ROOT", "")

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a):
        pass
    def send(self, code, body, length=True, extra=None):
        self.send_response(code)
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        if not length:
            self.close_connection = True
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = urllib.parse.parse_qs(url.query)
        if url.path == "/ok":
            self.send(200, b"hello fabula")
        elif url.path == "/missing":
            self.send(404, b"not here")
        elif url.path == "/empty":
            self.send(200, b"")
        elif url.path == "/big":
            self.send(200, b"x" * (2 * 1024 * 1024))
        elif url.path == "/big-unannounced":
            self.send(200, b"y" * (2 * 1024 * 1024), length=False)
        elif url.path == "/image":
            time.sleep(int(q.get("delay", ["0"])[0]) / 1000.0)
            self.send(200, ("IMAGE " + q.get("id", [""])[0]).encode() * 100)
        elif url.path.startswith("/to-ftp"):
            self.send(302, b"", extra={"Location": "ftp://127.0.0.1/file"})
        elif url.path == "/to":  # a redirect to the address given
            self.send(302, b"", extra={"Location": q.get("url", [""])[0]})
        elif url.path.startswith("/drip"):  # announces a body, then sends one byte a second
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            try:
                for _ in range(100):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass
        elif url.path == "/png":
            w, h = int(q.get("w", ["8"])[0]), int(q.get("h", ["8"])[0])
            time.sleep(int(q.get("delay", ["0"])[0]) / 1000.0)
            self.send(200, png(w, h), extra={"Content-Type": "image/png"})
        elif url.path == "/png-claiming":
            self.send(200, png_claiming(int(q["w"][0]), int(q["h"][0])))
        elif url.path == "/bytes":
            self.send(200, b"z" * int(q["n"][0]))
        elif (url.path.startswith("/files/") or url.path.startswith("/slowfiles/")) and ROOT:
            # What the test wrote, by its name alone; the slow way answers after 1.5 s.
            time.sleep(1.5 if url.path.startswith("/slow") else int(q.get("delay", ["0"])[0]) / 1000.0)
            name = os.path.basename(url.path)
            try:
                with open(os.path.join(ROOT, name), "rb") as f:
                    self.send(200, f.read())
            except OSError:
                self.send(404, b"no such file")
        elif url.path.startswith("/status/"):
            self.send(int(url.path.split("/")[2]), b"status page")
        else:
            self.send(500, b"unknown route")

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    def handle_error(self, request, client_address):
        pass  # clients that hang up on purpose (size limits, failed TLS checks)

srv = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 2:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[1], sys.argv[2])
    srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
silent = socket.socket()
silent.bind(("127.0.0.1", 0))
silent.listen(8)  # accepts connections in the kernel, never answers
garbage = socket.socket()
garbage.bind(("127.0.0.1", 0))
garbage.listen(8)
def babble():  # answers every connection with something that is not HTTP
    while True:
        conn, _ = garbage.accept()
        try:
            conn.recv(4096)
            conn.sendall(b"\x00\x01 hello, this is not HTTP\r\n\r\n")
        finally:
            conn.close()
threading.Thread(target=babble, daemon=True).start()
print(srv.server_address[1], silent.getsockname()[1], garbage.getsockname()[1], flush=True)
srv.serve_forever()
)PY";

inline std::string python() {
  // The fallback has no path, so `execvp` looks it up in PATH.
  return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// A port on which nothing listens.
inline int closedPort() {
  // The port stays 0 in the address, so `bind` picks a free one and `getsockname` tells which. The
  // socket never listens and is closed again, so a connection to that port is refused, provided no
  // other program takes the number in the meantime.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  // The port is stored in network byte order and must be turned before it is used in an address.
  return ntohs(a.sin_port);
}

// Owns the server process from construction to destruction. The constructor returns only when the
// script has reported its ports or has failed. Every failure leaves `port_` at 0, so callers must
// check `ok()` before they use an address.
class Server {
 public:
  // tls: make a self-signed certificate for 127.0.0.1 in dir and serve https. root: a folder
  // whose files are served under /files/NAME.
  Server(const std::string& parent, bool tls, const std::string& root = {}) {
    // Test programs may run side by side (ctest -j): each makes its own certificate.
    std::string dir = parent + "/" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string script = dir + "/server.py";
    // The unnamed stream is closed at the end of the statement, so the script is complete on disk
    // before the child reads it.
    std::ofstream(script) << kServerScript;
    std::vector<std::string> args = {python(), script};
    if (tls) {
      cert_ = dir + "/cert.pem";
      std::string key = dir + "/key.pem";
      std::string cmd =
          "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
          "subjectAltName=IP:127.0.0.1 -keyout " +
          key + " -out " + cert_ + " >/dev/null 2>&1";
      // Leaves before the fork: `port_` is still 0 and `pid_` still -1, so `ok()` is false and the
      // destructor has nothing to stop.
      if (std::system(cmd.c_str()) != 0) return;
      // The script recognises TLS by these two extra arguments, the certificate first and then the
      // key.
      args.push_back(cert_);
      args.push_back(key);
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // Set in the child only, so the environment of the test program doesn't change.
      if (!root.empty()) setenv("FABULA_TEST_ROOT", root.c_str(), 1);
      // Makes the pipe the child's standard output, where the script prints its ports. Both
      // original ends can then be closed, since the copy stays open.
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      // The pointers refer to the strings in `args`, which live until the new program takes over.
      // `execvp` needs the null pointer at the end to know where the list stops.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      // Reached only if Python couldn't be started. `_exit` skips the exit handlers and buffered
      // output that the child copied from the test program. The pipe closes with it, so the parent
      // reads an end of file.
      _exit(127);
    }
    // The parent must give up its own copy of the write end. Otherwise a child that died early
    // would never cause an end of file, and the read below would block forever.
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    if (out) {
      // Blocks until the script prints its line or ends. Anything but three numbers sets `port_`
      // back to 0, even if the first one was read.
      if (std::fscanf(out, "%d %d %d", &port_, &silentPort_, &garbagePort_) != 3) port_ = 0;
      // Closes the descriptor under the stream as well. The script prints nothing more to its
      // output after that line.
      std::fclose(out);
    }
    base_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  }
  ~Server() {
    // The check matters: `kill` with -1 would signal every process this user may signal. `waitpid`
    // then collects the ended child, so that no zombie remains.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return port_ > 0; }
  std::string url(const std::string& path) const { return base_ + path; }
  // Always http, even when the server was started with TLS, because this port and the garbage port
  // are bare sockets.
  std::string silentUrl() const { return "http://127.0.0.1:" + std::to_string(silentPort_) + "/"; }
  std::string garbageUrl() const {
    return "http://127.0.0.1:" + std::to_string(garbagePort_) + "/feed.xml";
  }
  const std::string& cert() const { return cert_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0, silentPort_ = 0, garbagePort_ = 0;
  std::string base_, cert_;
};

}  // namespace testnet
