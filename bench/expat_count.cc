// The floor for reading an export: expat alone parses the file once and
// counts its elements, with nothing kept.
//
// Usage: quorvane-expat-count FILE
#include <expat.h>

#include <cstdio>

namespace {

void XMLCALL CountElement(void* count, const XML_Char*, const XML_Char**) {
  ++*static_cast<unsigned long long*>(count);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quorvane-expat-count FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  unsigned long long count = 0;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &count);
  XML_SetStartElementHandler(parser, CountElement);
  constexpr int kChunk = 1 << 16;
  int status = 0;
  for (;;) {
    // Reading into the parser's own buffer spares a copy.
    void* buffer = XML_GetBuffer(parser, kChunk);
    if (buffer == nullptr) {
      std::fprintf(stderr, "%s: out of memory\n", argv[1]);
      status = 1;
      break;
    }
    const std::size_t got = std::fread(buffer, 1, kChunk, file);
    const bool last = got < static_cast<std::size_t>(kChunk);
    if (XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_OK) {
      std::fprintf(stderr, "%s: %s\n", argv[1], XML_ErrorString(XML_GetErrorCode(parser)));
      status = 1;
      break;
    }
    if (last) break;
  }
  XML_ParserFree(parser);
  std::fclose(file);
  if (status == 0) std::printf("%llu elements\n", count);
  return status;
}
