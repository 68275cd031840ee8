// Handing addresses to the desktop: web pages, e-mail forms and app-store pages.
// Only http, https, mailto and the app stores' own schemes (turned into their web pages)
// leave the app; the desktop's handler runs without a shell, from an argument list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The address the desktop is given for url: http, https and mailto as they are;
// "market:", "itms-apps:", "itms:" and "amzn:" turned into the stores' https pages.
// Nothing (and the reason in *why) for anything else.
std::optional<std::string> desktopAddress(const std::string& url, std::string* why = nullptr);

// Opens the address with the desktop's handler. A refused address prints one line and
// gives false; nothing runs then.
bool openURL(const std::string& url);

// Who opens addresses; by default xdg-open started with posix_spawn. Tests put a recorder here.
using UrlLauncher = std::function<bool(const std::string& address)>;
void setUrlLauncher(UrlLauncher launcher);  // an empty function restores the default
bool spawnDesktopOpen(const std::string& address);

// RFC 3986 percent-encoding of everything but letters, digits and "-._~"; a lone line
// feed becomes a CR LF pair, as e-mail bodies want.
std::string percentEncode(std::string_view text);
// "mailto:" + recipients + "?subject=…&body=…"; nothing when a recipient is not a plain address.
std::optional<std::string> mailtoAddress(const std::vector<std::string>& to,
                                         std::string_view subject, std::string_view body = {});
// The e-mail form: the desktop's mail program with the fields filled in.
bool openEmail(const std::vector<std::string>& to, std::string_view subject,
               std::string_view body = {});

// The app's page in a store ("google", "amazon", "apple"); nothing for other stores.
std::optional<std::string> storePageAddress(std::string_view store, std::string_view appId);
// The rating prompt on a desktop: the app's store page, for the stores in `allowed`.
bool requestRating(std::string_view store, std::string_view appId,
                   const std::vector<std::string>& allowed = {"google", "amazon", "apple"});

}  // namespace engine
