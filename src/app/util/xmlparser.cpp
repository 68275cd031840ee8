// XML reader and writer: the scanning, decoding and serialising rules every data file
// depends on. The reader passes over what it does not know (declarations, comments, CDATA
// markers) as text instead of failing; only broken nesting is an error.
#include "app/util/xmlparser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"

namespace fabula {
namespace {

// The C locale's classes, written out so that the process locale never changes a result.
bool isAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isElementNameChar(unsigned char c) { return isAlnum(c) || c == '_' || c == ':'; }
bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isPunct(unsigned char c) { return c >= 0x21 && c <= 0x7e && !isAlnum(c); }
bool isHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isBlank(std::string_view s) {
  for (unsigned char c : s)
    if (!isSpace(c)) return false;
  return true;
}

std::string_view stripAt(std::string_view key) {
  if (!key.empty() && key.front() == '@') key.remove_prefix(1);
  return key;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

// One pass of numeric references ("&#x" hex ";" or "&#" decimal ";"), left to right, never
// rescanning its own output. Values up to 255 are single bytes, as the app's files expect;
// larger ones are Unicode code points written as UTF-8, and a value that is no character at
// all (a surrogate or beyond U+10FFFF) is kept exactly as written.
std::string decodeNumeric(std::string_view in, bool hex) {
  const std::string_view lead = hex ? "&#x" : "&#";
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    std::size_t at = in.find(lead, i);
    if (at == std::string_view::npos) break;
    std::size_t j = at + lead.size();
    std::size_t digitsStart = j;
    std::uint64_t value = 0;
    bool huge = false;
    while (j < in.size() && (hex ? isHexDigit(in[j]) : isDigit(in[j]))) {
      unsigned char c = in[j];
      unsigned d = isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      value = value * (hex ? 16 : 10) + d;
      if (value > 0x10FFFF) huge = true, value = 0x110000;
      ++j;
    }
    if (j == digitsStart || j >= in.size() || in[j] != ';') {
      out.append(in.substr(i, at + 1 - i));  // not a reference: keep the "&" and go on
      i = at + 1;
      continue;
    }
    out.append(in.substr(i, at - i));
    if (value <= 0xFF) {
      out += static_cast<char>(value);
    } else if (huge || (value >= 0xD800 && value <= 0xDFFF)) {
      out.append(in.substr(at, j + 1 - at));
    } else {
      appendUtf8(out, static_cast<std::uint32_t>(value));
    }
    i = j + 1;
  }
  out.append(in.substr(i));
  return out;
}

std::string replaceAll(std::string_view in, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  for (std::size_t at; (at = in.find(from, i)) != std::string_view::npos; i = at + from.size()) {
    out.append(in.substr(i, at - i));
    out.append(to);
  }
  out.append(in.substr(i));
  return out;
}

// The next tag from `pos`: "<", an optional "/", a name, then everything up to the first ">".
struct Tag {
  std::size_t start = 0;  // position of "<"
  std::size_t end = 0;    // position after ">"
  bool closing = false;
  bool selfClosing = false;
  std::string_view name;
  std::string_view args;
};

std::optional<Tag> findTag(std::string_view s, std::size_t pos) {
  for (std::size_t lt = s.find('<', pos); lt != std::string_view::npos; lt = s.find('<', lt + 1)) {
    std::size_t n = lt + 1;
    bool closing = false;
    if (n < s.size() && s[n] == '/') closing = true, ++n;
    std::size_t nameEnd = n;
    while (nameEnd < s.size() && isElementNameChar(s[nameEnd])) ++nameEnd;
    if (nameEnd == n) continue;  // "<?", "<!": not a tag, its characters stay text
    std::size_t gt = s.find('>', nameEnd);
    if (gt == std::string_view::npos) return std::nullopt;  // no later tag can close either
    Tag t;
    t.start = lt;
    t.end = gt + 1;
    t.closing = closing;
    t.name = s.substr(n, nameEnd - n);
    t.args = s.substr(nameEnd, gt - nameEnd);
    if (!t.args.empty() && t.args.back() == '/') {
      t.selfClosing = true;
      t.args.remove_suffix(1);
    }
    return t;
  }
  return std::nullopt;
}

// One tab per level, up to a limit: the reader drops white space between elements, so deeper
// lines read back the same, and the text of a very deep document stays in proportion to it
// instead of growing with the square of its depth.
constexpr int kMaxIndent = 64;

void appendIndent(std::string& out, int depth) {
  out.append(static_cast<std::size_t>(std::clamp(depth, 0, kMaxIndent)), '\t');
}

// The element's attributes as written in its start tag. The n-th entry of a repeated
// attribute writes the n-th value, so the element reads back the same.
void appendAttributes(std::string& out, const XmlNode& node) {
  std::map<std::string_view, std::size_t> seen;
  for (const XmlProperty& p : node.properties()) {
    const auto& values = node.attrValues(p.name);
    std::size_t k = seen[p.name]++;
    out += ' ';
    out += p.name;
    out += "=\"";
    if (k < values.size()) out += escapeXmlAttribute(values[k]);
    out += '"';
  }
}

// Writes the element whole when it has a value or no children; otherwise its start tag,
// and then true: its children and end tag are still to come.
bool writeStart(std::string& out, const XmlNode& node, int depth) {
  appendIndent(out, depth);
  out += '<';
  out += node.name();
  appendAttributes(out, node);
  if (node.value()) {
    out += '>';
    out += escapeXmlText(*node.value());
    out += "</";
    out += node.name();
    out += ">\n";
    return false;
  }
  if (node.numChildren() == 0) {
    out += " />\n";
    return false;
  }
  out += ">\n";
  return true;
}

}  // namespace

// ---- XmlNode ----

// Frees the subtree without recursion, so a very deep document (say from the banner feed)
// cannot exhaust the stack. Nodes someone else still holds are left to that holder.
XmlNode::~XmlNode() {
  pGroups.clear();
  std::vector<XmlNodePtr> pending = std::move(pChildren);
  while (!pending.empty()) {
    XmlNodePtr n = std::move(pending.back());
    pending.pop_back();
    if (n.use_count() == 1) {
      n->pGroups.clear();
      for (auto& c : n->pChildren) pending.push_back(std::move(c));
      n->pChildren.clear();
    }
  }
}

void XmlNode::addChild(XmlNodePtr child) {
  if (!child) return;
  pGroups[child->name()].push_back(child);
  pChildren.push_back(std::move(child));
}

XmlGroup XmlNode::child(std::string_view name) const {
  auto it = pGroups.find(name);
  if (it == pGroups.end()) return XmlGroup();
  return XmlGroup(std::span<const XmlNodePtr>(it->second));
}

std::optional<std::string> XmlNode::childValue(std::string_view name) const {
  if (const XmlNode* n = first(name)) return n->value();
  return std::nullopt;
}

void XmlNode::addProperty(std::string name, std::string value) {
  auto it = pAttributes.find(name);
  if (it == pAttributes.end()) it = pAttributes.emplace(name, std::vector<std::string>{}).first;
  it->second.push_back(std::move(value));
  pProperties.push_back(XmlProperty{std::move(name)});
}

std::optional<std::string> XmlNode::attr(std::string_view key) const {
  const auto& values = attrValues(key);
  if (values.empty()) return std::nullopt;
  return values.front();
}

const std::vector<std::string>& XmlNode::attrValues(std::string_view key) const {
  static const std::vector<std::string> kNone;
  auto it = pAttributes.find(stripAt(key));
  return it == pAttributes.end() ? kNone : it->second;
}

std::optional<double> XmlNode::attrNumber(std::string_view key) const {
  auto v = attr(key);
  return v ? toNumber(*v) : std::nullopt;
}

// ---- XMLParser ----

XmlParseResult XMLParser::ParseXmlText(std::string_view xmlText) const {
  std::vector<XmlNodePtr> stack;
  // Each open element's text so far, appended in place: joining the pieces by copying the
  // whole value each time costs the square of its length.
  std::vector<std::optional<std::string>> texts;
  stack.push_back(std::make_shared<XmlNode>());
  texts.emplace_back();
  std::size_t pos = 0;
  while (auto tag = findTag(xmlText, pos)) {
    std::string_view text = xmlText.substr(pos, tag->start - pos);
    if (!isBlank(text)) {
      auto& joined = texts.back();
      if (!joined) joined.emplace();
      joined->append(FromXmlString(text));
    }
    if (tag->selfClosing) {
      auto node = newNode(std::string(tag->name));
      ParseArgs(*node, tag->args);
      stack.back()->addChild(std::move(node));
    } else if (!tag->closing) {
      auto node = newNode(std::string(tag->name));
      ParseArgs(*node, tag->args);
      stack.push_back(std::move(node));
      texts.emplace_back();
    } else {
      XmlNodePtr closed = std::move(stack.back());
      stack.pop_back();
      if (stack.empty())
        return {nullptr, "XmlParser: nothing to close with " + std::string(tag->name)};
      if (closed->name() != tag->name)
        return {nullptr,
                "XmlParser: trying to close " + closed->name() + " with " + std::string(tag->name)};
      closed->setValue(std::move(texts.back()));
      texts.pop_back();
      stack.back()->addChild(std::move(closed));
    }
    pos = tag->end;
  }
  if (stack.size() > 1) return {nullptr, "XmlParser: unclosed " + stack.back()->name()};
  stack.front()->setValue(std::move(texts.front()));
  return {std::move(stack.front()), {}};
}

void XMLParser::ParseArgs(XmlNode& node, std::string_view args) const {
  // The last search for each quote character: where it started and what it found. Searches
  // only move forward, so every stretch of the text is searched once, even when a quote is
  // never closed.
  struct QuoteSearch {
    std::size_t from = 0;
    std::size_t found = std::string_view::npos;
    bool done = false;
  } searches[2];
  auto findQuote = [&](char quote, std::size_t from) {
    QuoteSearch& s = searches[quote == '"' ? 0 : 1];
    if (!s.done || from < s.from || (s.found != std::string_view::npos && s.found < from)) {
      s = {from, args.find(quote, from), true};
    }
    return s.found;
  };
  std::size_t i = 0;
  while (i < args.size()) {
    // A name starts here only if it runs into "=" and a quote. When it does not, no later
    // start inside the same run of letters can either (they all end where this one ends),
    // so the scan goes on after the run instead of one character on.
    std::size_t nameEnd = i;
    while (nameEnd < args.size() && isAlnum(args[nameEnd])) ++nameEnd;
    const std::size_t skipTo = nameEnd > i ? nameEnd : i + 1;
    if (nameEnd == i || nameEnd + 1 >= args.size() || args[nameEnd] != '=' ||
        (args[nameEnd + 1] != '"' && args[nameEnd + 1] != '\'')) {
      i = skipTo;
      continue;
    }
    char quote = args[nameEnd + 1];
    std::size_t valueStart = nameEnd + 2;
    std::size_t close = findQuote(quote, valueStart);
    if (close == std::string_view::npos) {
      i = skipTo;
      continue;
    }
    node.addProperty(std::string(args.substr(i, nameEnd - i)),
                     FromXmlString(args.substr(valueStart, close - valueStart)));
    i = close + 1;
  }
}

std::string XMLParser::FromXmlString(std::string_view text) const {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string s = decodeNumeric(text, true);
  s = decodeNumeric(s, false);
  s = replaceAll(s, "&quot;", "\"");
  s = replaceAll(s, "&apos;", "'");
  s = replaceAll(s, "&gt;", ">");
  s = replaceAll(s, "&lt;", "<");
  s = replaceAll(s, "&amp;", "&");
  return s;
}

std::string XMLParser::ToXmlString(std::string_view text) const {
  std::string s = replaceAll(text, "&", "&amp;");
  s = replaceAll(s, "<", "&lt;");
  s = replaceAll(s, ">", "&gt;");
  s = replaceAll(s, "\"", "&quot;");
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (isAlnum(c) || isPunct(c) || c == '\t' || c == ' ') {
      out += static_cast<char>(c);
      continue;
    }
    out += "&#x";
    if (c >= 16) out += kHex[c >> 4];
    out += kHex[c & 0xF];
    out += ';';
  }
  return out;
}

