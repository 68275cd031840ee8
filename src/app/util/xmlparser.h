// The one XML reader and writer for every data file of the app (screen and tale
// descriptions, layouts, strings, the banner feed, the settings file). A small, forgiving
// scanner: elements, attributes, text and character references; everything else is text.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/folders.h"

namespace fabula {

class XmlNode;
using XmlNodePtr = std::shared_ptr<XmlNode>;

// The children of one name: nothing, one node or several, always walked the same way.
// It views the node's own storage, so keep it only while the node is left unchanged.
class XmlGroup {
 public:
  XmlGroup() = default;
  explicit XmlGroup(std::span<const XmlNodePtr> nodes) : pNodes(nodes) {}

  auto begin() const { return pNodes.begin(); }
  auto end() const { return pNodes.end(); }
  std::size_t size() const { return pNodes.size(); }
  bool empty() const { return pNodes.empty(); }
  explicit operator bool() const { return !pNodes.empty(); }
  const XmlNodePtr& operator[](std::size_t i) const { return pNodes[i]; }
  // The first node of the group, or null when there is none.
  XmlNode* first() const { return pNodes.empty() ? nullptr : pNodes.front().get(); }

 private:
  std::span<const XmlNodePtr> pNodes;
};

// One attribute occurrence, in the order it was added.
struct XmlProperty {
  std::string name;
};

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(std::string name) : pName(std::move(name)) {}
  XmlNode(const XmlNode&) = default;
  XmlNode(XmlNode&&) = default;
  XmlNode& operator=(const XmlNode&) = default;
  XmlNode& operator=(XmlNode&&) = default;
  ~XmlNode();

  // Element name; empty for the document node.
  const std::string& name() const { return pName; }
  void setName(std::string name) { pName = std::move(name); }

  // The element's text; absent when it had no non-blank text.
  const std::optional<std::string>& value() const { return pValue; }
  void setValue(std::optional<std::string> value) { pValue = std::move(value); }

  const std::vector<XmlNodePtr>& children() const { return pChildren; }
  std::size_t numChildren() const { return pChildren.size(); }
  void addChild(XmlNodePtr child);

  // Children named `name`, in document order.
  XmlGroup operator[](std::string_view name) const { return child(name); }
  XmlGroup child(std::string_view name) const;
  // The first child named `name`, or null.
  XmlNode* first(std::string_view name) const { return child(name).first(); }
  // The text of the first child named `name`, if that child exists and has text.
  std::optional<std::string> childValue(std::string_view name) const;

  const std::vector<XmlProperty>& properties() const { return pProperties; }
  std::size_t numProperties() const { return pProperties.size(); }
  // Adds one attribute occurrence; a repeated name keeps every value in order.
  void addProperty(std::string name, std::string value);

  // The attribute's value, asked as "@name" (or plain "name"). When the attribute was
  // given more than once, the first occurrence is the value.
  std::optional<std::string> attr(std::string_view key) const;
  // Every value of the attribute in the order given (empty when absent).
  const std::vector<std::string>& attrValues(std::string_view key) const;
  bool hasAttr(std::string_view key) const { return !attrValues(key).empty(); }
  // The attribute read as a number (see toNumber); absent when missing or not a number.
  std::optional<double> attrNumber(std::string_view key) const;

 private:
  std::string pName;
  std::optional<std::string> pValue;
  std::vector<XmlNodePtr> pChildren;
  std::map<std::string, std::vector<XmlNodePtr>, std::less<>> pGroups;
  std::vector<XmlProperty> pProperties;
  std::map<std::string, std::vector<std::string>, std::less<>> pAttributes;
};

// Outcome of reading a document: the document node, or the reason it could not be read.
struct XmlParseResult {
  XmlNodePtr document;
  std::string error;
  explicit operator bool() const { return document != nullptr; }
};

// The reader and writer. It keeps no state, so any number may be made where needed.
class XMLParser {
 public:
  using Folder = engine::Folder;

  static XMLParser newParser() { return {}; }
  static XmlNodePtr newNode(std::string name) { return std::make_shared<XmlNode>(std::move(name)); }

  // Whole document text -> document node (its children are the top-level elements).
  XmlParseResult ParseXmlText(std::string_view xmlText) const;
  // Adds every attribute found in the text between a tag's name and its ">".
  void ParseArgs(XmlNode& node, std::string_view args) const;
  // Decodes character references.
  std::string FromXmlString(std::string_view text) const;
  // Encodes a text for use inside XML.
  std::string ToXmlString(std::string_view text) const;

  // Reads and parses a file; prints the reason and returns null on failure.
  XmlNodePtr loadFile(const std::string& fileName, Folder folder = Folder::Resource) const;
  // Same without printing anything: the caller reports the reason in its own words.
  XmlParseResult readFile(const std::string& fileName, Folder folder = Folder::Resource) const;
  // Writes the text, replacing the file as a whole; prints the reason and returns false on failure.
  bool saveFile(std::string_view text, const std::string& fileName,
                Folder folder = Folder::Documents) const;
  void saveXMLToFile(const XmlNode& node, const std::string& fileName,
                     Folder folder = Folder::Documents) const;

  // Appends the element's serialisation to `text` (the header line when not given).
  std::string toString(const XmlNode& node, std::optional<std::string> text = std::nullopt,
                       int depth = 0) const;

  static constexpr std::string_view kHeaderLine = "<?xml version=\"1.0\"?>";
};

using XmlParser = XMLParser;

// A text read as a number the way the description files write them: optional white space
// around a decimal number (sign, fraction, exponent) or a "0x" hexadecimal whole number.
// Anything else, including "nan", "inf" and a number too large for a double, is no number.
// Readers that use the value bound it with boundedNumber (boundednumber.h).
std::optional<double> toNumber(std::string_view text);

// Escapes only what would break the markup when the text is read back: "&" and "<" in
// text, and also ">" and the double quote in attribute values.
std::string escapeXmlText(std::string_view text);
std::string escapeXmlAttribute(std::string_view text);

}  // namespace fabula
