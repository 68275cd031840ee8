// Fuzz target for the strings file: any bytes load or leave the texts untranslated with a
// message, never crash; every loaded key translates to something in every language.
#include <cstdint>
#include <string>

#include "app/util/localize.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  fuzz::writeDocument("strings.lan", std::string(reinterpret_cast<const char*>(data), size));
  fabula::Localize l("es");
  l.setPath(engine::Folder::Documents, "strings.lan");
  l.init();
  for (const auto& [key, texts] : l.pStrings) {
    for (const auto& [lang, text] : texts) {
      if (l.t(key, lang) != text) fuzz::fail("a stored translation is not what t() gives");
    }
    l.t(key, std::string("xx"));
  }
  l.t("missing key");
  return 0;
}
