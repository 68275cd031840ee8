// Address checks and the desktop launcher. posix_spawn with an argument vector means an
// address can never be read as shell syntax; the child's output is sent to /dev/null so
// the console keeps one line per message.
#include "engine/system/launcher.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

#include "engine/core/log.h"
#include "engine/net/http.h"

// Opens web pages, e-mail forms and app-store pages outside the app. openEmail and requestRating
// each build an address and pass it to openURL, where the paths meet. There desktopAddress
// rewrites store schemes as web addresses and refuses what is not allowed, and only an accepted
// address goes on to the installed launcher or, if none is set, to spawnDesktopOpen. Refusals are
// logged and returned as false. True from spawnDesktopOpen means only that the helper program was
// started, not that a page appeared.
extern char** environ;

namespace engine {
namespace {

// An empty function means that spawnDesktopOpen is used.
UrlLauncher& launcher() {
  static UrlLauncher l;
  return l;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // As a signed char, a UTF-8 byte above 0x7f would be negative and pass for a control
    // character.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// A plain address: letters, digits and the usual local-part signs, one "@", a dotted host.
bool plainMailAddress(std::string_view a) {
  auto at = a.find('@');
  // Refuses an "@" that is missing, first, last or repeated.
  if (at == 0 || at == std::string_view::npos || at + 1 >= a.size() ||
      a.find('@', at + 1) != std::string_view::npos)
    return false;
  // "?", "&" and "," are left out on purpose: mailtoAddress inserts recipients without encoding
  // them, and there these signs would start the subject or another recipient.
  static const std::string_view localSigns = ".!#$'*+/=^_`{|}~-";
  for (char c : a.substr(0, at))
    if (!std::isalnum(static_cast<unsigned char>(c)) &&
        localSigns.find(c) == std::string_view::npos)
      return false;
  for (char c : a.substr(at + 1))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return true;
}

}  // namespace

std::optional<std::string> desktopAddress(const std::string& url, std::string* why) {
  auto refuse = [&](const std::string& w) -> std::optional<std::string> {
    if (why) *why = w;
    return std::nullopt;
  };
  if (startsWith(url, "mailto:")) {
    // Mail addresses return before the web check below, so this is the only test they get here.
    if (hasControl(url) || url.find(' ') != std::string::npos)
      return refuse("the e-mail address has spaces or control characters");
    return url;
  }
  std::string web = url;
  if (startsWith(url, "market://")) {
    std::string rest = url.substr(9);
    web = startsWith(rest, "search") ? "https://play.google.com/store/" + rest
                                     : "https://play.google.com/store/apps/" + rest;
  } else if (startsWith(url, "itms-apps://")) {
    web = "https://" + url.substr(12);
  } else if (startsWith(url, "itms://")) {
    web = "https://" + url.substr(7);
  } else if (startsWith(url, "amzn://apps/android")) {
    // Nineteen characters are the length of the matched prefix, so a query such as "?p=x" is
    // carried over.
    web = "https://www.amazon.com/gp/mas/dl/android" + url.substr(19);
  }
  std::string reason;
  // Other addresses arrive here unchanged. A reason starting with "only http" is replaced because
  // mail and store addresses are accepted too; this depends on the exact wording
  // net::isAllowedAddress uses.
  if (!net::isAllowedAddress(web, &reason))
    return refuse(reason.rfind("only http", 0) == 0
                      ? "only web, e-mail and app-store addresses are opened"
                      : reason);
  return web;
}

bool openURL(const std::string& url) {
  std::string why;
  auto address = desktopAddress(url, &why);
  if (!address) {
    log("[system] not opening \"" + printable(url) + "\": " + why);
    return false;
  }
  auto& l = launcher();
  return l ? l(*address) : spawnDesktopOpen(*address);
}

void setUrlLauncher(UrlLauncher l) { launcher() = std::move(l); }

bool spawnDesktopOpen(const std::string& address) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string prog = "xdg-open";
  // The list must end with a null pointer. It points into prog and address, which both outlive the
  // call.
  std::vector<char*> argv = {prog.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  // Searches PATH for the program and returns the error number directly instead of setting errno.
  int rc = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    log("[system] cannot open " + printable(address) + ": the desktop has no xdg-open");
    return false;
  }
  // Reap the child whenever it ends; the frame loop never waits for a browser.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// Works byte by byte, keeping letters, digits and "-._~": "a b" becomes "a%20b", and a UTF-8
// character becomes one code per byte.
std::string percentEncode(std::string_view text) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == '\n' && (i == 0 || text[i - 1] != '\r')) {
      // Mail text needs CR LF line breaks, so a lone "\n" becomes both codes. After "\r", which
      // has already given %0D, it is encoded alone, so "\r\n" is not doubled.
      out += "%0D%0A";
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::optional<std::string> mailtoAddress(const std::vector<std::string>& to,
                                         std::string_view subject, std::string_view body) {
  std::string out = "mailto:";
  for (size_t i = 0; i < to.size(); ++i) {
    // One bad recipient refuses the whole form. An empty list is allowed and leaves the recipient
    // open.
    if (!plainMailAddress(to[i])) return std::nullopt;
    if (i) out += ',';
    out += to[i];
  }
  // The first field present takes "?" and a later one "&": subject "Hi" and body "a b" give
  // "mailto:?subject=Hi&body=a%20b".
  std::string sep = "?";
  if (!subject.empty()) {
    out += sep + "subject=" + percentEncode(subject);
    sep = "&";
  }
  if (!body.empty()) out += sep + "body=" + percentEncode(body);
  return out;
}

bool openEmail(const std::vector<std::string>& to, std::string_view subject,
               std::string_view body) {
  auto address = mailtoAddress(to, subject, body);
  if (!address) {
    std::string list;
    for (auto& a : to) list += (list.empty() ? "" : ", ") + printable(a);
    log("[system] not opening the e-mail form: \"" + list + "\" is not a plain e-mail address");
    return false;
  }
  return openURL(*address);
}

std::optional<std::string> storePageAddress(std::string_view store, std::string_view appId) {
  // Without an id there is no page to point to. Store names must match exactly, in lower case.
  if (appId.empty()) return std::nullopt;
  std::string id = percentEncode(appId);
  if (store == "google") return "https://play.google.com/store/apps/details?id=" + id;
  if (store == "amazon") return "https://www.amazon.com/gp/mas/dl/android?p=" + id;
  if (store == "apple") return "https://apps.apple.com/app/id" + id;
  return std::nullopt;
}

bool requestRating(std::string_view store, std::string_view appId,
                   const std::vector<std::string>& allowed) {
  // The store must be in the allowed list and also have a known page; failing either ends in the
  // same message.
  bool ok = std::find(allowed.begin(), allowed.end(), store) != allowed.end();
  auto page = ok ? storePageAddress(store, appId) : std::nullopt;
  if (!page) {
    log("[system] no rating page for the store \"" + printable(store) + "\"");
    return false;
  }
  return openURL(*page);
}

}  // namespace engine
