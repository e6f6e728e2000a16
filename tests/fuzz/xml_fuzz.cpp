// libFuzzer target for the XML reader and Dataman: any bytes must read without a crash, an
// overread or a write past a buffer. Not part of the CMake build; build natively with clang:
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc/host -Isrc/include \
//     tests/fuzz/xml_reader_fuzz.cpp src/host/data/xml_reader.cpp src/host/data/data_source.cpp \
//     src/host/data/dataman.cpp -o /tmp/xml_reader_fuzz
//   /tmp/xml_reader_fuzz -max_total_time=60 -max_len=20000
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/dataman.h"
#include "data/xml_reader.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

char* Load(void* context, const char*, bool, int32_t* size) {
  auto* input = static_cast<Input*>(context);
  char* copy = static_cast<char*>(malloc(input->size + 1));
  if (input->size) memcpy(copy, input->data, input->size);
  copy[input->size] = 0;
  *size = static_cast<int32_t>(input->size);
  return copy;
}

void Report(void*, int, bool, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input{data, size};
  DataSource source{&Load, &Report, &input};

  KD_XMLReader reader;
  KDI_XmlInit(&reader, &source);
  if (KDI_XmlOpen(&reader, "fuzz.xml", false)) {
    for (int i = 0; i < 100000 && !KDI_XmlAtEnd(&reader); ++i) {
      const XmlElement* element = KDI_XmlReadElement(&reader);
      if (!element) continue;
      for (int a = 0; a < element->attributeCount; ++a) {
        volatile size_t touch = strlen(element->attributeNames[a]) + strlen(element->attributeValues[a]);
        (void)touch;
      }
    }
  }
  KDI_XmlClose(&reader);

  DatamanRegistry registry;
  KDI_DatamanInitRegistry(&registry, &source);
  KDI_DatamanGetDatabase(&registry, "fuzz.xml");
  KDI_DatamanFreeRegistry(&registry);
  return 0;
}
