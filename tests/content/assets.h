// Readers and shared checks for the content tests: where assets/ is, PNG/JPEG sizes, MP3
// lengths from frame headers, the files an item names, and the checks every layer shares.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/util/xmlparser.h"

namespace content {

using fabula::XmlNode;
using fabula::XmlNodePtr;

extern const std::string kRoot;    // the source tree
extern const std::string kAssets;  // its assets/ folder, with a trailing "/"
extern const std::string kTale;    // the tale's content folder inside assets/
extern const std::vector<std::string> kLangs;

std::optional<std::string> slurp(const std::string& path);
// True when the file exists in assets/.
bool exists(const std::string& rel);
// Parses an assets file with the app's reader; null (and a test failure) when it cannot.
XmlNodePtr parse(const std::string& rel);
std::string attr(const XmlNode& n, const char* name);

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Size& s);

// Width and height from a PNG's IHDR chunk or a JPEG's start-of-frame segment.
std::optional<Size> imageSize(const std::string& rel);
// Length of an MP3 from its frame headers (ID3v2 tag skipped), in ms; nothing if no frames.
std::optional<double> mp3DurationMs(const std::string& rel);

// Every item of a layer, group children included, in document order.
void collectItems(const XmlNode& parent, std::vector<const XmlNode*>& out);
// The files an item names, relative to assets/.
std::vector<std::string> filesOf(const XmlNode& item, const std::string& resources);
// A picture shown at @width x @height is drawn at that size (its "@2x" file at twice it).
void checkDisplaySize(const XmlNode& item, const std::string& resources, const std::string& where);
// "dir/name.ext" -> "dir/name@2x.ext", the file dense screens pick.
std::string twinOf(const std::string& rel);
// A picture has its "@2x" file at exactly double size, unless at that size a side would
// exceed 4096 pixels (many phones cannot hold such a texture): then it has none.
void checkTwin(const std::string& rel, const std::string& where);
// An animation's sheets match their frame data and its sequences lie within their frames.
void checkAnimation(const XmlNode& item, const std::string& resources, const std::string& where);
// The languages of an element's non-empty translation children.
std::set<std::string> translationLangs(const XmlNode& n);

}  // namespace content