XmlParseResult XMLParser::readFile(const std::string& fileName, Folder folder) const {
  std::string path = engine::folders().path(folder, fileName);
  auto bytes = engine::readFile(path);
  if (!bytes) {
    bool exists = engine::fileExists(path);
    return {nullptr, path + (exists ? ": cannot be read" : ": No such file or directory")};
  }
  return ParseXmlText(*bytes);
}

XmlNodePtr XMLParser::loadFile(const std::string& fileName, Folder folder) const {
  XmlParseResult r = readFile(fileName, folder);
  if (!r) engine::log(r.error);
  return r.document;
}

bool XMLParser::saveFile(std::string_view text, const std::string& fileName, Folder folder) const {
  // The atomic write prints its own reason on failure; the old file is left as it was.
  return engine::writeFileAtomic(engine::folders().path(folder, fileName), text);
}

void XMLParser::saveXMLToFile(const XmlNode& node, const std::string& fileName,
                              Folder folder) const {
  saveFile(toString(node), fileName, folder);
}

std::string XMLParser::toString(const XmlNode& node, std::optional<std::string> text,
                                int depth) const {
  std::string out = text ? std::move(*text) : std::string(kHeaderLine) + "\n";
  // Written with a stack of our own, not by recursion: a document thousands of levels deep
  // (outside input can be) must not exhaust the call stack.
  struct Open {
    const XmlNode* node;
    std::size_t nextChild;
    int depth;
  };
  std::vector<Open> open;
  if (writeStart(out, node, depth)) open.push_back({&node, 0, depth});
  while (!open.empty()) {
    Open& top = open.back();
    if (top.nextChild < top.node->numChildren()) {
      const XmlNode& child = *top.node->children()[top.nextChild++];
      const int childDepth = top.depth + 1;
      if (writeStart(out, child, childDepth)) open.push_back({&child, 0, childDepth});
      continue;
    }
    appendIndent(out, top.depth);
    out += "</";
    out += top.node->name();
    out += ">\n";
    open.pop_back();
  }
  return out;
}

