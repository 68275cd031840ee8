// Fuzz target for the XML reader: any bytes must parse or fail with a message, never crash;
// and whatever parses must serialise to a text that reads back and serialises the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/util/xmlparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fabula::XMLParser p;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  fabula::XmlParseResult r = p.ParseXmlText(text);
  if (!r) {
    if (r.error.rfind("XmlParser: ", 0) != 0) std::abort();
    return 0;
  }
  p.FromXmlString(text);
  p.ToXmlString(text);
  fabula::toNumber(text);
  for (const auto& top : r.document->children()) {
    std::string once = p.toString(*top);
    fabula::XmlParseResult again = p.ParseXmlText(once);
    if (!again || again.document->numChildren() != 1) {
      std::fprintf(stderr, "serialised element does not read back: %s\n", again.error.c_str());
      std::abort();
    }
    if (p.toString(*again.document->children()[0]) != once) {
      std::fprintf(stderr, "serialisation is not stable\n");
      std::abort();
    }
  }
  return 0;
}