std::optional<double> toNumber(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  bool negative = false;
  if (body.front() == '-' || body.front() == '+')
    negative = body.front() == '-', body.remove_prefix(1);
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    double v = 0;
    for (unsigned char c : body.substr(2)) {
      if (!isHexDigit(c)) return std::nullopt;
      v = v * 16 + (isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    // Too many digits for a double reads as infinity: like a decimal overflow, no number.
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
  }
  // Digits, at most one point, then an optional exponent; at least one digit before it.
  std::size_t i = 0, digits = 0;
  while (i < body.size() && isDigit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && isDigit(body[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < body.size() && isDigit(body[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double v = 0;  // from_chars: the same in every process locale
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return negative ? -v : v;
}

std::string escapeXmlText(std::string_view text) {
  // The reader drops text that is only white space, so such a value goes out as references.
  if (!text.empty() && isBlank(text)) {
    std::string s;
    for (unsigned char c : text) s += "&#" + std::to_string(c) + ";";
    return s;
  }
  if (text.find_first_of("&<") == std::string_view::npos) return std::string(text);
  std::string s = replaceAll(text, "&", "&amp;");
  return replaceAll(s, "<", "&lt;");
}

std::string escapeXmlAttribute(std::string_view text) {
  if (text.find_first_of("&<>\"") == std::string_view::npos) return std::string(text);
  std::string s = replaceAll(text, "&", "&amp;");
  s = replaceAll(s, "<", "&lt;");
  s = replaceAll(s, ">", "&gt;");
  return replaceAll(s, "\"", "&quot;");
}

}  // namespace fabula
